"""Helpers of the Python package's tests: real TIFF pages made with
libtiff's tools, PDA pages made from them by pdatool, libtiff's own decode of
a TIFF, an HTTP server on 127.0.0.1, trees of pages."""
import contextlib
import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import threading

import numpy
from PIL import Image, ImageSequence

import lumpda

BIN_DIR = os.environ.get("LUMPDA_BIN_DIR", "")
PDATOOL = os.path.join(BIN_DIR, "pdatool")


def run(*command):
    """Runs a program; its standard output. A failure fails the test with its messages."""
    done = subprocess.run(command, capture_output=True, text=True)
    assert done.returncode == 0, f"{' '.join(map(str, command))}: {done.stderr}"
    return done.stdout


def test_pattern(width, length, seed=0):
    """A page's ink as a bool array: a frame, bars, a diagonal and some noise,
    so that every row differs and coding faults show."""
    y, x = numpy.mgrid[0:length, 0:width]
    ink = (x < 5) | (x >= width - 5) | (y < 5) | (y >= length - 5)
    ink |= ((x // 7) % 3 == 0) & (y > length // 4) & (y < length // 2)
    ink |= abs(x * length // max(width, 1) - y) < 3
    ink |= numpy.random.default_rng(seed).random((length, width)) < 0.02
    return ink


test_pattern.__test__ = False  # a helper, not a test


def write_pbm(path, ink):
    length, width = ink.shape
    with open(path, "wb") as file:
        file.write(b"P4\n%d %d\n" % (width, length) + numpy.packbits(ink, axis=1).tobytes())


# Real TIFFs as libtiff's tools write them: (name, tiffcp options).
TIFF_KINDS = {
    "g4": ["-c", "g4"],
    "g4-lsb-first": ["-c", "g4", "-f", "lsb2msb"],
    "g3-1d": ["-c", "g3:1d"],
    "none": ["-c", "none"],
    "lzw": ["-c", "lzw"],
    "packbits": ["-c", "packbits"],
}


def make_tiff(folder, kind, ink, dpi=200):
    """A one-strip bilevel TIFF of the ink, made by ppm2tiff and tiffcp."""
    pbm = os.path.join(folder, f"{kind}.pbm")
    plain = os.path.join(folder, f"{kind}-plain.tif")
    tiff = os.path.join(folder, f"{kind}.tif")
    write_pbm(pbm, ink)
    run("ppm2tiff", "-R", str(dpi), pbm, plain)
    run("tiffcp", *TIFF_KINDS[kind], "-r", str(ink.shape[0]), plain, tiff)
    return tiff


def libtiff_pixels(tiff, folder):
    """libtiff's decode of a TIFF's first page, True for ink: tiffcp writes it
    uncompressed, and only those plain rows are read here."""
    plain = os.path.join(folder, "decoded-by-libtiff.tif")
    run("tiffcp", "-c", "none", tiff, plain)
    with Image.open(plain) as image:
        return ~numpy.asarray(image.convert("1"))


def pdatool(*arguments):
    return run(PDATOOL, *arguments)


@contextlib.contextmanager
def http_server(folder, headers=None):
    """An HTTP server on 127.0.0.1 serving the folder, in a thread of this
    process, with the headers given added to each response; its base URL.
    Being Python, it can answer only while the GIL is free."""
    handler_class = type("Handler", (_QuietHandler,), {"extra_headers": dict(headers or {})})
    handler = functools.partial(handler_class, directory=str(folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    # A short poll, so that shutdown() need not wait half a second for the loop to notice.
    thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.02}, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}"
    finally:
        server.shutdown()
        server.server_close()
        thread.join()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extra_headers = {}

    def end_headers(self):
        for name, value in self.extra_headers.items():
            self.send_header(name, value)
        super().end_headers()

    def log_message(self, *args):
        pass


def pda_document(data, width, length, divisor=4, compression_digit=b"2", fill_digit=b"0"):
    """The bytes of a PDA document as the format lays them out, for pages the
    library would not write: a page header record, chunks of at most 2048
    bytes, the end-of-data and end-of-page marks."""
    header = compression_digit + b"%05d%05d%05d%05d0%02d" % (0, 0, width * divisor, length * divisor, divisor)
    chunks = b"".join(b"%04d" % len(data[i:i + 2048]) + data[i:i + 2048] for i in range(0, len(data), 2048))
    return header + fill_digit + b"\n" + chunks + b"\x0b\x0c"


def write_pages(folder, names, dpi=200):
    """A PDA page of its own pattern under each name (a path below the folder); the ink of each, by name."""
    inks = {}
    for number, name in enumerate(names):
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        inks[name] = test_pattern(90 + number, 60 + number, seed=number)
        lumpda.write(path, inks[name], dpi=dpi)
    return inks


def archive_of_large_pages(folder, pages):
    """ARCHIVE/box/page1.pda ... pageN.pda, each large enough that a batch of
    them takes long enough to be interrupted; the archive's path."""
    source = os.path.join(folder, "archive")
    os.makedirs(os.path.join(source, "box"))
    first = os.path.join(source, "box", "page1.pda")
    lumpda.write(first, test_pattern(800, 1100), dpi=200)
    for number in range(2, pages + 1):
        shutil.copyfile(first, os.path.join(source, "box", f"page{number}.pda"))
    return source


def batch(*arguments, **options):
    """python3 -m lumpda.batch of the package under test, run to its end."""
    return subprocess.run(batch_command(*arguments), capture_output=True, text=True, timeout=240, **options)


def batch_command(*arguments):
    return [sys.executable, "-m", "lumpda.batch", *map(str, arguments)]


def files_below(folder):
    """Every file below the folder, as paths relative to it."""
    return sorted(os.path.relpath(os.path.join(where, name), folder)
                  for where, _folders, names in os.walk(folder) for name in names)


def tiff_pages(path):
    """The ink of every page of a multi-page TIFF, in order."""
    pages = []
    with Image.open(path) as image:
        for frame in ImageSequence.Iterator(image):
            pages.append(~numpy.asarray(frame.convert("1")))
    return pages


def pdf_pages(path, dpi, sizes, folder):
    """The ink of each page of a PDF as poppler draws it at the resolution,
    cut to the page's size in pixels, one (width, length) for each page."""
    pages = []
    drawn = os.path.join(folder, "drawn")
    for number, (width, length) in enumerate(sizes, start=1):
        run("pdftoppm", "-gray", "-singlefile", "-r", f"{dpi:g}", "-f", str(number), "-l", str(number),
            "-x", "0", "-y", "0", "-W", str(width), "-H", str(length), path, drawn)
        with Image.open(drawn + ".pgm") as image:
            pages.append(numpy.asarray(image) < 128)
    count = re.search(r"^Pages:\s+(\d+)$", run("pdfinfo", path), re.MULTILINE)
    assert count and int(count.group(1)) == len(sizes), f"{path}: {count} pages, not {len(sizes)}"
    return pages


DRAW_PAGE = os.path.join(os.path.dirname(__file__), "..", "recognition", "draw_page.py")


def drawn_page(folder, lines, name="page.pda", size=(1200, 400)):
    """A 300 dpi PDA page of the lines drawn at the left margin by draw_page.py:
    its path and (word, (left, top, right, bottom)) of each word drawn, in order."""
    pbm = os.path.join(folder, name + ".pbm")
    drawn = run(sys.executable, DRAW_PAGE, pbm, str(size[0]), str(size[1]), "40", *lines)
    with Image.open(pbm) as image:
        ink = ~numpy.asarray(image.convert("1"))
    os.remove(pbm)
    path = os.path.join(folder, name)
    lumpda.write(path, ink, dpi=300)
    words = [line.split() for line in drawn.splitlines()]
    return path, [(word, tuple(map(int, box))) for word, *box in words]
