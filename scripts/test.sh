#!/usr/bin/env bash
# Sets everything up and runs every test: the release build and the address and
# undefined-behaviour sanitizer build, then the hardening steps (thread sanitizer,
# valgrind memcheck, each fuzzer for a minute).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for flavour in release asan; do
  dir=$(scripts/build.sh "$flavour")
  echo "== tests: $flavour"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
done
scripts/hardening.sh 60
