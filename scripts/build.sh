#!/usr/bin/env bash
# Configures and builds one build folder: build.sh DIR [cmake options...]
# TARNWICK_TARGETS, when set, names the only targets to build (blank-separated).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
generator=()
command -v ninja >/dev/null && [ ! -f "$dir/Makefile" ] && generator=(-G Ninja)
cmake -S . -B "$dir" "${generator[@]}" "$@"
targets=()
for target in ${TARNWICK_TARGETS:-}; do
    targets+=(--target "$target")
done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
