#!/usr/bin/env bash
# Builds the Debian package from a Release build, installs it (as root, or with sudo) and checks
# that the installed programs, desktop entry, icon, metainfo and manual page work.
# Usage: package-check.sh   (builds the package preset, in build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-package
bash scripts/install-deps.sh

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
step() { printf '\n== %s\n' "$*"; }
fail() {
    echo "package check failed: $*" >&2
    exit 1
}
# man-db prints troff's warnings on standard error and still exits 0.
man_renders_cleanly() {
    local warnings
    warnings=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null) || fail "man -l $1 failed"
    [ -z "$warnings" ] || fail "man -l $1 warns: $warnings"
}

step "Desktop entry, metainfo and manual page as committed"
desktop-file-validate packaging/tarnwick.desktop
appstreamcli validate --no-net packaging/com.example.tarnwick.metainfo.xml
for page in packaging/tarnwick.1 packaging/tarnwick-convert.1; do
    man_renders_cleanly "$page"
done

step "Release build and package"
bash scripts/build.sh package
rm -f "$dir"/tarnwick_*.deb
(cd "$dir" && cpack -G DEB)
deb=$(echo "$dir"/tarnwick_*.deb)
[ -f "$deb" ] || fail "cpack made no tarnwick_*.deb"
dpkg-deb --field "$deb" Package Version Depends Recommends
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "no computed Qt dependency"
dpkg-deb --field "$deb" Depends | grep -q 'fonts-noto-cjk' || fail "no CJK font dependency"
# Without the X11 and Wayland platform plugins the window cannot open at all.
dpkg-deb --field "$deb" Depends | grep -q 'qt6-qpa-plugins' || fail "no platform plugin dependency"

step "lintian (errors and warnings; no hardening tags among the rest)"
lintian --version
report=$(lintian -I --fail-on error,warning --tag-display-limit 0 "$deb") ||
    fail "lintian finds errors or warnings:"$'\n'"$report"
echo "$report"
# Such tags (hardening-no-bindnow, hardening-no-fortify-functions...) are only informational to
# lintian, but mean the package preset's flags did not reach the programs.
if grep 'hardening-' <<<"$report"; then
    fail "the programs lack Debian's hardening flags (above)"
fi

step "Install"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --reinstall -o DPkg::Lock::Timeout=600 "$(realpath "$deb")"
version=$(dpkg-query -W -f='${Version}' tarnwick)
[ "$(command -v tarnwick)" = /usr/bin/tarnwick ] || fail "tarnwick is not /usr/bin/tarnwick"
[ "$(command -v tarnwick-convert)" = /usr/bin/tarnwick-convert ] || fail "no /usr/bin/tarnwick-convert"

step "Desktop entry, icon and metainfo as installed"
entry=/usr/share/applications/tarnwick.desktop
desktop-file-validate "$entry"
grep -qx 'Exec=tarnwick %f' "$entry" || fail "$entry does not start tarnwick on a file"
# The pages and scripts it reads, each by a name the MIME database knows; not any text file.
types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d')
for type in text/html application/xhtml+xml application/x-php application/x-asp \
    application/javascript application/x-perl; do
    grep -qxF "$type" <<<"$types" || fail "$entry does not offer itself for $type"
done
for type in $types; do
    grep -qxF "$type" /usr/share/mime/types || fail "$entry names $type, which shared-mime-info does not know"
done
! grep -qxF text/plain <<<"$types" || fail "$entry offers itself for every text file (text/plain)"
icon=$(sed -n 's/^Icon=//p' "$entry")
for f in /usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/"$icon".png \
    /usr/share/icons/hicolor/scalable/apps/"$icon".svg; do
    [ -s "$f" ] || fail "icon $f missing"
done
file /usr/share/icons/hicolor/48x48/apps/"$icon".png | grep -q 'PNG image data, 48 x 48' ||
    fail "the 48x48 icon is not a 48 x 48 PNG"
appstreamcli validate --no-net /usr/share/metainfo/com.example.tarnwick.metainfo.xml

step "tarnwick-convert"
said=$(tarnwick-convert --version)
echo "$said"
grep -qF "$version" <<<"$said" || fail "tarnwick-convert --version does not name version $version"
expected=$(printf '<?php\r\necho "<p class=\\"greeting\\">Hello, \\"world\\"</p>\\n";\r\n?>\r\n' | od -An -c)
actual=$(printf '<p class="greeting">Hello, "world"</p>\n' | tarnwick-convert --form php | od -An -c)
[ "$actual" = "$expected" ] || fail "unexpected PHP from standard input:$actual"
printf '%s\n' 'a "b" $c \d' | tarnwick-convert --form perl --exact >/dev/null ||
    fail "tarnwick-convert --exact failed"

step "tarnwick --version and --help, without a display"
said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM tarnwick --version)
grep -qxF "tarnwick $version" <<<"$said" || fail "tarnwick --version says: $said"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM tarnwick --help | grep -q '^Usage: tarnwick' ||
    fail "tarnwick --help shows no usage"

step "tarnwick starts (offscreen, 3 seconds)"
status=0
(cd / && QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/tarnwick) || status=$?
# 124 is timeout's own status: the window was still running when it was stopped.
[ "$status" -eq 124 ] || fail "tarnwick ended with status $status instead of running"

step "Manual pages and changelog"
for program in tarnwick tarnwick-convert; do
    if ! page=$(man -w "$program" 2>/dev/null); then
        grep -rs 'path-exclude.*/man' /etc/dpkg/dpkg.cfg.d/ >&2 &&
            fail "dpkg is set to leave manual pages out (above); the package holds $(dpkg-deb -c "$deb" | grep -o '/usr/share/man/.*')"
        fail "man -w $program finds no page"
    fi
    echo "$page"
    man_renders_cleanly "$page"
    shown=$(MANWIDTH=80 man "$program")
    grep -q '^EXIT STATUS' <<<"$shown" || fail "man $program shows no exit statuses"
done
# Read from the package: a slim system may be set to leave /usr/share/doc out.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/tarnwick/changelog.gz | zcat | sed -n 1p |
    grep -qF "tarnwick ($version)" || fail "the package's changelog does not start with $version"

echo
echo "Package check passed: $deb"
