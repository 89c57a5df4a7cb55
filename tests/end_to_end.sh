#!/usr/bin/env bash
# Drives the built window through a real X server (Xvfb + openbox) with xdotool and xclip, as a
# person would: Import a GBK page through the dialog, click an option once, Convert, Save through
# the dialog and compare with tarnwick-convert; paste, convert, Copy and compare the clipboard;
# provoke an error box and check its title and text; under a dark GTK theme, check that the
# converted script is drawn dark on light. Then the script's own encoding, a refused reverse's
# markup read from its box, undo of Import, the form and exact box by keyboard, a page named on the
# command line, and the frame on a small scaled screen.
# Usage: end_to_end.sh [BUILD_DIR]   (default build)
# Every step waits for a condition, up to TARNWICK_E2E_TIMEOUT seconds (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
program=$build/app/tarnwick
converter=$build/cli/tarnwick-convert
for f in "$program" "$converter"; do
    [ -x "$f" ] || { echo "end-to-end: no $f; build first (scripts/build.sh build)" >&2; exit 1; }
done
timeout_s=${TARNWICK_E2E_TIMEOUT:-60}

work=$(mktemp -d /tmp/tarnwick-e2e.XXXXXX)
pids=()
cleanup() {
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        pid=${pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

step_name="start"
step() {
    step_name=$*
    printf '== %s\n' "$*"
}
fail() {
    local shot=$work/failure.png
    echo "END-TO-END TEST FAILED in step \"$step_name\": $*" >&2
    if [ -n "${DISPLAY:-}" ] && import -window root "$shot" 2>/dev/null; then
        echo "Screenshot of the screen: $shot" >&2
    fi
    if [ -s "$work/tarnwick.log" ]; then
        echo "--- what tarnwick printed:" >&2
        cat "$work/tarnwick.log" >&2
    fi
    echo "Files of the run are kept in $work" >&2
    trap - EXIT
    cleanup
    exit 1
}
# wait_for DESCRIPTION COMMAND...: polls until COMMAND succeeds.
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + timeout_s))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || fail "waited ${timeout_s} s for $what"
        sleep 0.05
    done
}

# start_display WIDTHxHEIGHT: a new X server with openbox; DISPLAY names it.
start_display() {
    rm -f "$work/display"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp >>"$work/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    wait_for "Xvfb to name its display" test -s "$work/display"
    DISPLAY=:$(head -n1 "$work/display")
    export DISPLAY
    openbox --sm-disable >>"$work/openbox.log" 2>&1 &
    pids+=($!)
    wait_for "openbox to manage the screen" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
}

step "X server and window manager"
start_display 1280x900

visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
has_window() { [ -n "$(visible_window "$1")" ]; }
no_window() { [ -z "$(visible_window "$1")" ]; }
# Active by the window manager's word and holding the X server's input focus: openbox names the
# window active before the focus leaves a closing dialog, and a key sent between is lost.
is_active() {
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] &&
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}
# start_tarnwick [VARIABLE=VALUE...] [-- ARGUMENTS...]: starts the program and waits for its
# window ($app, $window).
start_tarnwick() {
    local settings=() arguments=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        settings+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    arguments=("$@")
    # Qt's log of each press and release it takes from the X server, printed with a failure: it
    # tells a click the program never got from one it got and did not act on.
    env -u QT_QPA_PLATFORM -u QT_SCALE_FACTOR -u QT_QPA_PLATFORMTHEME QT_QPA_PLATFORM=xcb \
        QT_LOGGING_RULES="qt.qpa.input.events=true" HOME="$work/home" \
        XDG_CONFIG_HOME="$work/home/.config" "${settings[@]}" "$program" "${arguments[@]}" \
        >"$work/tarnwick.log" 2>&1 &
    app=$!
    pids+=("$app")
    wait_for "the window" has_window '^Tarnwick____'
    window=$(visible_window '^Tarnwick____')
    wait_for "the window to take the keyboard" is_active "$window"
}

