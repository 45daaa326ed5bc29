#!/usr/bin/env bash
# Runs the core test cases of a build under valgrind's memcheck, each case in
# a process of its own as ctest runs it: any invalid access, use of
# uninitialised memory or leak fails the run.
#   scripts/memcheck.sh build/release
# Programs that talk to servers and cases that make masses of objects are
# left to the sanitizer builds, where they run at full speed; so is text
# recognition, a second a page natively and many minutes under memcheck.
set -euo pipefail
dir=${1:-build/release}
skip_programs='internet|net_|bench|recognition'
skip_cases='Many'
suppressions=$(cd "$(dirname "$0")" && pwd)/valgrind.supp
log=$dir/memcheck
rm -rf "$log"
mkdir -p "$log"

shopt -s nullglob
for program in "$dir"/bin/*_test; do
  [[ ${program##*/} =~ $skip_programs ]] && continue
  # "Suite." lines, then "  Case  # GetParam() = ..." lines under them.
  "$program" --gtest_list_tests | awk -v program="$program" '/^[^ ]/ {suite = $1} /^  / {print program, suite $1}'
done | grep -v -E "$skip_cases" > "$log/cases"

count=$(wc -l < "$log/cases")
# Each line of the list is one case: "program Suite.Case".
if ! xargs -P "$(nproc)" -L 1 sh -c '
  log=$1 suppressions=$2 program=$3 case=$4
  out="$log/$(basename "$program").$(echo "$case" | tr / _).log"
  if ! valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
       --track-origins=yes --suppressions="$suppressions" "$program" --gtest_filter="$case" >"$out" 2>&1; then
    echo "memcheck: $(basename "$program") $case FAILED" >&2
    tail -40 "$out" >&2
    exit 1
  fi' _ "$log" "$suppressions" < "$log/cases"; then
  echo "memcheck: some of the $count cases failed (logs in $log)" >&2
  exit 1
fi
echo "memcheck: $count cases clean"
