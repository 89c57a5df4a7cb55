# shellcheck shell=bash
# Sourced by the compare scripts: the program they time and the loop that times it.

# The tarnwick-convert to time: the one given ($1, may be empty), or a Release build made with
# the bench preset in build-bench/. Run from the source folder.
convert_under_test() {
    if [ -n "$1" ]; then
        realpath "$1"
        return
    fi
    TARNWICK_TARGETS=tarnwick-convert bash scripts/build.sh bench >/dev/null
    echo "$PWD/build-bench/cli/tarnwick-convert"
}

# Moves into a new folder, removed when the script ends.
enter_work_folder() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cd "$work" || exit
}

# page_of BLOCK MB: the block again and again up to MB MiB, then a line break.
page_of() {
    yes "$1" | head -c $(($2 << 20)) || true
    printf '\n'
}

# time_in_turn RUNS NAME COMMAND [NAME COMMAND...]: runs each command once to warm up, then RUNS
# rounds of all of them in turn, so that a busy spell on the machine falls on every command
# alike; prints each one's median and runs, and leaves the median (ms) in median[NAME].
declare -A median
time_in_turn() {
    local runs=$1
    shift
    local -a names=() commands=()
    while [ $# -gt 0 ]; do
        names+=("$1")
        commands+=("$2")
        shift 2
    done
    local -A times=()
    local c i start end
    for c in "${!commands[@]}"; do
        "${commands[c]}"
    done
    for ((i = 0; i < runs; ++i)); do
        for c in "${!commands[@]}"; do
            start=$(date +%s%N)
            "${commands[c]}"
            end=$(date +%s%N)
            times[$c]+="$(((end - start) / 1000000)) "
        done
    done
    for c in "${!commands[@]}"; do
        # Word splitting on purpose: the runs are blank-separated.
        # shellcheck disable=SC2086
        median[${names[c]}]=$(printf '%s\n' ${times[$c]} | sort -n | sed -n "$(((runs + 1) / 2))p")
        printf '%-36s median %6d ms   runs: %s\n' "${names[c]}" "${median[${names[c]}]}" "${times[$c]}"
    done
}

# A / B to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# Peak resident memory of a command, in KiB (needs /usr/bin/time, Debian's package time).
rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
