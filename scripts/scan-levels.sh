#!/usr/bin/env bash
# Runs the conversion tests (plain and sanitizer builds) and the fuzzers once per byte-scan level
# this processor has, forcing each with TARNWICK_SCAN_LEVEL, so that the lower levels' code,
# which the machine would never choose, is tested too:
#   scan-levels.sh [FUZZ_SECONDS]   (default 20 per fuzzer and level: a minute per fuzzer in all,
#                                    as one run at a single level had)
# Needs the build and build-asan folders that scripts/test.sh makes; fuzz/run.sh makes its own.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
flags=$(grep -m1 '^flags' /proc/cpuinfo || true)
for level in portable sse2 avx2; do
    if [ "$level" != portable ] && ! grep -qw "$level" <<<"$flags"; then
        echo "== scan level $level: skipped, this processor lacks it"
        continue
    fi
    echo "== scan level $level"
    export TARNWICK_SCAN_LEVEL=$level
    build/tests/conversion/conversion_tests --gtest_brief=1
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        build-asan/tests/conversion/conversion_tests --gtest_brief=1
    bash fuzz/run.sh "$seconds"
done
