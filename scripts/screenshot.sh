#!/usr/bin/env bash
# Starts Tarnwick in a virtual X display, types a small page, converts it to Php and saves a
# picture of the window: screenshot.sh [PROGRAM] [PICTURE]
# Needs xvfb, xdotool and imagemagick (all in scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/app/tarnwick}")
picture=$(realpath -m "${2:-docs/screenshot.png}")
[ -x "$program" ] || { echo "No program at $program: build first (scripts/build.sh build)." >&2; exit 1; }

if [ -z "${TARNWICK_IN_XVFB:-}" ]; then
    TARNWICK_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$program" "$picture"
fi

"$program" &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT
window=$(timeout 20 xdotool search --sync --name '^Tarnwick____')
sleep 0.5

# Places are the window's own layout, in client pixels.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.2; }
click 300 120                                   # the source editor
xdotool type --delay 15 '<p class="greeting">你好，"世界"</p>'
xdotool key Return
xdotool type --delay 15 '<a href="index.html">首页</a>'
click $((16 + 260 + 6)) $((237 + 12 + 8))       # the Php option, near its mark
click $((16 + 52)) $((474 + 12))                # 开始转换 (Convert)
sleep 0.5

mkdir -p "$(dirname "$picture")"
import -window "$window" "$picture"
echo "Saved $picture"
