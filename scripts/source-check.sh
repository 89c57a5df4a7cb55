#!/usr/bin/env bash
# Checks the committed sources as CI does: every C++ file formatted by .clang-format, every shell
# script clean under shellcheck (.shellcheckrc). clang-format -i FILE fixes the first.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
git ls-files -z '*.sh' .ci/run | xargs -0 shellcheck
echo "Sources formatted and scripts clean."
