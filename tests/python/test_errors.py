"""Errors: missing, damaged and hostile documents, and URLs, each a
lumpda.Error with its status and reason, never a crash."""
import errno
import math
import os
import pickle
import random

import numpy
import pytest

import lumpda
from PIL import Image

from support import http_server, pda_document, test_pattern

INK = test_pattern(120, 80)


@pytest.fixture
def g4_data(tmp_path):
    lumpda.write(tmp_path / "source.pda", INK, dpi=300)
    return lumpda.open(tmp_path / "source.pda").data


@pytest.mark.parametrize("missing", ["absent.pda", "no-folder/absent.pda"])
def test_a_missing_document_is_file_not_found_and_nothing_is_created(tmp_path, missing):
    name = tmp_path / missing
    with pytest.raises(FileNotFoundError) as raised:
        lumpda.open(name)
    error = raised.value
    assert isinstance(error, lumpda.NotFoundError)
    assert (error.errno, error.filename, error.name) == (errno.ENOENT, str(name), str(name))
    assert error.status_name.startswith("ERR_") and error.status < 0
    assert str(name) in str(error) and error.status_name in str(error)
    assert os.listdir(tmp_path) == []


def test_an_error_keeps_its_kind_and_attributes_when_pickled(tmp_path):
    # As Dask carries errors from its workers.
    with pytest.raises(lumpda.Error) as raised:
        lumpda.open(tmp_path / "absent.pda")
    again = pickle.loads(pickle.dumps(raised.value))
    assert type(again) is lumpda.NotFoundError
    assert (str(again), again.status, again.status_name, again.reason, again.errno, again.filename) == (
        str(raised.value), raised.value.status, raised.value.status_name, raised.value.reason, errno.ENOENT,
        str(tmp_path / "absent.pda"))


def test_a_folder_is_no_document(tmp_path):
    with pytest.raises(IsADirectoryError) as raised:
        lumpda.open(tmp_path)
    assert isinstance(raised.value, lumpda.Error) and "Is a directory" in raised.value.reason


@pytest.mark.parametrize("content", [
    b"",
    b"hello, world\n",
    b"2000000000002400000096000\n",  # a page header record whose divisor is no number
    b"20000000000024000000960040\n0100\x00\x00",  # data that ends inside a chunk
])
def test_bytes_that_are_no_whole_document_are_format_errors(tmp_path, content):
    name = tmp_path / "damaged.pda"
    name.write_bytes(content)
    with pytest.raises(lumpda.FormatError) as raised:
        lumpda.open(name)
    assert isinstance(raised.value, ValueError)
    assert raised.value.status_name in ("ERR_BAD_FORMAT", "ERR_SHORT_READ", "ERR_NO_SUCH_PAGE")
    assert str(name) in str(raised.value)


@pytest.mark.parametrize("content, says", [
    (None, "no such file (ERR_OPEN_FAILED: No such file or directory)"),
    (b"", "is empty, not a PDA document (ERR_SHORT_READ)"),
    (b"hello, world\n", "not a PDA document (bad record at byte 1; ERR_BAD_FORMAT)"),
    (b"00000000000102400000000\n", "not a PDA document (bad record at byte 23; ERR_BAD_FORMAT)"),
])
def test_a_refused_document_says_what_is_wrong_and_where(tmp_path, content, says):
    name = tmp_path / "page.pda"
    if content is not None:
        name.write_bytes(content)
    with pytest.raises(lumpda.Error) as raised:
        lumpda.open(name)
    assert str(raised.value) == f"{name}: {says}"


def test_a_refusal_of_the_python_layer_reads_as_the_librarys(tmp_path):
    with pytest.raises(lumpda.UnrepresentableError) as raised:
        lumpda.write(tmp_path / "page.pda", INK, dpi=250)
    assert str(raised.value) == (f"{tmp_path / 'page.pda'}: cannot store a resolution of 250 dpi (a page holds "
                                 "1200 / d dpi for a whole d up to 99: the nearest is 240 dpi, which lossy=True "
                                 "takes; ERR_INVALID_PARAMETER)")
    assert os.listdir(tmp_path) == []


