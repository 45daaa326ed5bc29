"""Threads converting pages at once, each with its own pages: the GIL is
released around the library's work, and nothing is shared that could mix
them up."""
import concurrent.futures

import numpy

import lumpda
from support import test_pattern


def convert(folder, number):
    """Writes a page of its own pattern, reads it back, saves it through Pillow, reads that again."""
    ink = test_pattern(150 + number, 90 + number, seed=number)
    first = folder / f"page-{number}.pda"
    lumpda.write(first, ink, dpi=1200 / (1 + number % 12))
    image = lumpda.open(first).to_image()
    second = folder / f"again-{number}.pda"
    image.save(second)
    page = lumpda.open(second)
    return number, ink, page.to_numpy(), page.dpi


def test_threads_convert_at_once(tmp_path):
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        results = list(pool.map(lambda number: convert(tmp_path, number), range(48)))
    for number, ink, pixels, dpi in results:
        numpy.testing.assert_array_equal(pixels, ink, err_msg=f"page {number}")
        assert dpi == 1200 / (1 + number % 12)
