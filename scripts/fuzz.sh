#!/usr/bin/env bash
# Runs every fuzzer of build/fuzz (scripts/build.sh fuzz) for a bounded time.
#   scripts/fuzz.sh [seconds per fuzzer, default 60] [parallel jobs, default 1]
# Each fuzzer starts from its seeds and the inputs kept in fuzz/regressions/
# and grows its own corpus in build/fuzz/corpus/. A finding stops the run with
# a failure; its input is in build/fuzz/artifacts/<fuzzer>/: keep it in
# fuzz/regressions/<fuzzer>/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${2:-1}
dir=build/fuzz
# What a clean run did, from its log: "Done N runs" and the final counts of
# a run in one process; in fork mode (JOBS > 1) the parent writes neither,
# and its last "#N: cov: ... job: N" lines say it. A log with none of them
# is no fault of the fuzzer: the run still passes.
summary() {
  local lines
  lines=$(grep -E "stat::number_of_executed_units|Done [0-9]+ runs|^#[0-9]+: cov: " "$1" | tail -2) || true
  echo "${lines:-fuzz.sh: $2 ran clean; its log has no summary line}"
}

shopt -s nullglob
fuzzers=("$dir"/bin/fuzz_*)
if [ ${#fuzzers[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzzers in $dir/bin (run scripts/build.sh fuzz)" >&2
  exit 2
fi
for fuzzer in "${fuzzers[@]}"; do
  name=${fuzzer##*/fuzz_}
  corpus=$dir/corpus/$name
  artifacts=$dir/artifacts/$name
  mkdir -p "$corpus" "$artifacts" "fuzz/regressions/$name"
  echo "== fuzz: $name for ${seconds}s with $jobs job(s)"
  options=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$artifacts/")
  if [ "$jobs" -gt 1 ]; then options+=(-fork="$jobs" -ignore_crashes=0); fi
  "$fuzzer" "${options[@]}" "$corpus" "$dir/fuzz/seeds/$name" "fuzz/regressions/$name" 2>"$artifacts/log" || {
    tail -40 "$artifacts/log" >&2
    echo "fuzz.sh: $name found a fault; its input is in $artifacts/" >&2
    exit 1
  }
  summary "$artifacts/log" "$name"
done
