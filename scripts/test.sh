#!/usr/bin/env bash
# Sets everything up and runs the whole test suite headless.
#   scripts/test.sh [--compiler clang|gcc] [--sanitize] [--werror] [ctest options]
# The build options are setup.sh's; clang is the default.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-options.sh "$@"
scripts/setup.sh --compiler "$compiler" \
  $([ "$sanitize" = ON ] && echo --sanitize) $([ "$werror" = ON ] && echo --werror)
scripts/start-printing.sh
cd "$build_dir"
ctest --output-on-failure --timeout 900 -j2 "${rest[@]}"
