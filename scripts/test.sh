#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: a plain build and an ASan + UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
# The tests are turned on here, since scripts/run.sh may have made the folder without them.
bash scripts/build.sh default -DTARNWICK_TESTS=ON
ctest --preset default -j "$(nproc)"

bash scripts/build.sh asan
ctest --preset asan -j "$(nproc)"
