#!/bin/bash
# One Tomcat 10 for a whole test run, in a base of its own that listens on 127.0.0.1 only.
#   tomcat.sh start DIR   makes DIR/base from the package's configuration, starts Tomcat on free
#                         ports, waits until it answers and writes DIR/server ("port=", "base=")
#   tomcat.sh stop DIR    stops it and removes DIR
# Without Tomcat, start writes no DIR/server (the tests then skip), and fails where CI=true.
set -euo pipefail

home=/usr/share/tomcat10
action=${1:?start or stop}
dir=${2:?the fixture folder}
base=$dir/base

stop_server() {
    [ -f "$base/catalina.pid" ] || return 0
    local pid
    pid=$(cat "$base/catalina.pid")
    # Only the Tomcat of this base: after a reboot the number may be another program's.
    if ! tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "-Dcatalina.base=$base "; then
        rm -f "$base/catalina.pid"
        return 0
    fi
    CATALINA_HOME=$home CATALINA_BASE=$base CATALINA_PID=$base/catalina.pid \
        "$home/bin/catalina.sh" stop 20 -force >/dev/null 2>&1 || true
    # catalina.sh stop gives up quietly where the shutdown port does not answer.
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$base/catalina.pid"
}

# A port nothing on this machine listens on now (Tomcat is started again if one is taken meanwhile).
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 40000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
}

# The body of http://127.0.0.1:PORT/PATH, or nothing.
http_get() {
    local body
    exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
    printf 'GET /%s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$2" >&3
    body=$(timeout 10 cat <&3) || true
    exec 3<&-
    printf '%s' "${body#*$'\r\n\r\n'}"
}

start_once() {
    local http shutdown token
    http=$(free_port)
    shutdown=$(free_port)
    token=$RANDOM$RANDOM$RANDOM
    rm -rf "$base"
    mkdir -p "$base"/{conf,logs,temp,work,webapps/ROOT}
    # The package's own configuration, as /etc/tomcat10 starts out: that copy only the tomcat
    # group may read, and an administrator may have changed it.
    cp -rL "$home"/etc/. "$base/conf/"
    sed -i -e "s|<Server port=\"-1\" shutdown=\"SHUTDOWN\">|<Server port=\"$shutdown\" address=\"127.0.0.1\" shutdown=\"STOP$token\">|" \
        -e "s|<Connector port=\"8080\" protocol=\"HTTP/1.1\"|<Connector port=\"$http\" address=\"127.0.0.1\" protocol=\"HTTP/1.1\"|" \
        "$base/conf/server.xml"
    if ! grep -q "port=\"$shutdown\" address=\"127.0.0.1\"" "$base/conf/server.xml" ||
        ! grep -q "port=\"$http\" address=\"127.0.0.1\"" "$base/conf/server.xml"; then
        echo "tomcat.sh: $base/conf/server.xml is not the package's as this script knows it" >&2
        exit 1
    fi
    # The answer that tells this Tomcat from anything else on the port.
    printf '%s' "$token" >"$base/webapps/ROOT/ready.txt"
    CATALINA_HOME=$home CATALINA_BASE=$base CATALINA_PID=$base/catalina.pid \
        CATALINA_OUT=$base/logs/catalina.out CATALINA_TMPDIR=$base/temp \
        "$home/bin/catalina.sh" start >/dev/null
    local started=$SECONDS
    while [ $((SECONDS - started)) -lt 90 ]; do
        if [ "$(http_get "$http" ready.txt 2>/dev/null)" = "$token" ]; then
            printf 'port=%s\nbase=%s\n' "$http" "$base" >"$dir/server"
            echo "Tomcat on 127.0.0.1:$http, base $base"
            return 0
        fi
        if ! kill -0 "$(cat "$base/catalina.pid" 2>/dev/null || echo 0)" 2>/dev/null; then
            break
        fi
        sleep 0.2
    done
    tail -n 30 "$base/logs/catalina.out" >&2 || true
    stop_server
    return 1
}

case $action in
start)
    mkdir -p "$dir"
    rm -f "$dir/server"
    stop_server
    if [ ! -x "$home/bin/catalina.sh" ] || ! command -v java >/dev/null; then
        echo "tomcat.sh: Tomcat 10 ($home) or java is not installed" >&2
        [ "${CI:-}" = true ] && exit 1
        exit 0
    fi
    for _ in 1 2 3; do
        start_once && exit 0
    done
    echo "tomcat.sh: Tomcat did not start" >&2
    exit 1
    ;;
stop)
    stop_server
    rm -rf "$dir"
    ;;
*)
    echo "tomcat.sh: start or stop, not $action" >&2
    exit 2
    ;;
esac
