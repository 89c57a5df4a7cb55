#!/usr/bin/env bash
# Installs what building and running need, builds the two programs, and starts Tarnwick. Where
# the window cannot open (not built, or no display), tarnwick-convert shows the same conversion on
# a small sample page instead. The tests and their tools come with scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
# A first build leaves the tests out, which would need what only scripts/test.sh installs; a build
# folder that has them keeps them.
tests=OFF
grep -qx 'TARNWICK_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null && tests=ON
TARNWICK_TARGETS="tarnwick tarnwick-convert" bash scripts/build.sh default -DTARNWICK_TESTS=$tests

if [ -x build/app/tarnwick ]; then
    if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
        exec build/app/tarnwick
    fi
    echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set): the window cannot open." >&2
    echo "The command-line converter does the same work, for example:" >&2
    echo "  build/cli/tarnwick-convert --form php page.html > page.php" >&2
    echo >&2
fi

sample=$(mktemp --suffix=.html)
trap 'rm -f "$sample"' EXIT
cat > "$sample" <<'PAGE'
<div class="greeting">
    <h1>你好, "world"</h1>
    <a href="/about.html" title='About us'>About</a>
</div>
PAGE
echo "Sample page:"
cat "$sample"
echo
echo "build/cli/tarnwick-convert --form php $sample:"
build/cli/tarnwick-convert --form php "$sample"
