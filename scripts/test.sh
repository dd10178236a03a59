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
# One session bus for the whole run, ended with it: without one, every Qt
# program a test starts launches a bus of its own that outlives it, and a
# few hundred of those use up the user's inotify instances.
exec dbus-run-session -- ctest --output-on-failure --timeout 900 -j2 "${rest[@]}"
