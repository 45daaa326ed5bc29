#!/usr/bin/python3
"""Benchmarks of the lumpda Python package, as ratios within one run.

1. Pages per second of lumpda.open(name).to_numpy() against Pillow opening
   the same page as a Group 4 TIFF (Image.open(name).load(), which decodes
   with libtiff): the same compressed bytes, made a TIFF by pdatool to-tiff.
   Goal: >= 1.0. Rounds alternate between the two, and the ratio is the
   median of the rounds' ratios, with their spread. The same on 4 threads
   against 1 shows that the GIL is free while pages are read and decoded.
2. The batch's pages per second (PDA pages to PNG, python3 -m lumpda.batch's
   own work on a local Dask cluster started beforehand) with 1, 2 and N
   worker processes, N one per core, as ratios to 1 worker.

Usage: PYTHONPATH=<build>/python bench/python_bench.py [--short] [--bin <build>/bin]
--short runs each case once at a small size and asserts nothing.
"""
import argparse
import concurrent.futures
import logging
import os
import shutil
import statistics
import subprocess
import tempfile
import time

import numpy
from PIL import Image

import lumpda
from lumpda.batch import convert_tree
from lumpda.batch.cluster import default_workers

GOAL = 1.0


def fax_page(width, length):
    """A page like a scanned letter: lines of word-like strokes, a frame, a rule."""
    y, x = numpy.mgrid[0:length, 0:width]
    rng = numpy.random.default_rng(7)
    line = (y // 40) % 2 == 0
    words = rng.random((length // 20 + 1, width // 12 + 1)) < 0.6
    strokes = words[y // 20, x // 12] & ((x % 12) < 9) & ((y % 20) < 14)
    ink = line & strokes & (y > length // 10) & (y < length * 9 // 10)
    ink |= (x < 20) | (x >= width - 20) | ((y > length // 12) & (y < length // 12 + 6))
    return ink


def time_loop(function, count):
    start = time.perf_counter()
    for _ in range(count):
        function()
    return count / (time.perf_counter() - start)


def decode_figures(folder, pdatool, short):
    width, length = (432, 550) if short else (1728, 2200)
    pda = os.path.join(folder, "page.pda")
    tiff = os.path.join(folder, "page.tif")
    lumpda.write(pda, fax_page(width, length), dpi=200)
    subprocess.run([pdatool, "to-tiff", pda, "-o", tiff], check=True, capture_output=True)

    def ours():
        lumpda.open(pda).to_numpy()

    def pillows():
        with Image.open(tiff) as image:
            image.load()

    # The same pixels both ways, or the comparison means nothing.
    with Image.open(tiff) as image:
        assert (numpy.asarray(image) == ~lumpda.open(pda).to_numpy()).all()
    rounds, count = (1, 3) if short else (9, 60)
    ratios, rates = [], []
    for _ in range(rounds):
        ours_rate = time_loop(ours, count)
        pillows_rate = time_loop(pillows, count)
        rates.append((ours_rate, pillows_rate))
        ratios.append(ours_rate / pillows_rate)
    median = statistics.median(ratios)
    ours_rate = statistics.median(rate for rate, _ in rates)
    pillows_rate = statistics.median(rate for _, rate in rates)
    page = f"{width} x {length}, {len(lumpda.open(pda).data)} bytes"
    rows = [("open + to_numpy vs Pillow Image.open + load (G4 TIFF)", page, f"{ours_rate:.0f} / {pillows_rate:.0f}",
             f"{median:.2f} ({min(ratios):.2f}-{max(ratios):.2f})", "met" if median >= GOAL else "missed")]
    threads = 4
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        thread_ratios, thread_rates = [], []
        for _ in range(rounds):
            one = time_loop(ours, count)
            start = time.perf_counter()
            list(pool.map(lambda _: ours(), range(count * threads)))
            many = count * threads / (time.perf_counter() - start)
            thread_rates.append((many, one))
            thread_ratios.append(many / one)
    many = statistics.median(rate for rate, _ in thread_rates)
    one = statistics.median(rate for _, rate in thread_rates)
    middle = statistics.median(thread_ratios)
    rows.append((f"open + to_numpy on {threads} threads vs 1", page, f"{many:.0f} / {one:.0f}",
                 f"{middle:.2f} ({min(thread_ratios):.2f}-{max(thread_ratios):.2f})", ""))
    return rows


def batch_figures(folder, short):
    from distributed import Client, LocalCluster

    documents, pages_each = (4, 2) if short else (20, 10)
    source = os.path.join(folder, "archive")
    first = os.path.join(source, "box0", "page1.pda")
    os.makedirs(os.path.dirname(first))
    lumpda.write(first, fax_page(*((432, 550) if short else (1728, 2200))), dpi=200)
    for box in range(documents):
        os.makedirs(os.path.join(source, f"box{box}"), exist_ok=True)
        for page in range(1, pages_each + 1):
            target = os.path.join(source, f"box{box}", f"page{page}.pda")
            if target != first:
                shutil.copyfile(first, target)
    counts = sorted({1, 2, default_workers()})
    rates = {}
    for workers in counts:
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                          dashboard_address=None, silence_logs=logging.CRITICAL) as cluster, Client(cluster) as client:
            destination = os.path.join(folder, f"out-{workers}")
            summary = convert_tree(client, source, destination, "png")
            assert summary.failed == 0, summary.failures
            rates[workers] = summary.pages / summary.seconds
            shutil.rmtree(destination)
    return [(f"batch to PNG, {workers} worker{'s' if workers > 1 else ''}", f"{documents * pages_each} pages",
             f"{rates[workers]:.0f}", f"{rates[workers] / rates[1]:.2f}", "") for workers in counts]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--short", action="store_true")
    parser.add_argument("--bin", default=os.environ.get("LUMPDA_BIN_DIR", "build/release/bin"))
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="lumpda-python-bench-") as folder:
        rows = decode_figures(folder, os.path.join(options.bin, "pdatool"), options.short)
        rows += batch_figures(folder, options.short)
    print("## Python: lumpda against Pillow, and the batch on 1, 2 and N workers")
    print()
    print("| case | input | pages/s (ours / baseline) | ratio (spread) | goal >= 1.0 |")
    print("|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    if options.short:
        print("\n(short mode: one round each at small sizes; the figures mean nothing)")


if __name__ == "__main__":
    main()
