#!/usr/bin/env bash
# The reverse of a generated 100 MB page's exact and table-mode Php and Jsp scripts against the
# forward exact conversion of the same page, and --keep-code against the plain reverse, through
# the program (the file read and the output written included; engine_bench's BM_Reverse gives
# the engine's own), with the ratios and their targets; the bytes the reverse reads of its
# script; then its peak memory from a file, from a pipe, for a page of one line, for a refusal
# at the end, and for Jsp, whose directives are searched for in the whole script first.
# Measurements only: nothing here fails on a time.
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

# Table mode leaves a backslash or a dollar as it is, which the reverse refuses: its page has none.
table_block=${block//\$/}
table_block=${table_block//\\/\/}
page_of "$table_block" "$size_mb" > table.html
for form in php jsp; do
    "$convert" --exact --form "$form" -o "exact.$form" page.html
    "$convert" --form "$form" -o "table.$form" table.html
done
# A table-mode Jsp script names no charset, so the server's configuration would pick the bytes of
# its Chinese text, which the reverse refuses: a directive at the top names it, as a user's would.
{ printf '<%%@ page contentType="text/html; charset=UTF-8" %%>'; cat table.jsp; } > named.jsp
mv named.jsp table.jsp

forward_php() { "$convert" --exact --form php page.html > out; }
forward_jsp() { "$convert" --exact --form jsp page.html > out; }
forward_table_php() { "$convert" --exact --form php table.html > out; }
forward_table_jsp() { "$convert" --exact --form jsp table.html > out; }
reverse_php() { "$convert" --reverse exact.php > out; }
reverse_jsp() { "$convert" --reverse exact.jsp > out; }
reverse_table_php() { "$convert" --reverse table.php > out; }
reverse_table_jsp() { "$convert" --reverse table.jsp > out; }
keep_php() { "$convert" --reverse --keep-code exact.php > out; }
keep_jsp() { "$convert" --reverse --keep-code exact.jsp > out; }
echo "Page: $size_mb MB; $runs runs of each, in turn; the script written to a file"
time_in_turn "$runs" \
    "forward --exact php" forward_php "forward --exact jsp" forward_jsp \
    "forward --exact php (table page)" forward_table_php \
    "forward --exact jsp (table page)" forward_table_jsp \
    "reverse exact php" reverse_php "reverse exact jsp" reverse_jsp \
    "reverse table php" reverse_table_php "reverse table jsp" reverse_table_jsp \
    "reverse --keep-code exact php" keep_php "reverse --keep-code exact jsp" keep_jsp
ratio() {  # NAME OVER UNDER TARGET
    awk -v name="$1" -v over="${median[$2]}" -v under="${median[$3]}" -v target="$4" \
        'BEGIN { printf "%-44s %5.2fx (target %s)\n", name, over / under, target }'
}
echo "The reverse against the forward exact conversion of the same page:"
ratio "  exact php" "reverse exact php" "forward --exact php" "1.3"
ratio "  exact jsp" "reverse exact jsp" "forward --exact jsp" "1.3"
ratio "  table php" "reverse table php" "forward --exact php (table page)" "1.3"
ratio "  table jsp" "reverse table jsp" "forward --exact jsp (table page)" "1.3"
echo "--keep-code against the plain reverse of the same script (so per byte):"
ratio "  exact php" "reverse --keep-code exact php" "reverse exact php" "2"
ratio "  exact jsp" "reverse --keep-code exact jsp" "reverse exact jsp" "2"
mb=$(du -m exact.php | cut -f1)
awk -v mb="$mb" -v ms="${median[reverse exact php]}" \
    'BEGIN { printf "%.0f MB/s of exact php script, read once\n", mb * 1000 / ms }'

# Read once: the script is mapped, so what read(2) and pread(2) take of it is the bytes
# read besides that mapping (strace, if installed).
if command -v strace >/dev/null; then
    for to in "-o out" "standard output"; do
        args=(--reverse)
        [ "$to" = "-o out" ] && args+=(-o out)
        strace -f -e trace=read,pread64 -e signal=none -o trace "$convert" "${args[@]}" exact.php >out
        awk -v name="to $to" -v size="$(stat -c %s exact.php)" '
            /= [0-9]+$/ { total += $NF }
            END { printf "bytes read besides the mapping, %-18s %d (script %d)\n", name ":", total, size }' trace
    done
fi

if [ -x /usr/bin/time ]; then
    echo "peak RSS, --reverse page.php:          $(rss "$convert" --reverse page.php) KiB (target < 65536)"
    echo "peak RSS, --reverse -o out page.php:   $(rss "$convert" --reverse -o out page.php) KiB"
    echo "peak RSS, --reverse < page.php:        $(rss sh -c "\"$convert\" --reverse < page.php") KiB"
    echo "peak RSS, --reverse from a pipe:       $(rss sh -c "cat page.php | \"$convert\" --reverse") KiB"
    echo "peak RSS, the page as a single line:   $(rss "$convert" --reverse oneline.php) KiB"
    echo "peak RSS, refused at its last line:    $(rss "$convert" --reverse late.php) KiB"
    echo "peak RSS, --reverse exact.jsp:         $(rss "$convert" --reverse exact.jsp) KiB"
    echo "peak RSS, exact.jsp from a pipe:       $(rss sh -c "cat exact.jsp | \"$convert\" --reverse") KiB"
    echo "peak RSS, --reverse table.jsp:         $(rss "$convert" --reverse table.jsp) KiB"
    echo "peak RSS, --reverse --keep-code (jsp): $(rss "$convert" --reverse --keep-code exact.jsp) KiB"
else
    echo "peak RSS: /usr/bin/time (Debian package time) is not installed"
fi
