#!/usr/bin/env bash
# Installs the Debian packages Tarnwick needs: install-deps.sh [run|all]
#   run  what building and running the program need (scripts/run.sh)
#   all  that and what the tests, benchmarks, fuzzers, package and source checks need (the
#        default)
set -euo pipefail
set_name=${1:-all}

run_packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-translations-l10n qt6-tools-dev qt6-l10n-tools libgl-dev
    fonts-arphic-ukai fonts-arphic-uming fonts-noto-cjk
)
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    desktop-file-utils appstream dpkg-dev file man-db groff-base
    nodejs chromium php-cli perl default-jdk-headless tomcat10 clang libclang-rt-14-dev
    xvfb xdotool imagemagick openbox xclip x11-utils lintian qt6-gtk-platformtheme
    acl attr strace clang-format shellcheck
)
case $set_name in
    run) packages=("${run_packages[@]}") ;;
    all) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *)
        echo "usage: install-deps.sh [run|all]" >&2
        exit 2
        ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
