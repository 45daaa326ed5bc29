"""The "PDA" format in Pillow, registered by importing lumpda."""
import io

import numpy
import pytest
from PIL import Image, ImageFile, UnidentifiedImageError

import lumpda
from support import pda_document, pdatool, test_pattern

INK = test_pattern(157, 111)


def white_is_true(ink):
    return Image.fromarray(~ink)


def test_image_open_gives_a_bilevel_image_with_its_dpi(page_file):
    pda, ink = page_file
    with Image.open(pda) as image:
        assert (image.format, image.mode, image.size) == ("PDA", "1", (301, 203))
        assert image.info["dpi"] == (200.0, 200.0)
        numpy.testing.assert_array_equal(~numpy.asarray(image), ink)


@pytest.mark.parametrize("dpi", [(200, 200), (1200 / 7, 1200 / 7)])
def test_save_and_open_round_trip_with_dpi(tmp_path, dpi):
    name = tmp_path / "page.pda"
    white_is_true(INK).save(name, dpi=dpi)

    assert lumpda.open(name).compression == "g4"
    with Image.open(name) as image:
        assert image.info["dpi"] == (float(dpi[0]), float(dpi[1]))
        numpy.testing.assert_array_equal(~numpy.asarray(image), INK)


def test_a_tiff_of_every_resolution_a_page_holds_saves_as_that_resolution(tmp_path):
    # to-tiff writes 1200 / d exactly; Pillow gives it back as a float.
    for divisor in (7, 39, 98, 99):
        page, tiff, again = (tmp_path / f"d{divisor}.{kind}" for kind in ("pda", "tif", "again.pda"))
        lumpda.write(page, INK, dpi=1200 / divisor)
        pdatool("to-tiff", page, "-o", tiff)
        with Image.open(tiff) as image:
            image.save(again)
        assert lumpda.open(again).dpi == pytest.approx(1200 / divisor, rel=1e-12), divisor


def test_save_by_format_name_into_memory_takes_the_images_own_dpi():
    image = white_is_true(INK)
    image.info["dpi"] = (300, 300)
    file = io.BytesIO()
    image.save(file, format="PDA")

    file.seek(0)
    with Image.open(file) as again:
        assert again.format == "PDA" and again.info["dpi"] == (300.0, 300.0)
        numpy.testing.assert_array_equal(~numpy.asarray(again), INK)


@pytest.mark.parametrize("mode", ["L", "RGB", "P", "RGBA"])
def test_images_that_are_not_bilevel_are_refused_and_nothing_is_left(tmp_path, mode):
    name = tmp_path / "page.pda"
    with pytest.raises(OSError, match=r'mode "%s".*convert' % mode) as raised:
        white_is_true(INK).convert(mode).save(name, dpi=(300, 300))
    assert_refused_as_pillows_writers_refuse(raised.value, lumpda.UnsupportedError)
    assert not name.exists()


@pytest.mark.parametrize("dpi", [(250, 250), (300, 200)])
def test_unrepresentable_resolutions_are_refused_and_nothing_is_left(tmp_path, dpi):
    name = tmp_path / "page.pda"
    with pytest.raises(OSError) as raised:
        white_is_true(INK).save(name, dpi=dpi)
    assert_refused_as_pillows_writers_refuse(raised.value, lumpda.UnrepresentableError)
    assert not name.exists()

    white_is_true(INK).save(name, dpi=dpi, lossy=True)
    assert lumpda.open(name).dpi == (240.0 if dpi[0] == 250 else 300.0)


def test_an_image_without_dpi_is_refused_with_what_to_do(tmp_path):
    with pytest.raises(OSError, match="dpi=300") as raised:
        white_is_true(INK).save(tmp_path / "page.pda")
    assert_refused_as_pillows_writers_refuse(raised.value, lumpda.UnrepresentableError)


def assert_refused_as_pillows_writers_refuse(error, cause):
    """An OSError as Pillow's writers raise, not a ValueError, with lumpda's error behind it."""
    assert not isinstance(error, ValueError)
    assert isinstance(error.__cause__, cause) and str(error.__cause__) in str(error)