def test_data_cut_short_decodes_as_far_as_it_goes(tmp_path, g4_data):
    name = tmp_path / "cut.pda"
    name.write_bytes(pda_document(g4_data[:len(g4_data) // 2], 120, 80))
    page = lumpda.open(name)

    with pytest.raises(lumpda.DamagedError) as raised:
        page.to_numpy()
    pixels = raised.value.pixels
    assert pixels.shape == (80, 120)
    assert str(name) in str(raised.value) and raised.value.reason
    numpy.testing.assert_array_equal(pixels[:10], INK[:10])  # the rows before the cut
    assert not pixels[-1].any()  # and paper after it
    with pytest.raises(lumpda.DamagedError):
        page.to_image()


def test_a_huge_page_over_bytes_that_are_no_data_fails_before_it_costs_memory(tmp_path):
    # 99999 x 99999 pixels would be 10 GB of bools.
    name = tmp_path / "huge.pda"
    name.write_bytes(pda_document(b"\xff" * 16, 99999, 99999, divisor=1))
    page = lumpda.open(name)
    assert page.size == (99999, 99999)
    with pytest.raises(lumpda.FormatError):
        page.to_numpy(max_pixels=math.inf)


def white_group4_page(folder, width, length):
    """A valid Group 4 page, all paper: each row one bit (no change from the row above), then the end mark."""
    name = folder / f"white-{width}x{length}.pda"
    name.write_bytes(pda_document(b"\xff" * (length // 8) + b"\x00\x10\x01", width, length, divisor=1))
    return lumpda.open(name)


def test_a_valid_page_too_large_to_decode_is_refused_saying_how_to_lift_the_limit(tmp_path):
    # 2,503 bytes of data that decode to 2 GB of pixels.
    page = white_group4_page(tmp_path, 99999, 20000)
    for decode in (page.to_numpy, page.ink_bits):
        with pytest.raises(lumpda.TooLargeError) as raised:
            decode()
        assert isinstance(raised.value, Image.DecompressionBombError)
        assert str(raised.value).startswith(f"{page.name}: the page of 99999 x 20000 pixels is too large to decode")
        assert "max_pixels=math.inf" in str(raised.value) and "Image.MAX_IMAGE_PIXELS = None" in str(raised.value)


@pytest.mark.parametrize("pillows_limit, max_pixels, decodes", [
    (31999, None, False),       # twice Pillow's limit is 63998 pixels: the page's 64000 are over
    (32000, None, True),        # exactly at twice the limit
    (None, None, True),         # Pillow's limit lifted lifts this one
    (31999, math.inf, True),    # lifted for one call
    (31999, 64000, True),
    (10 ** 6, 63999, False),
])
def test_the_size_limit_follows_pillows_unless_one_is_given(tmp_path, monkeypatch, pillows_limit, max_pixels, decodes):
    page = white_group4_page(tmp_path, 320, 200)
    monkeypatch.setattr(Image, "MAX_IMAGE_PIXELS", pillows_limit)
    for decode, paper in ((page.to_numpy, numpy.zeros((200, 320), bool)), (page.ink_bits, bytes(40 * 200))):
        if decodes:
            assert numpy.array_equal(decode(max_pixels=max_pixels), paper)
        else:
            with pytest.raises(lumpda.TooLargeError, match="64000 pixels"):
                decode(max_pixels=max_pixels)


def test_a_missing_url_is_an_error_naming_it(tmp_path):
    with http_server(tmp_path) as base:
        with pytest.raises(lumpda.Error) as raised:
            lumpda.open(f"{base}/absent.pda")
    # The server's answer does not reach the library: the message says what it can.
    assert str(raised.value) == (f"{base}/absent.pda: cannot be read from the server (it is missing there, "
                                 "refused, or the server does not answer; ERR_OPEN_FAILED)")
    assert os.listdir(tmp_path) == []


def test_no_bytes_of_a_hostile_file_crash_the_interpreter(tmp_path, g4_data):
    # A page's bytes with bytes changed, cut, doubled and inserted: every
    # variant either reads and decodes or raises a lumpda.Error.
    document = pda_document(g4_data, 120, 80)
    generator = random.Random(1)
    outcomes = set()
    for _ in range(400):
        variant = bytearray(document)
        for _change in range(generator.randint(1, 4)):
            at = generator.randrange(len(variant))
            action = generator.choice(["byte", "cut", "insert", "digit"])
            if action == "byte":
                variant[at] = generator.randrange(256)
            elif action == "cut":
                del variant[at:at + generator.randint(1, 64)]
            elif action == "insert":
                variant[at:at] = bytes(generator.randrange(256) for _ in range(generator.randint(1, 8)))
            else:
                variant[at] = generator.choice(b"0123456789")
        try:
            page = lumpda.open(_file_of(tmp_path, variant))
            page.to_numpy()
            page.to_image()
            outcomes.add("read")
        except lumpda.Error as error:
            outcomes.add(type(error).__name__)
    assert "read" in outcomes and len(outcomes) > 2


def _file_of(folder, content):
    name = folder / "variant.pda"
    name.write_bytes(bytes(content))
    return name
