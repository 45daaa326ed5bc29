#!/usr/bin/python3
"""Searchable PDFs of whole pages: pdatool against the engine's own program and
OCRmyPDF, in one run on the same pages drawn with known words (ocr_pages.py).

Pages: one column, two columns, and a degraded copy of a one-column page in
turn, 300 dpi A4, each a document of its own (a folder holding its PDA page,
Group 4), the same page as a Group 4 TIFF for the others. Programs, each on
one core and on all of them (C, one per processor):
  - pdatool to-pdf --ocr: -r over the tree, -j 1 and -j C; and pdatool ocr's
    JSON words the same way, the words and boxes that the text layer is
    made from;
  - tesseract PAGE.tif OUT pdf, page by page with OMP_THREAD_LIMIT=1, and C
    such processes at once;
  - ocrmypdf --jobs 1 and --jobs C over one PDF of all the pages made by
    img2pdf (its start paid once), --output-type pdf --optimize 0: the image
    kept, no PDF/A conversion, its fastest way to what to-pdf makes.
  - the recognition alone (bench_recognize_pages: the pages decoded and the
    engine loaded before its clock runs), the baseline of the time outside
    recognition: started together with another one-core run of pdatool over
    the first 6 pages, so that both meet the same load of the machine, in 7
    rounds.
Figures: pages per second; all cores against C times one; bytes of the text
layer per page (the PDF less the image-only PDF of the same pages); word
recall against the drawn words on clean and degraded pages; median overlap
(intersection over union) of each word's box (pdftotext -bbox) with the box
of its ink as drawn, clean pages; words out of order (pdftotext against the
drawn order).

Usage: bench/ocr_bench.py --bin <build>/bin [--short] [--pages N] [--jobs C] [--lang LANGS]
--short: one small page on one core, ocrmypdf left out; the tables are
printed, they mean nothing, and nothing is asserted.
"""
import argparse
import concurrent.futures
import json
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ocr_pages  # noqa: E402
import ocr_words  # noqa: E402

GOALS = {
    "overhead": 0.05,  # time outside recognition / recognition
    "scaling": 0.8,  # all cores / (cores x one core)
    "against_ocrmypdf": 1.5,  # pages per second, ours / OCRmyPDF's
    "layer_per_300_words": 8 * 1024,
    "overlap": 0.9,
    "out_of_order": 0,  # one-column pages
    "recall": 0.99,  # clean pages
}
BASELINE_ENV = dict(os.environ, OMP_THREAD_LIMIT="1")


class Timed:
    """Wall clock and the CPU time of the children waited for while it ran."""

    def __enter__(self):
        self.start = time.perf_counter()
        self.cpu_start = self._children_cpu()
        return self

    def __exit__(self, *_):
        self.wall = time.perf_counter() - self.start
        self.cpu = self._children_cpu() - self.cpu_start

    @staticmethod
    def _children_cpu():
        usage = resource.getrusage(resource.RUSAGE_CHILDREN)
        return usage.ru_utime + usage.ru_stime


