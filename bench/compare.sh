#!/usr/bin/env bash
# Times tarnwick-convert on a generated 100 MB HTML-like page against the sed one-liner that does
# the same (form 1, JavaScript) and against a plain copy (with -o, a copy and a sync, since -o
# syncs its file), and prints medians, ratios, the exact mode's rate and peak memory. Then the
# writing: to a pipe and to -o, against dd writing the very bytes of the script (with fsync for
# -o), in both modes.
# Measurements only: nothing here fails on a time.
#
#   bench/compare.sh [PATH/TO/tarnwick-convert]     (RUNS=5 SIZE_MB=100 to change the defaults;
#                                                    WRITING_ONLY=1 times the writing alone)
#
# Without an argument a Release build is made in build-bench/.
set -euo pipefail
given=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."
source bench/timing.sh
convert=$(convert_under_test "$given")

runs=${RUNS:-5}
size_mb=${SIZE_MB:-100}

enter_work_folder

# Lines of a typical page: attributes in double quotes, Chinese text, blank and indented lines.
block='<div class="item" id="row">
    <a href="/list.html?page=2&amp;sort=name" title="下一页">下一页 &raquo;</a>
    <p style="color: #333; margin: 0 4px">这是一段用于测试的中文文字, with some English text.</p>

    <img src="images/logo.gif" width="120" height="60" alt="">
    <script>var s = '"'"'single'"'"' + "double" + "\"escaped\"";</script>
	<td align="center" valign="top"><font face="宋体" size="2">表格</font></td>
</div>'
page_of "$block" "$size_mb" > page.html
# The same page in GB18030, and both as one long line (each line break a blank).
iconv -f UTF-8 -t GB18030 page.html > page-gb.html
tr '\n' ' ' < page.html > oneline.html
tr '\n' ' ' < page-gb.html > oneline-gb.html
# The page whose last byte makes it Windows-1252: exact mode to a file starts over once.
{ head -c -1 page.html; printf '\377'; } > page-late.html
# The page whose last line ends a heredoc on the default marker: to a file it starts over once.
{ cat page.html; printf 'HTML\n'; } > page-marker.html

# The same conversion with sed (the page has LF line ends; sed runs in the C locale, its fastest).
sed_form1() {
    LC_ALL=C sed -e 's/"/\\"/g; s/.*/document.writeln("&");\r/' \
        -e '1i <script language="JavaScript">\r\n<!--\r' -e '$a //-->\r\n</script>\r' "$1"
}
run_convert_o() { "$convert" -o out page.html; }

if [ -z "${WRITING_ONLY:-}" ]; then
    "$convert" page.html > ours.js
    sed_form1 page.html > sed.js
    cmp -s ours.js sed.js || { echo "sed output differs from tarnwick-convert's" >&2; exit 1; }
    rm -f ours.js sed.js

    run_convert_stdout() { "$convert" page.html > out; }
    run_convert_exact() { "$convert" --exact page.html > out; }
    run_convert_exact_late() { "$convert" --exact page-late.html > out; }
    run_sed() { sed_form1 page.html > out; }
    run_cat() { cat page.html > out; }
    run_cat_sync() { cat page.html > out && sync out; }

    echo "Page: $(du -m page.html | cut -f1) MB, $(wc -l < page.html) lines; $runs runs each," \
        "taken in turn so that a busy spell on the machine falls on every command alike"
    time_in_turn "$runs" \
        "tarnwick-convert page > out" run_convert_stdout \
        "tarnwick-convert -o out page" run_convert_o \
        "tarnwick-convert --exact page > out" run_convert_exact \
        "--exact, decided by the last byte > out" run_convert_exact_late \
        "sed one-liner page > out" run_sed \
        "cat page > out" run_cat \
        "cat page > out && sync out" run_cat_sync

    mb=$(du -m page.html | cut -f1)
    echo
    echo "sed / tarnwick-convert:                    $(ratio "${median[sed one-liner page > out]}" "${median[tarnwick-convert page > out]}")x faster (target >= 8)"
    echo "tarnwick-convert / cat:                    $(ratio "${median[tarnwick-convert page > out]}" "${median[cat page > out]}")x the time of cat (target <= 2)"
    echo "tarnwick-convert -o / (cat && sync):       $(ratio "${median[tarnwick-convert -o out page]}" "${median[cat page > out && sync out]}")x (target <= 2)"
    # Reading and writing included, which cat alone may not do at 1 GB/s; engine_bench gives the
    # engine's own rate.
    echo "tarnwick-convert --exact:                  $(ratio "$mb" "${median[tarnwick-convert --exact page > out]}") GB/s of input, cat $(ratio "$mb" "${median[cat page > out]}") GB/s (engine target >= 1: engine_bench)"
    echo "--exact / table mode:                      $(ratio "${median[tarnwick-convert --exact page > out]}" "${median[tarnwick-convert page > out]}")x (target <= 1.3)"
    echo "--exact, decided by the last byte / table: $(ratio "${median[--exact, decided by the last byte > out]}" "${median[tarnwick-convert page > out]}")x (no target: converted twice)"

    run_gb() { "$convert" page-gb.html > out; }
    run_gb_exact() { "$convert" --exact page-gb.html > out; }
    run_php() { "$convert" --form php page.html > out; }
    run_nowdoc() { "$convert" --form php --style nowdoc page.html > out; }
    run_perl() { "$convert" --form perl page.html > out; }
    run_heredoc() { "$convert" --form perl --style heredoc page.html > out; }
    run_heredoc_late() { "$convert" --form perl --style heredoc page-marker.html > out; }
    echo
    time_in_turn "$runs" \
        "tarnwick-convert gb18030 > out" run_gb \
        "tarnwick-convert --exact gb18030 > out" run_gb_exact \
        "--form php page > out" run_php \
        "--form php --style nowdoc page > out" run_nowdoc \
        "--form perl page > out" run_perl \
        "--form perl --style heredoc page > out" run_heredoc \
        "heredoc, the marker on the last line" run_heredoc_late
    echo
    echo "--exact / table mode, GB18030:             $(ratio "${median[tarnwick-convert --exact gb18030 > out]}" "${median[tarnwick-convert gb18030 > out]}")x (target <= 1.3)"
    echo "php nowdoc / echo:                         $(ratio "${median[--form php --style nowdoc page > out]}" "${median[--form php page > out]}")x (target <= 1.3)"
    echo "perl heredoc / print:                      $(ratio "${median[--form perl --style heredoc page > out]}" "${median[--form perl page > out]}")x (target <= 1.3)"
    echo "heredoc, the marker on the last line / print: $(ratio "${median[heredoc, the marker on the last line]}" "${median[--form perl page > out]}")x (no target: written twice)"

    # Each form's exact script of the page as one long line against the same bytes in lines.
    echo
    long_args=()
    for form in javascript asp php jsp perl vbnet; do
        for page in page oneline page-gb oneline-gb; do
            eval "run_${form}_${page//-/_}() { \"\$convert\" --form $form --exact $page.html > out; }"
            long_args+=("$form --exact $page" "run_${form}_${page//-/_}")
        done
    done
    time_in_turn "$runs" "${long_args[@]}"
    echo
    for form in javascript asp php jsp perl vbnet; do
        printf '%-43s%s\n' "$form --exact, one long line / lines:" \
            "$(ratio "${median[$form --exact oneline]}" "${median[$form --exact page]}")x, GB18030 $(ratio "${median[$form --exact oneline-gb]}" "${median[$form --exact page-gb]}")x (target <= 1.2)"
    done
