#!/usr/bin/env bash
# Runs the core test programs of a build under valgrind's memcheck: any
# invalid access, use of uninitialised memory or leak fails the run.
#   scripts/memcheck.sh build/release
# Programs that talk to servers and cases that make masses of objects are
# left to the sanitizer builds, where they run at full speed.
set -euo pipefail
dir=${1:-build/release}
skip_programs='internet|net_|bench'
skip_cases='*Many*'
shopt -s nullglob
programs=()
for program in "$dir"/bin/*_test; do
  [[ ${program##*/} =~ $skip_programs ]] || programs+=("$program")
done
log=$dir/memcheck
mkdir -p "$log"
printf '%s\n' "${programs[@]}" | xargs -P "$(nproc)" -I{} sh -c '
  name=$(basename "$1")
  if valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
       --track-origins=yes "$1" --gtest_filter="-$2" >"$3/$name.log" 2>&1; then
    echo "memcheck: $name clean"
  else
    echo "memcheck: $name FAILED" >&2; tail -40 "$3/$name.log" >&2; exit 255
  fi' _ {} "$skip_cases" "$log"
