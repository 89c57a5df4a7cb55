#!/usr/bin/env bash
# The reverse on a generated 100 MB page's exact Php script: its rate through the program (the
# file read and the page written included; engine_bench's BM_Reverse gives the engine's own),
# and its peak memory from a file, from a pipe, for a page of one line and for a refusal at
# the end. Measurements only: nothing here fails on a time.
#
#   bench/reverse_compare.sh [PATH/TO/tarnwick-convert]     (RUNS=3 SIZE_MB=100 to change)
#
# Without an argument a Release build is made in build-bench/.
set -euo pipefail
convert=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."

runs=${RUNS:-3}
size_mb=${SIZE_MB:-100}
if [ -z "$convert" ]; then
    bash scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DTARNWICK_GUI=OFF \
        -DTARNWICK_TESTS=OFF >/dev/null
    convert=$PWD/build-bench/cli/tarnwick-convert
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

block='<div class="item" id="row">
    <a href="/list.html?page=2&amp;sort=name" title="下一页">下一页 &raquo;</a>
    <p style="color: #333; margin: 0 4px">这是一段用于测试的中文文字, with some $text.</p>

	<td align="center" valign="top"><font face="宋体" size="2">表格 \ 反斜杠</font></td>
</div>'
yes "$block" | head -c $((size_mb << 20)) > page.html || true
printf '\n' >> page.html
"$convert" --exact --form php -o page.php page.html
tr '\n' ' ' < page.html > oneline.html
"$convert" --exact --form php -o oneline.php oneline.html
{ cat page.php; printf '<?php echo date("Y");\n'; } > late.php

"$convert" --reverse -o back.html page.php
cmp -s back.html page.html || { echo "the reverse does not give the page back" >&2; exit 1; }

times=""
for ((i = 0; i < runs; ++i)); do
    start=$(date +%s%N)
    "$convert" --reverse page.php > out
    end=$(date +%s%N)
    times+="$(((end - start) / 1000000)) "
done
median=$(printf '%s\n' $times | sort -n | sed -n "$(((runs + 1) / 2))p")
mb=$(du -m page.php | cut -f1)
echo "Script: $mb MB; tarnwick-convert --reverse page.php > out: median $median ms (runs: $times)"
awk -v mb="$mb" -v ms="$median" 'BEGIN { printf "%.0f MB/s of script, read twice (a check, then the writing)\n", mb * 1000 / ms }'

if [ -x /usr/bin/time ]; then
    rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
    echo "peak RSS, --reverse page.php:          $(rss "$convert" --reverse page.php) KiB (target < 65536)"
    echo "peak RSS, --reverse -o out page.php:   $(rss "$convert" --reverse -o out page.php) KiB"
    echo "peak RSS, --reverse < page.php:        $(rss sh -c "\"$convert\" --reverse < page.php") KiB"
    echo "peak RSS, --reverse from a pipe:       $(rss sh -c "cat page.php | \"$convert\" --reverse") KiB"
    echo "peak RSS, the page as a single line:   $(rss "$convert" --reverse oneline.php) KiB"
    echo "peak RSS, refused at its last line:    $(rss "$convert" --reverse late.php) KiB"
else
    echo "peak RSS: /usr/bin/time (Debian package time) is not installed"
fi
