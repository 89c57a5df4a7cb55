#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json: build.sh PRESET [cmake options...]
# (default, asan, fuzz, bench or package; each builds in its own folder, build or build-PRESET).
# A folder's name stands for its preset too: build.sh build-asan is build.sh asan.
# TARNWICK_TARGETS, when set, names the only targets to build (blank-separated).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift
case $preset in
    build) preset=default ;;
    build-*) preset=${preset#build-} ;;
esac
cmake --preset "$preset" "$@"
targets=()
for target in ${TARNWICK_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}"
