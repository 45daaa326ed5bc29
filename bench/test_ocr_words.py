"""The recognition benchmark's word figures, on small cases whose answers are known."""
import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ocr_words  # noqa: E402

DRAWN = "the cat sat on the mat".split()


@pytest.mark.parametrize("got, found, out_of_order", [
    (DRAWN, 6, 0),
    ("the cat sat on mat".split(), 5, 0),                 # a word lost is not out of order
    ("the cat sat on the mat the".split(), 6, 0),         # an extra "the" finds nothing more
    ("the dog sat on the mat".split(), 5, 0),             # a word misread
    ("on the mat the cat sat".split(), 6, 3),             # the lines swapped: the shorter run moved
    ("cat the sat on the mat".split(), 6, 1),             # two words swapped: one is out of place
    ([], 0, 0),
])
def test_found_and_out_of_order(got, found, out_of_order):
    assert ocr_words.found(DRAWN, got) == found
    assert ocr_words.out_of_order(DRAWN, got) == out_of_order


@pytest.mark.parametrize("a, b, overlap", [
    ((0, 0, 10, 10), (0, 0, 10, 10), 1.0),
    ((0, 0, 10, 10), (5, 0, 15, 10), 50 / 150),
    ((0, 0, 10, 10), (2, 2, 8, 8), 36 / 100),
    ((0, 0, 10, 10), (10, 0, 20, 10), 0.0),               # touching edges share nothing
    ((0, 0, 10, 10), (20, 20, 30, 30), 0.0),
])
def test_overlap(a, b, overlap):
    assert ocr_words.overlap(a, b) == pytest.approx(overlap)
    assert ocr_words.overlap(b, a) == pytest.approx(overlap)


def test_each_word_is_set_against_the_nearest_box_of_the_same_text():
    drawn = [("the", (0, 0, 10, 10)), ("cat", (20, 0, 30, 10)), ("the", (40, 0, 50, 10)), ("mat", (60, 0, 70, 10))]
    boxed = [("the", (40, 0, 50, 10)), ("the", (0, 0, 10, 10)), ("cat", (25, 0, 35, 10)), ("cab", (60, 0, 70, 10))]
    # "mat" did not come back: it has no overlap, rather than a 0 among them.
    assert ocr_words.box_overlaps(drawn, boxed) == pytest.approx([1.0, 50 / 150, 1.0])
