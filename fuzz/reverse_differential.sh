#!/usr/bin/env bash
# Runs the reverse's differential test on random seeds for a time budget, by hand:
#   fuzz/reverse_differential.sh [SECONDS] [BUILD_DIR]   (default 60 and build)
# Each round generates a batch of scripts per form from a fresh seed, reads them back and runs
# them with php -n, perl, node and a Tomcat of its own (tests/support/tomcat.sh); it stops at the first wrong success and prints how to run
# that batch again. TARNWICK_DIFF_KNOWN_WRONG=1 takes in the constructs known to be read wrongly,
# TARNWICK_DIFF_COUNT sets the batch (default 400), TARNWICK_DIFF_ONLY narrows the grammar.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${2:-build}
tests="$build/tests/interpreters/interpreter_tests"
count=${TARNWICK_DIFF_COUNT:-400}
if [[ ! -x $tests ]]; then
    echo "no $tests: build with -DTARNWICK_TESTS=ON first" >&2
    exit 2
fi

# The Jsp scripts run in a Tomcat started for this run; without one they are skipped.
tomcat=$(mktemp -d)
trap 'bash tests/support/tomcat.sh stop "$tomcat" >/dev/null 2>&1 || true; rm -rf "$tomcat"' EXIT
bash tests/support/tomcat.sh start "$tomcat" >/dev/null || echo "no Tomcat: Jsp is skipped" >&2
export TARNWICK_TOMCAT=$tomcat/server

end=$((SECONDS + seconds))
rounds=0
while ((SECONDS < end)); do
    seed=$(od -An -N6 -tu8 /dev/urandom | tr -d ' ')
    log=$(mktemp)
    if ! TARNWICK_DIFF_SEED=$seed TARNWICK_DIFF_COUNT=$count \
        "$tests" --gtest_filter='Forms/ReverseDifferential.*' >"$log" 2>&1; then
        grep -v '^\[' "$log" | grep -v '^$'
        rm -f "$log"
        echo "== round $((rounds + 1)) failed; again with:"
        echo "(with a Tomcat started by tests/support/tomcat.sh start DIR and TARNWICK_TOMCAT=DIR/server for Jsp)"
        echo "TARNWICK_DIFF_SEED=$seed TARNWICK_DIFF_COUNT=$count${TARNWICK_DIFF_KNOWN_WRONG:+ TARNWICK_DIFF_KNOWN_WRONG=$TARNWICK_DIFF_KNOWN_WRONG} $tests --gtest_filter='Forms/ReverseDifferential.*'"
        exit 1
    fi
    grep -E '^[a-z]+: [0-9]+ of' "$log" | tr '\n' ' '
    echo "(seed $seed)"
    rm -f "$log"
    rounds=$((rounds + 1))
done
echo "== $rounds rounds of $count scripts per form, no wrong success"