def test_registered_by_extension_mime_type_and_the_first_bytes(tmp_path):
    assert Image.registered_extensions()[".pda"] == "PDA"
    assert Image.MIME["PDA"] == "image/x-pda"
    # A PDA page under another name is known by its bytes.
    disguised = tmp_path / "scan.bin"
    white_is_true(INK).save(disguised, format="PDA", dpi=(300, 300))
    with Image.open(disguised) as image:
        assert image.format == "PDA"


@pytest.mark.parametrize("text", [
    b"12345 is a number\n",          # digits that lead into no record
    b"1,2,3\n4,5,6\n",                # a CSV: a first record to the eye, none to the format
    b"2000000000001200016000040",      # a page header record cut short: no page to speak of
], ids=["number", "csv", "cut-header"])
def test_files_that_are_no_pda_page_are_not_this_format_to_pillow(tmp_path, text):
    (tmp_path / "file.txt").write_bytes(text)
    with pytest.raises(UnidentifiedImageError):
        Image.open(tmp_path / "file.txt")


class CountingFile(io.FileIO):
    """A file that counts the bytes read from it."""

    bytes_read = 0

    def read(self, size=-1):
        data = super().read(size)
        self.bytes_read += len(data)
        return data

    def readinto(self, buffer):
        count = super().readinto(buffer)
        self.bytes_read += count or 0
        return count


def test_image_open_reads_the_header_only_and_load_the_rest(tmp_path):
    name = tmp_path / "page.pda"
    ink = test_pattern(1700, 1200)
    lumpda.write(name, ink, dpi=200, compression="none")
    with CountingFile(name) as file, Image.open(file) as image:
        assert (image.size, image.mode) == ((1700, 1200), "1")
        assert file.bytes_read <= 512, f"{file.bytes_read} of {name.stat().st_size} bytes read by Image.open"
        image.load()
        assert file.bytes_read >= name.stat().st_size
        numpy.testing.assert_array_equal(~numpy.asarray(image), ink)


def whole_and_cut(tmp_path):
    """Uncompressed rows in chunks of 2048 bytes: the first half of the file holds those of the first rows."""
    ink = test_pattern(600, 400)
    whole = tmp_path / "whole.pda"
    lumpda.write(whole, ink, dpi=300, compression="none")
    cut = tmp_path / "cut.pda"
    cut.write_bytes(whole.read_bytes()[:whole.stat().st_size // 2])
    return cut, ink


def half_the_data(tmp_path):
    """A whole document around half of a page's Group 4 data."""
    lumpda.write(tmp_path / "whole.pda", INK, dpi=300)
    data = lumpda.open(tmp_path / "whole.pda").data
    damaged = tmp_path / "damaged.pda"
    damaged.write_bytes(pda_document(data[:len(data) // 2], 157, 111))
    return damaged, INK


@pytest.mark.parametrize("make, cause, words", [
    (whole_and_cut, lumpda.FormatError, "image file is truncated: "),
    (half_the_data, lumpda.DamagedError, "broken data stream when reading image file: "),
], ids=["truncated-file", "damaged-data"])
def test_a_truncated_page_opens_and_fails_at_load_unless_truncated_images_are_allowed(tmp_path, monkeypatch, make,
                                                                                     cause, words):
    name, ink = make(tmp_path)
    with Image.open(name) as image:
        assert image.size == ink.shape[::-1]
        with pytest.raises(OSError) as raised:
            image.load()
    assert raised.value.args[0].startswith(words) and str(name) in str(raised.value)
    assert isinstance(raised.value.__cause__, cause)

    monkeypatch.setattr(ImageFile, "LOAD_TRUNCATED_IMAGES", True)
    with Image.open(name) as image:
        image.load()
        pixels = ~numpy.asarray(image)
    numpy.testing.assert_array_equal(pixels[:20], ink[:20])
    assert not pixels[-1].any()


def test_with_truncated_images_allowed_a_page_of_which_nothing_decodes_loads_as_paper(tmp_path, monkeypatch):
    name = tmp_path / "nothing.pda"
    name.write_bytes(pda_document(b"\x00" * 40, 157, 111))
    with Image.open(name) as image, pytest.raises(OSError):
        image.load()
    monkeypatch.setattr(ImageFile, "LOAD_TRUNCATED_IMAGES", True)
    with Image.open(name) as image:
        image.load()
        assert not (~numpy.asarray(image)).any()
