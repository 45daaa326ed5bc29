#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh release   -> build/release
#   scripts/build.sh asan      -> build/asan (address and undefined-behaviour sanitizers)
#   scripts/build.sh tsan      -> build/tsan (thread sanitizer)
#   scripts/build.sh fuzz      -> build/fuzz (clang, libFuzzer targets, address and undefined)
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
case "$flavour" in
  release) options=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) options=(-DCMAKE_BUILD_TYPE=Debug -DLUMPDA_SANITIZE=ON) ;;
  tsan) options=(-DCMAKE_BUILD_TYPE=Debug -DLUMPDA_TSAN=ON) ;;
  fuzz) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMPDA_FUZZ=ON
                 -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
  *) echo "build.sh: unknown flavour '$flavour' (release, asan, tsan, fuzz)" >&2; exit 2 ;;
esac
# The project's own builds make warnings errors; a user's build does not.
cmake -S . -B "build/$flavour" "${options[@]}" -DLUMPDA_WERROR=ON >/dev/null
cmake --build "build/$flavour" -j "$(nproc)" >/dev/null
echo "build/$flavour"
