#!/usr/bin/env bash
# Runs every benchmark and prints the table of ratios, each figure of the
# driver against its baseline measured in the same run.
#   bench/run.sh           full run; the table also goes to bench/results/
#   bench/run.sh --short   each case once at small sizes (CI: builds and runs
#                          them all, measures nothing, asserts no timing)
# BUILD_DIR chooses the build (default build/release, built when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

short=0
if [ "${1:-}" = --short ]; then short=1; fi
build=${BUILD_DIR:-build/release}
[ -x "$build/bin/bench_page_io" ] || scripts/build.sh release >/dev/null

raw=$(mktemp -d)
trap 'rm -rf "$raw"' EXIT

if [ $short = 1 ]; then
  flags=(--short --benchmark_min_time=0.001)
  repeated=("${flags[@]}")
else
  flags=()
  # Interleaved repetitions: a slow spell of the machine hits driver and
  # baselines alike instead of one of them.
  # Every round goes to the results, so that the table can give the spread.
  repeated=(--benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
            --benchmark_display_aggregates_only=true --benchmark_min_time=0.2)
fi

run() { # program, flags...
  local program=$1; shift
  echo "== $program" >&2
  "$build/bin/bench_$program" "$@" --benchmark_out="$raw/$program.json" --benchmark_out_format=json >&2
}
run page_io "${repeated[@]}"
run documents "${repeated[@]}"
run mem_streams "${repeated[@]}"
run urls "${repeated[@]}"
run pdatool "${repeated[@]}"
# Interleaved rounds like the others: whole runs of the programs, which the
# machine's other work moves much.
run archive "${repeated[@]}"
run syscalls "${flags[@]}"
# Peak memory: one run of each size is the figure.
run pdf "${flags[@]}"
# A page takes about a second: few rounds.
if [ $short = 1 ]; then run recognition "${flags[@]}"; else run recognition --benchmark_repetitions=3 --benchmark_display_aggregates_only=true; fi
[ -x "$build/bin/bench_memory" ] && run memory "${flags[@]}"

# System calls as the kernel sees them, for one page, less the program's start-up.
if [ $short = 0 ] && command -v strace >/dev/null; then
  page="$raw/page"
  # Whole pages in one host call, as a toolkit hands them over.
  for size in 51200 1048576; do
    for variant in none driver plain tiff; do
      for op in write read; do
        counts="$raw/strace-$op-$variant-$size-$size.txt"
        # Every write makes a new file, as in the timed cases.
        if [ $op = write ]; then rm -f "$page.$variant"; fi
        # A transfer that fails leaves no row.
        strace -c -f -o "$counts" "$build/bin/bench_one_page" "$op" "$variant" "$size" "$size" "$page.$variant" \
          >/dev/null 2>&1 || rm -f "$counts"
      done
    done
  done
fi

# The Python package against Pillow, and its batch on 1, 2 and N workers
# (Debian's interpreter, which has numpy, Pillow and Dask), as a table of its own.
python_table() {
  echo
  PYTHONPATH="$build/python" /usr/bin/python3 bench/python_bench.py --bin "$build/bin" "$@"
}

# Searchable PDFs of whole pages against the engine's own program and
# ocrmypdf (scripts/setup.sh --bench installs it), as a table of its own.
ocr_table() {
  echo
  /usr/bin/python3 bench/ocr_bench.py --bin "$build/bin" "$@"
}

# The archive server's first views, thumbnails and tiles against static tile
# sets made by vips and served by the same HTTP library, as a table of its own.
serve_table() {
  echo
  /usr/bin/python3 bench/serve_bench.py --bin "$build/bin" "$@"
}

# Debian's interpreter, which has matplotlib.
if [ $short = 1 ]; then
  /usr/bin/python3 bench/ratios.py "$raw" --short --picture="$raw/ratios.png"
  python_table --short
  ocr_table --short
  serve_table --short
else
  mkdir -p bench/results
  stamp=$(date -u +%Y%m%dT%H%M%SZ)
  { /usr/bin/python3 bench/ratios.py "$raw" --picture="bench/results/$stamp.png"; python_table; ocr_table; serve_table; } |
    tee "bench/results/$stamp.md"
  cp "bench/results/$stamp.md" bench/results/latest.md
  cp "bench/results/$stamp.png" bench/results/latest.png
  echo "(table and picture written to bench/results/$stamp.md, .png and latest.md, .png)" >&2
fi
