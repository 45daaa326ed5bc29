"""The "PDA" format in Pillow, registered by importing lumpda."""
import io

import numpy
import pytest
from PIL import Image, ImageFile, UnidentifiedImageError

import lumpda
from support import pda_document, test_pattern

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
    with pytest.raises(lumpda.UnsupportedError, match=r'mode "%s".*convert' % mode):
        white_is_true(INK).convert(mode).save(name, dpi=(300, 300))
    assert not name.exists()


@pytest.mark.parametrize("dpi", [(250, 250), (300, 200)])
def test_unrepresentable_resolutions_are_refused_and_nothing_is_left(tmp_path, dpi):
    name = tmp_path / "page.pda"
    with pytest.raises(lumpda.UnrepresentableError):
        white_is_true(INK).save(name, dpi=dpi)
    assert not name.exists()

    white_is_true(INK).save(name, dpi=dpi, lossy=True)
    assert lumpda.open(name).dpi == (240.0 if dpi[0] == 250 else 300.0)


def test_an_image_without_dpi_is_refused_with_what_to_do(tmp_path):
    with pytest.raises(lumpda.UnrepresentableError, match="dpi=300"):
        white_is_true(INK).save(tmp_path / "page.pda")


def test_registered_by_extension_and_by_the_first_bytes(tmp_path):
    assert Image.registered_extensions()[".pda"] == "PDA"
    # A PDA page under another name is known by its bytes.
    disguised = tmp_path / "scan.bin"
    white_is_true(INK).save(disguised, format="PDA", dpi=(300, 300))
    with Image.open(disguised) as image:
        assert image.format == "PDA"
    # Digits that lead into no record are no PDA page.
    (tmp_path / "numbers.txt").write_bytes(b"12345 is a number\n")
    with pytest.raises(UnidentifiedImageError):
        Image.open(tmp_path / "numbers.txt")


def test_a_damaged_page_raises_on_load_unless_truncated_images_are_allowed(tmp_path, monkeypatch):
    whole = tmp_path / "whole.pda"
    lumpda.write(whole, INK, dpi=300)
    data = lumpda.open(whole).data
    cut = tmp_path / "cut.pda"
    cut.write_bytes(pda_document(data[:len(data) // 2], 157, 111))

    with Image.open(cut) as image:
        with pytest.raises(lumpda.DamagedError, match="cut.pda"):
            image.load()

    monkeypatch.setattr(ImageFile, "LOAD_TRUNCATED_IMAGES", True)
    with Image.open(cut) as image:
        image.load()
        pixels = ~numpy.asarray(image)
    numpy.testing.assert_array_equal(pixels[:5], INK[:5])
    assert not pixels[-1].any()