def run(command, env=None):
    """Runs the command; its standard output, or the end of this script with its standard error."""
    done = subprocess.run(command, env=env, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("ocr_bench.py: %s failed (exit status %d): %s"
                 % (" ".join(command), done.returncode, done.stderr.strip()))
    return done.stdout


def run_all(commands, jobs, env=None):
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for done in [pool.submit(run, command, env) for command in commands]:
            done.result()


class Pages:
    """The drawn pages in a temporary folder: a tree of one-page PDA documents, TIFFs, image-only PDFs."""

    def __init__(self, args, folder):
        self.bin = args.bin
        self.lang = args.lang
        self.folder = folder
        self.drawn = ocr_pages.benchmark_pages(args.pages, short=args.short)
        self.tree = self.path("tree")
        self.tiffs = []
        for page in self.drawn:
            tiff = self.path(page.name + ".tif")
            page.save_tiff(tiff)
            self.tiffs.append(tiff)
            os.makedirs(os.path.join(self.tree, page.name))
            run([self.pdatool, "from-tiff", tiff, "-o", self.pda(page)])
        # On one core: its time is a part of the time outside recognition.
        with Timed() as self.image_only_time:
            run([self.pdatool, "to-pdf", "-r", self.tree, "-O", self.path("image-only"), "-j", "1"])

    @property
    def pdatool(self):
        return os.path.join(self.bin, "pdatool")

    @property
    def width(self):
        return self.drawn[0].image.size[0]

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def pda(self, page):
        return os.path.join(self.tree, page.name, "page.pda")

    def document(self, folder, page, suffix):
        """The output of pdatool -r over the tree into `folder` for the page's document."""
        return os.path.join(folder, "tree", page.name + suffix)

    def image_only_bytes(self):
        return sum(os.path.getsize(self.document(self.path("image-only"), page, ".pdf")) for page in self.drawn)


class Program:
    """One program's runs over the pages, and what its outputs of the one-core run say."""

    name = ""
    key = ""  # names its outputs
    suffix = ""  # of the output: a folder unless given

    def __init__(self, pages):
        self.pages = pages
        self.times = {}

    def output(self, jobs):
        return self.pages.path("%s-%d%s" % (self.key, jobs, self.suffix))

    def measure(self, jobs):
        with Timed() as timed:
            self.run(jobs, self.output(jobs))
        self.times[jobs] = timed

    def pdf_and_image_bytes(self):
        """The bytes of the PDFs of the one-core run and of the same pages' images alone; None if no PDF."""
        return None


class PagePdfs(Program):
    """A program that makes one PDF a page: its words and bytes against pdatool's image-only PDFs."""

    def words(self):
        return [ocr_words.pdf_pages(pdf, self.pages.width)[0] for pdf in self.pdfs()]

    def pdf_and_image_bytes(self):
        return sum(os.path.getsize(pdf) for pdf in self.pdfs()), self.pages.image_only_bytes()


class PdatoolPdf(PagePdfs):
    name = "pdatool to-pdf --ocr"
    key = "to-pdf"

    def run(self, jobs, out, tree=None):
        run([self.pages.pdatool, "to-pdf", "--ocr=" + self.pages.lang, "-r", tree or self.pages.tree, "-O", out,
             "-j", str(jobs)])

    def pdfs(self):
        return [self.pages.document(self.output(1), page, ".pdf") for page in self.pages.drawn]


class PdatoolText(Program):
    """The words as recognised, boxes and order before any PDF: what the text layer starts from."""

    name = "pdatool ocr (JSON words)"
    key = "ocr"

    def run(self, jobs, out):
        run([self.pages.pdatool, "ocr", "--format", "json", "-l", self.pages.lang, "-r", self.pages.tree, "-O", out,
             "-j", str(jobs)])

    def words(self):
        return [ocr_words.json_pages(self.pages.document(self.output(1), page, ".json"))[0]
                for page in self.pages.drawn]


class Tesseract(PagePdfs):
    name = "tesseract PAGE.tif OUT pdf"
    key = "tesseract"

    def run(self, jobs, out):
        os.makedirs(out)
        run_all([["tesseract", tiff, os.path.join(out, page.name), "-l", self.pages.lang, "pdf"]
                 for page, tiff in zip(self.pages.drawn, self.pages.tiffs)], jobs, BASELINE_ENV)

    def pdfs(self):
        return [os.path.join(self.output(1), page.name + ".pdf") for page in self.pages.drawn]


class Ocrmypdf(Program):
    name = "ocrmypdf (img2pdf PDF)"
    key = "ocrmypdf"
    suffix = ".pdf"

    def __init__(self, pages):
        super().__init__(pages)
        # Made before any clock runs: the same images, bytes unchanged, in one PDF.
        self.source = pages.path("img2pdf.pdf")
        run(["img2pdf", *pages.tiffs, "-o", self.source])

    def run(self, jobs, out):
        run(["ocrmypdf", "--quiet", "--jobs", str(jobs), "-l", self.pages.lang, "--output-type", "pdf",
             "--optimize", "0", self.source, out], BASELINE_ENV)

    def words(self):
        return ocr_words.pdf_pages(self.output(1), self.pages.width)

    def pdf_and_image_bytes(self):
        return os.path.getsize(self.output(1)), os.path.getsize(self.source)


def word_figures(pages, pages_words):
    """Recall, box overlap and order of one program's words against the drawn ones."""
    found = {True: 0, False: 0}
    drawn_count = {True: 0, False: 0}
    overlaps = []
    disorder = {"one column": 0, "two columns": 0}
    for page, got in zip(pages.drawn, pages_words):
        drawn = [text for text, _ in page.words]
        found[page.clean()] += ocr_words.found(drawn, got["order"])
        drawn_count[page.clean()] += len(drawn)
        if page.clean():
            overlaps += ocr_words.box_overlaps(page.words, got["boxed"])
            disorder[page.kind] += ocr_words.out_of_order(drawn, got["order"])
    recall = {clean: found[clean] / drawn_count[clean] if drawn_count[clean] else None for clean in found}
    return {"recall clean": recall[True], "recall degraded": recall[False],
            "overlap": statistics.median(overlaps) if overlaps else None,
            "out of order, one column": disorder["one column"], "out of order, two columns": disorder["two columns"]}


def measure(programs, core_counts):
    """Every program on one core, then every one on all."""
    for jobs in core_counts:
        for program in programs:
            program.measure(jobs)


def side_by_side(pages, ours, count, rounds):
    """Ours on one core and the recognition alone over the first `count` pages, started together, so that
    both meet the same load of the machine; many short rounds, as the load moves each of them by more than
    the share measured: [(ours' Timed, the recognition's seconds)] a round."""
    tree = pages.path("beside", "tree")
    for page in pages.drawn[:count]:
        os.makedirs(os.path.join(tree, page.name))
        os.link(pages.pda(page), os.path.join(tree, page.name, "page.pda"))
    command = [os.path.join(pages.bin, "bench_recognize_pages"), pages.lang] + [pages.pda(p) for p in pages.drawn[:count]]
    results = []
    for n in range(rounds):
        alone = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        with Timed() as timed:  # the recognition's process is waited for after: its CPU time is not counted
            ours.run(1, pages.path("beside", "out-%d" % n), tree)
        out, err = alone.communicate()
        if alone.returncode != 0:
            sys.exit("ocr_bench.py: %s failed: %s" % (" ".join(command), err.strip()))
        results.append((timed, json.loads(out)))
    return results


def fmt(value, pattern="%.2f"):
    return "-" if value is None else pattern % value


class Figures:
    """What one program's runs measured."""

    def __init__(self, program, core_counts, word_count):
        pages = len(program.pages.drawn)
        self.name = program.name
        self.rates = {jobs: pages / program.times[jobs].wall for jobs in core_counts}
        self.cpu_per_page = program.times[1].cpu / pages
        self.scaling = None
        if len(core_counts) > 1:
            self.scaling = self.rates[core_counts[-1]] / (core_counts[-1] * self.rates[1])
        sizes = program.pdf_and_image_bytes()
        self.pdf_per_page = sizes and sizes[0] / pages
        self.layer_per_page = sizes and (sizes[0] - sizes[1]) / pages
        self.layer_per_300_words = sizes and (sizes[0] - sizes[1]) * 300 / word_count
        self.words = word_figures(program.pages, program.words())

    def row(self, core_counts):
        cells = [self.name] + ["%.2f" % self.rates[jobs] for jobs in core_counts]
        if self.scaling is not None:
            cells.append("%.2f" % self.scaling)
        cells += ["%.2f" % self.cpu_per_page, fmt(self.pdf_per_page, "%.0f"), fmt(self.layer_per_page, "%.0f"),
                  fmt(self.layer_per_300_words, "%.0f")]
        cells += [fmt(self.words[key], "%.3f") for key in ("recall clean", "recall degraded", "overlap")]
        cells += [str(self.words[key]) for key in ("out of order, one column", "out of order, two columns")]
        return cells


def table(head, rows):
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for row in rows:
        print("| " + " | ".join(row) + " |")


def verdict(measured, goal, at_most=False):
    if measured is None:
        return "-"
    return "met" if (measured <= goal if at_most else measured >= goal) else "missed"


def overheads(beside):
    """The time outside recognition as a share of it, by CPU time and by the clock, each round."""
    return [((ours.cpu - alone["cpu_seconds"]) / alone["cpu_seconds"],
             (ours.wall - alone["wall_seconds"]) / alone["wall_seconds"]) for ours, alone in beside]


def overhead_by_parts(pages, beside):
    """What pdatool does besides recognising, as a share of the recognition, a page: to-pdf without text
    (its start, reading the pages, the PDFs), decoding, the engine's load once a run; the text layer left out."""
    alone = beside[0][1]
    recognition = statistics.median(a["cpu_seconds"] for _, a in beside) / alone["pages"]
    parts = (pages.image_only_time.cpu / len(pages.drawn) + alone["decode_cpu_seconds"] / alone["pages"]
             + alone["load_cpu_seconds"] / len(pages.drawn))
    return parts / recognition


def goals_table(ours, others, pages, beside, core_counts):
    shares = overheads(beside)
    cpu = statistics.median(cpu for cpu, _ in shares)
    wall = statistics.median(wall for _, wall in shares)
    spread = "%.1f to %.1f %%" % (100 * min(cpu for cpu, _ in shares), 100 * max(cpu for cpu, _ in shares))
    rows = [["time outside recognition / recognition, CPU (clock), median of rounds (spread)",
             "<= %.0f %%" % (100 * GOALS["overhead"]), "%.1f %% (%.1f %%) (%s)" % (100 * cpu, 100 * wall, spread),
             verdict(cpu, GOALS["overhead"], at_most=True)]]
    parts = overhead_by_parts(pages, beside)
    rows.append(["the same by its parts but the text layer, CPU", "<= %.0f %%" % (100 * GOALS["overhead"]),
                 "%.1f %%" % (100 * parts), verdict(parts, GOALS["overhead"], at_most=True)])
    if ours.scaling is not None:
        rows.append(["%d cores / (%d x 1 core)" % (core_counts[-1], core_counts[-1]), ">= %.1f" % GOALS["scaling"],
                     "%.2f" % ours.scaling, verdict(ours.scaling, GOALS["scaling"])])
    for other in others:
        if other.name.startswith("ocrmypdf"):
            for jobs in core_counts:
                ratio = ours.rates[jobs] / other.rates[jobs]
                rows.append(["pages per second / ocrmypdf's, %d core%s" % (jobs, "s" if jobs > 1 else ""),
                             ">= %.1f" % GOALS["against_ocrmypdf"], "%.2f" % ratio,
                             verdict(ratio, GOALS["against_ocrmypdf"])])
    rows += [
        ["text layer bytes per 300 words", "<= %d" % GOALS["layer_per_300_words"], fmt(ours.layer_per_300_words, "%.0f"),
         verdict(ours.layer_per_300_words, GOALS["layer_per_300_words"], at_most=True)],
        ["median word-box overlap, clean pages", ">= %.1f" % GOALS["overlap"], fmt(ours.words["overlap"], "%.3f"),
         verdict(ours.words["overlap"], GOALS["overlap"])],
        ["words out of order, one-column pages", "%d" % GOALS["out_of_order"],
         str(ours.words["out of order, one column"]),
         verdict(ours.words["out of order, one column"], GOALS["out_of_order"], at_most=True)],
        ["word recall, clean pages", ">= %.0f %%" % (100 * GOALS["recall"]), fmt(ours.words["recall clean"], "%.3f"),
         verdict(ours.words["recall clean"], GOALS["recall"])],
    ]
    table(["figure", "goal", "measured", "verdict"], rows)


def report(pages, programs, beside, core_counts, load_before):
    words = sum(len(page.words) for page in pages.drawn)
    kinds = ", ".join("%d %s" % (sum(p.kind == kind for p in pages.drawn), kind)
                      for kind in ("one column", "two columns", "degraded"))
    print("\n## Searchable PDFs of whole pages (bench/ocr_bench.py)\n")
    print("%d pages of %d words (%s), language %s, %d processors; load average %.1f before, %.1f after.\n"
          % (len(pages.drawn), words, kinds, pages.lang, os.cpu_count(), load_before, os.getloadavg()[0]))
    figures = [Figures(program, core_counts, words) for program in programs]
    head = ["program"] + ["pages/s, %d core%s" % (jobs, "s" if jobs > 1 else "") for jobs in core_counts]
    if len(core_counts) > 1:
        head.append("%d cores / (%d x 1 core)" % (core_counts[-1], core_counts[-1]))
    head += ["CPU s/page, 1 core", "PDF bytes/page", "text layer bytes/page", "layer bytes/300 words",
             "recall, clean", "recall, degraded", "median box overlap, clean", "out of order, 1 column",
             "out of order, 2 columns"]
    table(head, [f.row(core_counts) for f in figures])
    print("\nSide by side, started together: %s on one core and the recognition alone over the first %d pages"
          " (rounds: its seconds of CPU / by the clock, against the recognition's): %s."
          % (programs[0].name, beside[0][1]["pages"], ", ".join("%.2f / %.2f against %.2f / %.2f" % (
              ours.cpu, ours.wall, alone["cpu_seconds"], alone["wall_seconds"]) for ours, alone in beside)))
    print("By its parts, CPU seconds: pdatool to-pdf without text, one core, %.3f for all %d pages; decoding %.3f"
          " for the first %d; the engine's load %.3f.\n"
          % (pages.image_only_time.cpu, len(pages.drawn), beside[0][1]["decode_cpu_seconds"], beside[0][1]["pages"],
             beside[0][1]["load_cpu_seconds"]))
    goals_table(figures[0], figures[1:], pages, beside, core_counts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--short", action="store_true")
    parser.add_argument("--pages", type=int, default=2 * os.cpu_count())
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--lang", default="eng")
    args = parser.parse_args()
    load_before = os.getloadavg()[0]
    with tempfile.TemporaryDirectory() as folder:
        pages = Pages(args, folder)
        programs = [PdatoolPdf(pages), PdatoolText(pages), Tesseract(pages)]
        if not args.short:
            if shutil.which("ocrmypdf") and shutil.which("img2pdf"):
                programs.append(Ocrmypdf(pages))
            else:
                print("ocr_bench.py: ocrmypdf or img2pdf is not installed (scripts/setup.sh --bench installs them);"
                      " its rows are left out", file=sys.stderr)
        core_counts = [1] if args.short else [1, args.jobs]
        measure(programs, core_counts)
        beside = side_by_side(pages, programs[0], 1, 1) if args.short else side_by_side(pages, programs[0], 6, 7)
        report(pages, programs, beside, core_counts, load_before)


main()
