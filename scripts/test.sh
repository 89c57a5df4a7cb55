#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: a plain build and an ASan + UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
# The tests are turned on here, since scripts/run.sh may have made the folder without them.
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_TESTS=ON
ctest --test-dir build --output-on-failure -j "$(nproc)"

bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE=ON -DTARNWICK_TESTS=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