step "Start tarnwick; its icon follows the first paint"
mkdir -p "$work/home" "$work/files"
start_tarnwick
# Drawn sizes, not only one scaled: the title bar takes 16 px, a task switcher 48 or more. An
# installed package's theme icon brings its own set of sizes. The sizes are read from the raw
# numbers: xprop's drawings of a 256 px icon take longer than the wait under load.
icon_sizes() {
    xprop -id "$window" -notype -f _NET_WM_ICON 32c ':\n$0+\n' _NET_WM_ICON | tail -n +2 |
        tr ',' '\n' | awk '{ v[n++] = $1 + 0 } END { for (p = 0; p + 1 < n; p += 2 + v[p] * v[p + 1]) print v[p], v[p + 1] }'
}
has_icon() {
    icon_sizes | awk '$1 == 16 && $2 == 16 { small = 1 } $1 >= 48 && $1 == $2 { large = 1 }
        END { exit !(small && large) }'
}
wait_for "the window's icon" has_icon

# Places are the window's own layout, in client pixels.
click() {
    kill -0 "$app" 2>/dev/null || fail "tarnwick is no longer running"
    xdotool mousemove --window "$window" "$1" "$2" click 1
}
click_import() { click $((560 + 44)) $((21 + 12)); }
click_save() { click $((560 + 44)) $((474 + 12)); }
click_convert() { click $((16 + 52)) $((474 + 12)); }
click_copy() { click $((384 + 40)) $((474 + 12)); }
click_option() { click $((16 + $1 + 6)) $((237 + 12 + 8)); }  # near the option's mark
readonly php=260 perl=414
click_source() { click 300 120; }

# choose_in_dialog TITLE PATH: types the path into the file dialog and presses Return.
choose_in_dialog() {
    type_in_dialog "$@"
    wait_for "the window to take the keyboard back" is_active "$window"
}
type_in_dialog() {
    wait_for "the dialog \"$1\"" has_window "^$1\$"
    local dialog
    dialog=$(visible_window "^$1\$")
    wait_for "the dialog \"$1\" to take the keyboard" is_active "$dialog"
    xdotool type --delay 20 "$2"
    xdotool key Return
    wait_for "the dialog \"$1\" to close" no_window "^$1\$"
}

step "Import a GBK page through the dialog, click Php once, Convert, Save through the dialog"
page=$work/files/page.html
# "你好，世界" and "中文" in GBK, quotes and mixed line breaks.
printf '<html>\r\n<p class="t">\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7</p>\n\r\n<b>\xD6\xD0\xCE\xC4</b>\r</html>\r\n' >"$page"
click_import
choose_in_dialog "打开" "$page"
click_option $php
click_convert
saved=$work/files/page.php
click_save
choose_in_dialog "另存为" "$saved"
wait_for "the saved file $saved" test -s "$saved"
"$converter" --form php "$page" >"$work/files/expected.php"
cmp "$work/files/expected.php" "$saved" ||
    fail "the saved script differs from tarnwick-convert --form php (see $work/files)"

step "Ctrl+E, Convert, Save: the exact script keeps the page's mixed line ends"
xdotool key ctrl+e
click_convert
exact_saved=$work/files/page-exact.php
click_save
choose_in_dialog "另存为" "$exact_saved"
wait_for "the saved file $exact_saved" test -s "$exact_saved"
"$converter" --form php --exact "$page" >"$work/files/expected-exact.php"
cmp "$work/files/expected-exact.php" "$exact_saved" ||
    fail "the exact script differs from tarnwick-convert --form php --exact (see $work/files)"
xdotool key ctrl+e

step "Paste a page, click Perl once, Convert, Copy and read the clipboard"
pasted=$'<p title="引号">"你好" $x</p>\n<a href=\'#\'>首页</a>\n'
printf '%s' "$pasted" | xclip -selection clipboard -i
click_source
xdotool key ctrl+a ctrl+v
click_option $perl
click_convert
printf 'before Copy' | xclip -selection clipboard -i
clipboard() { xclip -selection clipboard -o -target UTF8_STRING 2>/dev/null; }
clipboard_changed() { [ "$(clipboard)" != "before Copy" ]; }
clipboard_changed_from() { [ "$(clipboard)" != "$1" ]; }
click_copy
wait_for "Copy to fill the clipboard" clipboard_changed
# Copy gives what Save writes, CR LF included.
expected=$(printf '%s' "$pasted" | "$converter" --form perl)
actual=$(clipboard)
[ "$actual" = "$expected" ] ||
    fail "the clipboard differs from tarnwick-convert --form perl:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"

