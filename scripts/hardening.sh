#!/usr/bin/env bash
# The hardening steps of scripts/test.sh, after its release and asan runs:
# every test under the thread sanitizer (the thread tests, and any other case
# that runs threads, whatever its name), a valgrind memcheck pass over the
# core tests, and every fuzzer for a bounded time.
#   scripts/hardening.sh [seconds per fuzzer, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

dir=$(scripts/build.sh tsan)
echo "== tests: thread sanitizer"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" -LE once

echo "== tests: valgrind memcheck"
scripts/build.sh release >/dev/null
scripts/memcheck.sh build/release

scripts/build.sh fuzz >/dev/null
scripts/fuzz.sh "$seconds"
