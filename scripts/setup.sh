#!/usr/bin/env bash
# Installs what is missing (Debian 12, as root) and builds the program.
#   scripts/setup.sh [--compiler clang|gcc] [--sanitize] [--werror]
# clang builds into build/, GCC into build-gcc/; --sanitize (AddressSanitizer
# and UndefinedBehaviorSanitizer) adds -asan to the folder's name. --werror
# makes every compiler warning an error (CI). The benchmarks and the fuzz
# targets are built by the default build only.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-options.sh "$@"

mapfile -t packages < <(tr -s ' \n' '\n' < scripts/packages.txt | sed '/^$/d')
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages (run as root to install them): ${missing[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ccache keeps rebuilds of an unchanged tree short (CI runs on a machine that
# may have built the same sources before).
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "${cmake_options[@]}"
cmake --build "$build_dir"
