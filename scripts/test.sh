#!/usr/bin/env bash
# Sets everything up and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/start-printing.sh
cd build
ctest --output-on-failure --timeout 900 -j2 "$@"
