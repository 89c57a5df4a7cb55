#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time:
#   fuzz/run.sh [SECONDS]   (default 60). Fails on a crash or a broken invariant.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build-fuzz  # the fuzz preset's
targets=(conversion_fuzzer_table conversion_fuzzer_exact reverse_fuzzer)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2

for target in "${targets[@]}"; do
    found="$dir/fuzz/found-$target"
    mkdir -p "$found"
    echo "== fuzzing $target for ${seconds}s${TARNWICK_SCAN_LEVEL:+ at scan level $TARNWICK_SCAN_LEVEL}"
    log="$dir/fuzz/$target.log"
    # New inputs go to the first folder, so the seed corpus stays as committed.
    if ! "$dir/fuzz/$target" -max_total_time="$seconds" -max_len=40000 \
        -print_final_stats=1 -artifact_prefix="$dir/fuzz/$target-" "$found" fuzz/corpus \
        >"$log" 2>&1; then
        tail -n 60 "$log"
        exit 1
    fi
    grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|Done)' "$log"
done
