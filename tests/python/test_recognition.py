"""Page.ocr on pages drawn with known words (tests/recognition/draw_page.py):
the words, their boxes and lines, a blank page, the languages, the engine
loaded only when used and its threads held to the caller's."""
import io
import os
import subprocess
import sys
import threading

import numpy
import pytest

import lumpda
from support import drawn_page, pda_document

LINES = ["Hello brave world", "second line here"]


@pytest.fixture(scope="module")
def drawn(tmp_path_factory):
    """A 300 dpi page of two lines of words: its name and the words' drawn boxes."""
    return drawn_page(tmp_path_factory.mktemp("drawn"), LINES)


@pytest.fixture
def blank(tmp_path):
    name = tmp_path / "blank.pda"
    lumpda.write(name, numpy.zeros((300, 400), dtype=bool), dpi=300)
    return name


def test_words_come_back_in_their_drawn_boxes_and_lines(drawn):
    name, boxes = drawn

    text = lumpda.open(name).ocr()

    assert [word.text for word in text.words] == [word for word, _box in boxes]
    for word, (drawn_word, drawn_box) in zip(text.words, boxes):
        # The drawn box is the font's, bearings and all; the engine's is the ink's.
        assert numpy.abs(numpy.subtract(word.box, drawn_box)).max() <= 6, (drawn_word, word.box, drawn_box)
        assert 50 < word.confidence <= 100
    assert [[word.text for word in line.words] for line in text.lines] == [line.split() for line in LINES]
    [block] = text.blocks
    assert block.lines == text.lines
    assert text.text == "\n".join(LINES) + "\n"


def test_a_damaged_page_is_read_as_far_as_it_decodes(drawn):
    """Its first half, the first line's rows, decodes; the rest is paper."""
    page = lumpda.open(drawn[0])
    cut = lumpda.open(io.BytesIO(pda_document(page.data[:len(page.data) // 2], *page.size)))
    assert cut.ocr().text == LINES[0] + "\n"


def test_a_blank_page_has_no_words(blank):
    text = lumpda.open(blank).ocr()
    assert (text.blocks, text.lines, text.words, text.text) == ([], [], [], "")


@pytest.mark.parametrize("lang, error, words", [
    ("xyz", lumpda.UnsupportedError, "recognition language not installed: xyz (install tesseract-ocr-xyz"),
    ("eng+xyz+qqq", lumpda.UnsupportedError, "xyz, qqq (install tesseract-ocr-xyz tesseract-ocr-qqq"),
    ("../eng", lumpda.UnrepresentableError, 'no list of recognition languages: "../eng"'),
    ("eng+", lumpda.UnrepresentableError, "no list of recognition languages"),
])
def test_languages_not_installed_or_no_names_raise_saying_what_to_do(blank, lang, error, words):
    with pytest.raises(error) as raised:
        lumpda.open(blank).ocr(lang)
    assert words in str(raised.value)


def test_the_engine_loads_on_the_first_page_read_only(blank):
    """import lumpda maps no library of the engine's; the first ocr() does."""
    probe = ("import sys, lumpda\n"
             "def engine(): return 'libtesseract' in open('/proc/self/maps').read()\n"
             "before = engine()\n"
             "lumpda.open(sys.argv[1]).ocr()\n"
             "print(before, engine())\n")
    done = subprocess.run([sys.executable, "-c", probe, str(blank)], capture_output=True, text=True, check=True)
    assert done.stdout.split() == ["False", "True"]


def test_threads_recognise_with_one_engine_thread_each(drawn):
    """Each thread's engine runs its parallel loops on that thread alone: left
    to themselves they would start a team of threads per core for each
    thread, which stay while the thread does. The threads are counted
    waiting to start and waiting once done, so that any such team is still
    there to be counted."""
    name, boxes = drawn
    page = lumpda.open(name)
    threads = 3
    everyone_ready = threading.Barrier(threads + 1)
    everyone_done = threading.Barrier(threads + 1)
    counted = threading.Event()
    found = []

    def recognise():
        everyone_ready.wait()
        found.append([word.text for word in page.ocr().words])
        everyone_done.wait()
        counted.wait()

    running = [threading.Thread(target=recognise) for _ in range(threads)]
    for thread in running:
        thread.start()
    before = _threads_of_this_process()
    everyone_ready.wait()
    everyone_done.wait()
    during = _threads_of_this_process()
    counted.set()
    for thread in running:
        thread.join()
    assert during == before
    assert found == [[word for word, _box in boxes]] * threads


def _threads_of_this_process():
    return len(os.listdir("/proc/self/task"))
