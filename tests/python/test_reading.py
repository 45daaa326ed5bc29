"""lumpda.open and Page: the attributes and pixels of pages that pdatool made
from real TIFFs, against libtiff's own decode of those TIFFs."""
import io
import os
import pathlib

import numpy
import pytest

import lumpda
from support import TIFF_KINDS, http_server, libtiff_pixels, make_tiff, pdatool, test_pattern

# What pdatool stores for each kind of TIFF: its strip as it is, or coded again as Group 4.
STORED_AS = {
    "g4": ("g4", 1),
    "g4-lsb-first": ("g4", 2),
    "g3-1d": ("g3", 1),
    "none": ("none", 1),
    "lzw": ("g4", 1),
    "packbits": ("g4", 1),
}


@pytest.mark.parametrize("kind", sorted(TIFF_KINDS))
def test_page_from_a_real_tiff_has_its_attributes_and_libtiffs_pixels(tmp_path, kind):
    ink = test_pattern(213, 157, seed=len(kind))  # a width that is no multiple of 8
    tiff = make_tiff(str(tmp_path), kind, ink, dpi=200)
    pda = str(tmp_path / "page.pda")
    pdatool("from-tiff", tiff, "-o", pda)

    page = lumpda.open(pda)

    assert (page.compression, page.fill_order) == STORED_AS[kind]
    assert page.size == (213, 157)
    assert page.dpi == 200.0
    assert page.position == (0, 0)
    reference = libtiff_pixels(tiff, str(tmp_path))
    numpy.testing.assert_array_equal(reference, ink)  # the fixture itself is what it claims
    pixels = page.to_numpy()
    assert pixels.dtype == bool and pixels.shape == (157, 213)
    numpy.testing.assert_array_equal(pixels, reference)
    image = page.to_image()
    assert image.mode == "1" and image.size == (213, 157) and image.info["dpi"] == (200.0, 200.0)
    numpy.testing.assert_array_equal(~numpy.asarray(image), reference)


def test_resolution_is_the_exact_1200_over_d(tmp_path):
    ink = test_pattern(64, 40)
    tiff = make_tiff(str(tmp_path), "g4", ink, dpi=1200 / 7)
    pda = str(tmp_path / "page.pda")
    pdatool("from-tiff", tiff, "-o", pda)

    assert lumpda.open(pda).dpi == 1200 / 7


def test_data_is_the_stored_bytes(tmp_path, page_file):
    pda, _ink = page_file
    page = lumpda.open(pda)
    copy = str(tmp_path / "copy.pda")

    lumpda.write(copy, page)

    assert lumpda.open(copy).data == page.data
    assert isinstance(page.data, bytes) and len(page.data) > 0


def test_every_kind_of_name_opens_the_same_page(tmp_path, page_file):
    pda, ink = page_file
    with open(pda, "rb") as file:
        document = file.read()
    lumpda.write("mem://reading-test/page.pda", lumpda.open(pda), overwrite=True)
    names = [pda, pathlib.Path(pda), os.fsencode(pda), "file://" + pda, "mem://reading-test/page.pda",
             io.BytesIO(document)]

    for name in names:
        numpy.testing.assert_array_equal(lumpda.open(name).to_numpy(), ink, err_msg=repr(name))


def test_a_fresh_copy_of_a_url_is_asked_for_again_under_lumnet_refresh(tmp_path, monkeypatch):
    page = str(tmp_path / "page.pda")
    lumpda.write(page, test_pattern(90, 60), dpi=200)
    with http_server(tmp_path, {"Cache-Control": "max-age=3600"}) as base:
        url = f"{base}/page.pda"
        assert lumpda.open(url).size == (90, 60)
        lumpda.write(page, test_pattern(120, 60), dpi=200, overwrite=True)
        assert lumpda.open(url).size == (90, 60)  # fresh for an hour
        monkeypatch.setenv("LUMNET_REFRESH", "1")
        assert lumpda.open(url).size == (120, 60)


def test_dash_is_a_file_of_that_name_not_standard_input(tmp_path, page_file, monkeypatch):
    pda, ink = page_file
    os.replace(pda, tmp_path / "-")
    monkeypatch.chdir(tmp_path)
    with open(os.devnull, "rb") as empty:  # what standard input holds is no document
        saved = os.dup(0)
        os.dup2(empty.fileno(), 0)
        try:
            page = lumpda.open("-")
        finally:
            os.dup2(saved, 0)
            os.close(saved)
    numpy.testing.assert_array_equal(page.to_numpy(), ink)


def test_a_file_object_is_read_from_its_position_which_stays(tmp_path, page_file):
    pda, ink = page_file
    with open(pda, "rb") as file:
        document = file.read()
    (tmp_path / "inside.bin").write_bytes(b"other bytes first" + document)
    with open(tmp_path / "inside.bin", "rb") as file:
        file.read(17)  # the object reads ahead of its position
        for _ in range(2):  # readers of one file do not disturb each other
            numpy.testing.assert_array_equal(lumpda.open(file).to_numpy(), ink)
            assert file.tell() == 17
    read, write = os.pipe()  # a pipe cannot seek: it is read to its end
    with open(read, "rb") as reader, open(write, "wb") as writer:
        writer.write(document)
        writer.close()
        numpy.testing.assert_array_equal(lumpda.open(reader).to_numpy(), ink)


def test_a_url_served_by_this_process_opens(tmp_path, page_file):
    # The server is a thread of this process: it can answer only because the
    # GIL is released while the library reads the URL.
    pda, ink = page_file
    with http_server(os.path.dirname(pda)) as base:
        page = lumpda.open(f"{base}/page.pda")
    assert page.name == f"{base}/page.pda"
    numpy.testing.assert_array_equal(page.to_numpy(), ink)
