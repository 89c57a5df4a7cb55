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
given=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."
source bench/timing.sh
convert=$(convert_under_test "$given")

runs=${RUNS:-3}
size_mb=${SIZE_MB:-100}

enter_work_folder

block='<div class="item" id="row">
    <a href="/list.html?page=2&amp;sort=name" title="下一页">下一页 &raquo;</a>
    <p style="color: #333; margin: 0 4px">这是一段用于测试的中文文字, with some $text.</p>

	<td align="center" valign="top"><font face="宋体" size="2">表格 \ 反斜杠</font></td>
</div>'
page_of "$block" "$size_mb" > page.html
"$convert" --exact --form php -o page.php page.html
tr '\n' ' ' < page.html > oneline.html
"$convert" --exact --form php -o oneline.php oneline.html
{ cat page.php; printf '<?php echo date("Y");\n'; } > late.php

"$convert" --reverse -o back.html page.php
cmp -s back.html page.html || { echo "the reverse does not give the page back" >&2; exit 1; }

run_reverse() { "$convert" --reverse page.php > out; }
mb=$(du -m page.php | cut -f1)
echo "Script: $mb MB; $runs runs"
time_in_turn "$runs" "tarnwick-convert --reverse page.php > out" run_reverse
awk -v mb="$mb" -v ms="${median[tarnwick-convert --reverse page.php > out]}" \
    'BEGIN { printf "%.0f MB/s of script, read three times (its encoding, a check, then the writing)\n", mb * 1000 / ms }'

if [ -x /usr/bin/time ]; then
    echo "peak RSS, --reverse page.php:          $(rss "$convert" --reverse page.php) KiB (target < 65536)"
    echo "peak RSS, --reverse -o out page.php:   $(rss "$convert" --reverse -o out page.php) KiB"
    echo "peak RSS, --reverse < page.php:        $(rss sh -c "\"$convert\" --reverse < page.php") KiB"
    echo "peak RSS, --reverse from a pipe:       $(rss sh -c "cat page.php | \"$convert\" --reverse") KiB"
    echo "peak RSS, the page as a single line:   $(rss "$convert" --reverse oneline.php) KiB"
    echo "peak RSS, refused at its last line:    $(rss "$convert" --reverse late.php) KiB"
else
    echo "peak RSS: /usr/bin/time (Debian package time) is not installed"
fi
