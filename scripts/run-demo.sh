#!/usr/bin/env bash
# Sets everything up and starts the viewer on the bundled demo course.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd course
exec ../build/src/app/tavenor