step "Import a missing file: an error box titled Tarnwick, its reason in Chinese"
missing=$work/files/missing.html
click_import
type_in_dialog "打开" "$missing"
wait_for "the error box" has_window '^Tarnwick$'
box=$(visible_window '^Tarnwick$')
wait_for "the error box to take the keyboard" is_active "$box"
printf 'before the box' | xclip -selection clipboard -i
box_copied() { clipboard | grep -qF "Cannot open file"; }
# The text right of the error icon takes a click; then it is selected and copied.
xdotool mousemove --window "$box" 100 20 click 1
xdotool key ctrl+a ctrl+c
wait_for "the error box to copy its text" box_copied
clipboard | grep -qxF "Cannot open file \"$missing\". 没有那个文件或目录." ||
    fail "unexpected error text: $(clipboard)"
xdotool key Return
wait_for "the error box to close" no_window '^Tarnwick$'
wait_for "the window to take the keyboard back" is_active "$window"
kill -0 "$app" 2>/dev/null || fail "tarnwick ended after the error box"

step "Under a dark GTK theme the script is dark on light"
kill "$app"
wait_for "tarnwick to end" no_window '^Tarnwick____'
theme=$(find /usr/lib/*/qt6/plugins/platformthemes -name 'libqgtk3.so' 2>/dev/null | head -n1)
[ -n "$theme" ] || fail "no GTK platform theme for Qt (qt6-gtk-platformtheme)"
start_tarnwick QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
printf '<p>"你好" World</p>\n' | xclip -selection clipboard -i
click_source
xdotool key ctrl+a ctrl+v
click_convert
# The output editor's inside, and a strip of the window's own background left of it, in grey
# levels from 0 (black) to 1 (white): the script's strokes must be dark and the paper light.
shot=$work/dark.png
output_drawn() {
    import -window "$window" "$shot" &&
        convert "$shot" -crop 600x60+22+282 -colorspace gray -format '%[fx:minima.r]' info: |
        awk '{ exit !($1 < 0.35) }'
}
wait_for "the script drawn dark on the output editor" output_drawn
levels=$(convert "$shot" -crop 600x60+22+282 -colorspace gray -format '%[fx:maxima.r]' info:)
awk -v l="$levels" 'BEGIN { exit !(l > 0.9) }' || fail "the output editor is not light: $levels"
levels=$(convert "$shot" -crop 8x150+4+290 -colorspace gray -format '%[fx:mean]' info:)
awk -v l="$levels" 'BEGIN { exit !(l > 0.8) }' ||
    fail "the window's background is dark, so its black lines vanish: $levels"

stop_tarnwick() {
    kill "$app"
    wait_for "tarnwick to end" no_window '^Tarnwick____'
}
# source_text: the source editor's text, through the clipboard.
source_text() {
    printf 'before copying' | xclip -selection clipboard -i
    click_source
    xdotool key ctrl+a ctrl+c
    wait_for "the source editor's text on the clipboard" sh -c '[ "$(xclip -selection clipboard -o -target UTF8_STRING)" != "before copying" ]'
    clipboard
}
stop_tarnwick
start_tarnwick

step "Convert a UTF-8 page, import a GBK page, save: the script stays UTF-8"
utf8_page=$work/files/utf8.html
printf '<p>\xE4\xBD\xA0\xE5\xA5\xBD "UTF-8"</p>\n' >"$utf8_page"
click_import
choose_in_dialog "打开" "$utf8_page"
xdotool key alt+3 ctrl+Return
click_import
choose_in_dialog "打开" "$page"
saved=$work/files/utf8.php
rm -f "$saved"
xdotool key ctrl+s
choose_in_dialog "另存为" "$saved"
wait_for "the saved file $saved" test -s "$saved"
iconv -f UTF-8 -t UTF-8 "$saved" >/dev/null || fail "the saved script is not UTF-8"
"$converter" --form php "$utf8_page" | cmp - "$saved" ||
    fail "the saved script differs from tarnwick-convert --form php of the UTF-8 page"

step "A refused reverse names the construct, with its markup as written, in Chinese"
printf '<?php\necho "<p class=\\"x\\">a</p>";\necho "Hello $name";\n?>\n' | xclip -selection clipboard -i
click_source
xdotool key ctrl+a ctrl+v ctrl+shift+r
wait_for "the error box" has_window '^Tarnwick$'
box=$(visible_window '^Tarnwick$')
wait_for "the error box to take the keyboard" is_active "$box"
printf 'before the box' | xclip -selection clipboard -i
xdotool mousemove --window "$box" 100 20 click 1
xdotool key ctrl+a ctrl+c
wait_for "the error box to copy its text" sh -c '[ "$(xclip -selection clipboard -o -target UTF8_STRING)" != "before the box" ]'
clipboard | grep -qxF '第 3 行，第 13 列：$name 不是字面量，须运行脚本才能知道它写出什么.' ||
    fail "unexpected error text: $(clipboard)"
xdotool key Return
wait_for "the error box to close" no_window '^Tarnwick$'
printf '<?php\necho strtoupper("<p class=\\"x\\">a</p>");\n?>\n' | xclip -selection clipboard -i
click_source
xdotool key ctrl+a ctrl+v ctrl+shift+r
wait_for "the error box" has_window '^Tarnwick$'
box=$(visible_window '^Tarnwick$')
wait_for "the error box to take the keyboard" is_active "$box"
printf 'before the box' | xclip -selection clipboard -i
xdotool mousemove --window "$box" 100 20 click 1
xdotool key ctrl+a ctrl+c
wait_for "the error box to copy its text" sh -c '[ "$(xclip -selection clipboard -o -target UTF8_STRING)" != "before the box" ]'
clipboard | grep -qxF '第 2 行，第 6 列：strtoupper("<p class=\"x\">a</p>") 不是字面量，须运行脚本才能知道它写出什么.' ||
    fail "the box does not show the line as written: $(clipboard)"
xdotool key Return
wait_for "the error box to close" no_window '^Tarnwick$'
wait_for "the window to take the keyboard back" is_active "$window"

step "Ctrl+Shift+R on a CR LF script, pressed away from the editor, selects the construct there"
crlf_script=$work/files/old.php
{
    printf '<?php\r\n'
    for i in $(seq 2 29); do printf 'echo "<p class=\\"a\\">%d</p>";\r\n' "$i"; done
    printf 'echo "Hello " . $who . "<br>";\r\n?>\r\n'
} >"$crlf_script"
xdotool key ctrl+o
choose_in_dialog "打开" "$crlf_script"
xdotool key alt+3 ctrl+shift+r
wait_for "the error box" has_window '^Tarnwick$'
box=$(visible_window '^Tarnwick$')
wait_for "the error box to take the keyboard" is_active "$box"
xdotool key Return
wait_for "the error box to close" no_window '^Tarnwick$'
wait_for "the window to take the keyboard back" is_active "$window"
import -window root "$work/reverse-selection.png"
# The keys go to the source editor, whose selection Ctrl+C copies.
printf 'before copying' | xclip -selection clipboard -i
xdotool key ctrl+c
wait_for "the selection on the clipboard" clipboard_changed_from 'before copying'
[ "$(clipboard)" = '$who' ] || fail "the selection is not the construct: \"$(clipboard)\""
grep -q 'out of range' "$work/tarnwick.log" && fail "tarnwick complained: $(cat "$work/tarnwick.log")"

step "Alt+4 takes the focus to its option: Tab then goes on to the source editor"
click_source
xdotool key ctrl+a BackSpace alt+4 Tab
xdotool type --delay 15 'typed after Tab'
[ "$(source_text)" = 'typed after Tab' ] || fail "Tab after Alt+4 did not reach the source editor: $(clipboard)"

step "Reload a GBK page as Windows-1252, Ctrl+Z: the exact Php script prints the page's GBK bytes"
gbk_page=$work/files/gbk.html
printf '<p>\xC4\xE3\xBA\xC3</p>\r\n' >"$gbk_page"
xdotool key ctrl+o
choose_in_dialog "打开" "$gbk_page"
# The source editor's menu ends in the reload submenu, which lists UTF-8, GB18030, Windows-1252…
xdotool mousemove --window "$window" 300 120 click 3
xdotool key Up Right Down Down Return
# Ä ã º Ã, in UTF-8 as the clipboard gives them.
latin_reading=$'<p>\xc3\x84\xc3\xa3\xc2\xba\xc3\x83</p>'
source_is() { [ "$(source_text)" = "$1" ]; }
wait_for "the page read as Windows-1252" source_is "$latin_reading"
click_source
xdotool key ctrl+z
[ "$(source_text)" = '<p>你好</p>' ] || fail "Ctrl+Z did not bring back the GBK reading: $(clipboard)"
reloaded_script=$work/files/gbk.php
xdotool key alt+3 ctrl+e ctrl+Return ctrl+s
choose_in_dialog "另存为" "$reloaded_script"
wait_for "the saved file $reloaded_script" test -s "$reloaded_script"
xdotool key ctrl+e
php -n "$reloaded_script" | cmp - "$gbk_page" ||
    fail "the script does not print the page's GBK bytes: $(php -n "$reloaded_script" | od -c | head -3)"

step "Ctrl+Z after Import brings back the typed page, Ctrl+Y the imported one"
click_source
xdotool key ctrl+a BackSpace
xdotool type --delay 15 '<p>typed by hand</p>'
click_import
choose_in_dialog "打开" "$utf8_page"
[ "$(source_text)" = "$(cat "$utf8_page")" ] || fail "Import did not replace the source: $(clipboard)"
click_source
xdotool key ctrl+z
[ "$(source_text)" = '<p>typed by hand</p>' ] || fail "Ctrl+Z did not bring the typed page back: $(clipboard)"
xdotool key ctrl+y
[ "$(source_text)" = "$(cat "$utf8_page")" ] || fail "Ctrl+Y did not redo the Import: $(clipboard)"

step "Alt+3 and Ctrl+E give an exact Php script"
exact_page=$'<p>$name costs \\1 @home</p>\n'
printf '%s' "$exact_page" | xclip -selection clipboard -i
click_source
xdotool key ctrl+a ctrl+v alt+1 alt+3 ctrl+e ctrl+Return
printf 'before Copy' | xclip -selection clipboard -i
xdotool key ctrl+shift+c
wait_for "Copy to fill the clipboard" clipboard_changed
expected=$(printf '%s' "$exact_page" | "$converter" --form php --exact)
actual=$(clipboard)
[ "$actual" = "$expected" ] ||
    fail "not the exact Php script:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
stop_tarnwick

step "tarnwick page.html opens with the page in the source editor"
start_tarnwick -- "$utf8_page"
source_is_page() { [ "$(source_text)" = "$(cat "$utf8_page")" ]; }
wait_for "the page in the source editor" source_is_page
stop_tarnwick

step "At 1024x600 with QT_SCALE_FACTOR=1.25 the frame, title bar included, is on screen"
start_display 1024x600
start_tarnwick QT_SCALE_FACTOR=1.25
# openbox's frame is the client window's parent.
frame_of() { xwininfo -tree -id "$1" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p'; }
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left Y/ { y = $NF } /Height:/ { h = $NF } END { print y, h }'; }
frame_fits() {
    local frame y h
    frame=$(frame_of "$window")
    read -r y h <<<"$(geometry "$frame")"
    [ "$y" -ge 0 ] && [ $((y + h)) -le 600 ] && [ "$(geometry "$window" | cut -d' ' -f1)" -gt "$y" ]
}
wait_for "the frame to lie on the 1024x600 screen" frame_fits
read -r y h <<<"$(geometry "$window")"
[ $((y + h)) -ge 560 ] || fail "the window does not take the screen's height: it ends at $((y + h))"
stop_tarnwick

rm -rf "$work"
echo "end-to-end: all steps passed"
