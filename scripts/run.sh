#!/usr/bin/env bash
# Installs what is needed, builds, and starts Tarnwick.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ -x build/app/tarnwick ]; then
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): the window cannot open." >&2
        echo "Use the command-line converter instead, for example:" >&2
        echo "  build/cli/tarnwick-convert --form php page.html > page.php" >&2
        exit 1
    fi
    exec build/app/tarnwick
fi
printf '<p class="greeting">Hello, "world"</p>\n' | build/cli/tarnwick-convert --form php
