#!/usr/bin/env bash
# Compares the start-up of two builds of window_bench, alternating them to spread the machine's
# noise evenly: startup_compare.sh ROUNDS BEFORE_BENCH AFTER_BENCH
# Prints each build's median per benchmark and its window / Chinese-label window ratio against
# the target of 1.2.
# Both sides are children that the same window_bench starts the same way, offscreen, with the same
# libraries; each makes its QApplication and its window, shows it and ends once that window's
# first repaint is done, so work left for after the first paint counts on neither side.
# - The window: what the program's main does, through OpenAtStart (Qt's Chinese translations,
#   the window with its three faces and its style sheet, shown at its size).
# - The Chinese-label window: a bare 666 x 517 QWidget holding one QLabel, "Tarnwick____欢迎访问",
#   in Qt's default font, so it pays for fontconfig's set-up and one Chinese fallback face too.
# - The bare window, for scale: the same QWidget with nothing in it.
set -euo pipefail
rounds=$1
benches=("$2" "$3")
names=(before after)
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for ((i = 0; i < rounds; i++)); do
    for which in 0 1; do
        QT_QPA_PLATFORM=offscreen "${benches[which]}" --benchmark_filter=Startup \
            --benchmark_min_time=1 2>/dev/null |
            awk -v w="${names[which]}" '/^BM_/ { split($1, n, "/"); print w, n[1], $2 }' >>"$results"
    done
done
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for name in "${names[@]}"; do
    declare -A m=()
    for bm in BM_StartupWindow BM_StartupQtWindowWithChineseLabel BM_StartupBareQtWindow; do
        m[$bm]=$(awk -v w="$name" -v b="$bm" '$1 == w && $2 == b { print $3 }' "$results" | median)
        printf '%-6s %-36s %7.1f ms\n' "$name" "$bm" "${m[$bm]}"
    done
    awk -v w="${m[BM_StartupWindow]}" -v l="${m[BM_StartupQtWindowWithChineseLabel]}" -v n="$name" \
        'BEGIN { printf "%-6s window / Chinese-label window: %.2fx (target 1.20x)\n", n, w / l }'
done
