#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh release   -> build/release
#   scripts/build.sh asan      -> build/asan (address and undefined-behaviour sanitizers)
#   scripts/build.sh tsan      -> build/tsan (thread sanitizer)
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
case "$flavour" in
  release) options=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) options=(-DCMAKE_BUILD_TYPE=Debug -DLUMPDA_SANITIZE=ON) ;;
  tsan) options=(-DCMAKE_BUILD_TYPE=Debug -DLUMPDA_TSAN=ON) ;;
  *) echo "build.sh: unknown flavour '$flavour' (release, asan, tsan)" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" "${options[@]}" >/dev/null
cmake --build "build/$flavour" -j "$(nproc)" >/dev/null
echo "build/$flavour"
