#!/usr/bin/env bash
# Sets everything up and runs every test: the release build and the address and
# undefined-behaviour sanitizer build, then the hardening steps (thread sanitizer,
# valgrind memcheck, each fuzzer for a minute). Tests labelled `once` (a real
# browser, say) are slow and exercise no code a sanitizer would see more of:
# they run in the release flavour only.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for flavour in release asan; do
  dir=$(scripts/build.sh "$flavour")
  only_once=()
  [ "$flavour" = release ] || only_once=(-LE once)
  echo "== tests: $flavour"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "${only_once[@]}"
done
scripts/hardening.sh 60
