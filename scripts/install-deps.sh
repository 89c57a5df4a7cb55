#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarnwick need.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-translations-l10n libgl-dev
    fonts-arphic-ukai fonts-arphic-uming fonts-noto-cjk
    desktop-file-utils appstream dpkg-dev file man-db groff-base
    nodejs php-cli perl default-jdk-headless clang libclang-rt-14-dev
    xvfb xdotool imagemagick openbox xclip x11-utils lintian qt6-gtk-platformtheme
)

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