fi

# dd copies the finished script, so the ratio is what converting adds to the writing.
"$convert" page.html > script.js
"$convert" --exact page.html > exact.js
run_pipe() { "$convert" page.html | cat > /dev/null; }
run_pipe_dd() { dd if=script.js bs=1M status=none | cat > /dev/null; }
run_pipe_exact() { "$convert" --exact page.html | cat > /dev/null; }
run_pipe_exact_dd() { dd if=exact.js bs=1M status=none | cat > /dev/null; }
run_o_dd() { dd if=script.js of=out bs=1M status=none conv=fsync; }
run_o_exact() { "$convert" --exact -o out page.html; }
run_o_exact_dd() { dd if=exact.js of=out bs=1M status=none conv=fsync; }
echo
echo "Writing the script: tarnwick-convert against dd writing the same bytes"
time_in_turn "$runs" \
    "tarnwick-convert page | cat" run_pipe \
    "dd script | cat" run_pipe_dd \
    "tarnwick-convert --exact page | cat" run_pipe_exact \
    "dd exact script | cat" run_pipe_exact_dd \
    "tarnwick-convert -o out page" run_convert_o \
    "dd script of=out conv=fsync" run_o_dd \
    "tarnwick-convert --exact -o out page" run_o_exact \
    "dd exact script of=out conv=fsync" run_o_exact_dd
rm -f script.js exact.js
echo
echo "to a pipe, table mode / dd:                $(ratio "${median[tarnwick-convert page | cat]}" "${median[dd script | cat]}")x (target <= 1.3)"
echo "to a pipe, exact mode / dd:                $(ratio "${median[tarnwick-convert --exact page | cat]}" "${median[dd exact script | cat]}")x (target <= 1.5)"
echo "-o, table mode / dd with fsync:            $(ratio "${median[tarnwick-convert -o out page]}" "${median[dd script of=out conv=fsync]}")x (target <= 1.3)"
echo "-o, exact mode / dd with fsync:            $(ratio "${median[tarnwick-convert --exact -o out page]}" "${median[dd exact script of=out conv=fsync]}")x (target <= 1.5)"
echo

if [ -n "${WRITING_ONLY:-}" ]; then
    exit 0
fi
if [ -x /usr/bin/time ]; then
    echo "peak RSS, tarnwick-convert page:     $(rss "$convert" page.html) KiB (target < 65536)"
    echo "peak RSS, tarnwick-convert -o:       $(rss "$convert" -o out page.html) KiB"
    echo "peak RSS, tarnwick-convert --exact:  $(rss "$convert" --exact page.html) KiB"
    echo "peak RSS, the page as a single line: $(rss "$convert" oneline.html) KiB"
else
    echo "peak RSS: /usr/bin/time (Debian package time) is not installed"
fi
