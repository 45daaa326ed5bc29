"""lumpda.write: pages from arrays, images, bytes and pages, and the values
the format cannot hold."""
import io
import os
import re
import subprocess

import numpy
import pytest
from PIL import Image

import lumpda
from support import pdatool, test_pattern

INK = test_pattern(203, 97)


def image_of(ink, dpi=None):
    image = Image.fromarray(~ink)  # Pillow's "1": True is white
    if dpi:
        image.info["dpi"] = dpi
    return image


@pytest.mark.parametrize("compression", ["g4", "none"])
@pytest.mark.parametrize("source", ["array", "image", "transposed view"])
def test_pixels_written_read_back_the_same(tmp_path, source, compression):
    ink = INK.T.copy().T if source == "transposed view" else INK
    given = image_of(ink) if source == "image" else ink
    name = tmp_path / "page.pda"

    lumpda.write(name, given, dpi=300, compression=compression, position=(12, 34))

    page = lumpda.open(name)
    assert (page.compression, page.size, page.dpi, page.position, page.fill_order) == (
        compression, (203, 97), 300.0, (12, 34), 1)
    numpy.testing.assert_array_equal(page.to_numpy(), INK)


def test_every_divisor_is_stored_and_read_back_exactly_through_pdf_and_tiff(tmp_path):
    """1200 / d dpi for every d from 1 to 99, also those that whole dots per
    inch cannot name (39 is given to the driver as 30 dpi, which alone stores
    40): written, read, and the page size of to-pdf and the resolution of
    to-tiff, page by page."""
    pages = []
    for divisor in range(1, 100):
        name = tmp_path / f"d{divisor:02}.pda"
        lumpda.write(name, INK[:8, :16], dpi=1200 / divisor)
        pages.append(str(name))
        assert lumpda.open(name).dpi == 1200 / divisor, divisor
    pdatool("to-pdf", *pages, "-o", tmp_path / "all.pdf")
    pdatool("to-tiff", *pages, "-o", tmp_path / "all.tif")

    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "99", tmp_path / "all.pdf"], capture_output=True, text=True,
                          check=True).stdout
    sizes = re.findall(r"Page +\d+ size: +([\d.]+) x ([\d.]+) pts", info)
    # 16 by 8 pixels at 1200 / d dpi measure 16 * 0.06 d by 8 * 0.06 d points.
    assert [(float(w), float(h)) for w, h in sizes] == [
        pytest.approx((0.96 * d, 0.48 * d)) for d in range(1, 100)]
    tags = subprocess.run(["tiffinfo", tmp_path / "all.tif"], capture_output=True, text=True, check=True).stdout
    resolutions = re.findall(r"Resolution: ([\d.]+), ([\d.]+) pixels/inch", tags)
    assert [(float(x), float(y)) for x, y in resolutions] == [
        pytest.approx((1200 / d, 1200 / d), abs=5e-4) for d in range(1, 100)]  # tiffinfo shows 3 decimals


@pytest.mark.parametrize("dpi, nearest", [(250, 240.0), (72, 1200 / 17), ((300, 200), 300.0)])
def test_unrepresentable_resolutions_are_refused_unless_lossy(tmp_path, dpi, nearest):
    name = tmp_path / "page.pda"
    with pytest.raises(lumpda.UnrepresentableError) as refused:
        lumpda.write(name, INK, dpi=dpi)
    assert isinstance(refused.value, ValueError)
    assert str(name) in str(refused.value) and "lossy=True" in str(refused.value)
    assert refused.value.status_name == "ERR_INVALID_PARAMETER"
    assert not name.exists()

    lumpda.write(name, INK, dpi=dpi, lossy=True)
    assert lumpda.open(name).dpi == pytest.approx(nearest)


def test_a_page_too_wide_for_its_resolution_is_refused(tmp_path):
    # 99999 units of 1/1200 inch at 300 dpi hold 24999 pixels.
    name = tmp_path / "wide.pda"
    with pytest.raises(lumpda.UnrepresentableError):
        lumpda.write(name, b"\x00", size=(25000, 1), dpi=300)
    assert not name.exists()


def test_compressed_bytes_are_stored_exactly_as_given(tmp_path):
    original = lumpda.open(_written(tmp_path / "g4.pda", INK))
    name = tmp_path / "copy.pda"

    lumpda.write(name, original.data, size=original.size, dpi=original.dpi, compression="g4", fill_order=2,
                 position=(1, 2))

    copy = lumpda.open(name)
    assert copy.data == original.data
    assert (copy.fill_order, copy.position) == (2, (1, 2))


def test_a_page_written_in_another_compression_keeps_its_pixels(tmp_path):
    page = lumpda.open(_written(tmp_path / "g4.pda", INK))
    lumpda.write(tmp_path / "none.pda", page, compression="none")
    again = lumpda.open(tmp_path / "none.pda")
    assert (again.compression, again.dpi) == ("none", page.dpi)
    numpy.testing.assert_array_equal(again.to_numpy(), INK)


def test_an_existing_document_is_replaced_only_when_asked(tmp_path):
    name = tmp_path / "page.pda"
    name.write_bytes(b"precious")

    with pytest.raises(lumpda.ExistsError) as refused:
        lumpda.write(name, INK, dpi=300)
    assert isinstance(refused.value, FileExistsError)
    assert name.read_bytes() == b"precious"

    lumpda.write(name, INK, dpi=300, overwrite=True)
    numpy.testing.assert_array_equal(lumpda.open(name).to_numpy(), INK)


@pytest.fixture
def fuse_mount(tmp_path):
    """A FUSE mount (bindfs) of a folder: no unnamed files, no rename that refuses to replace."""
    if os.geteuid() != 0 or not os.access("/dev/fuse", os.R_OK | os.W_OK) or not os.access("/usr/bin/bindfs", os.X_OK):
        pytest.skip("needs root, /dev/fuse and bindfs for a FUSE mount")
    (tmp_path / "real").mkdir()
    (tmp_path / "mounted").mkdir()
    subprocess.run(["/usr/bin/bindfs", tmp_path / "real", tmp_path / "mounted"], check=True)
    yield tmp_path / "mounted"
    subprocess.run(["umount", "-l", tmp_path / "mounted"], check=False)


def test_a_document_is_written_and_replaced_on_a_fuse_mount(fuse_mount):
    name = fuse_mount / "page.pda"
    lumpda.write(name, INK, dpi=300)
    lumpda.write(name, INK, dpi=200, overwrite=True)
    assert lumpda.open(name).dpi == 200
    assert sorted(os.listdir(fuse_mount)) == ["page.pda"]


def test_a_document_written_to_a_file_object_opens_again():
    file = io.BytesIO()
    lumpda.write(file, INK, dpi=200)
    file.seek(0)
    numpy.testing.assert_array_equal(lumpda.open(file).to_numpy(), INK)


def test_a_file_object_is_written_at_its_position(tmp_path):
    document = io.BytesIO()
    lumpda.write(document, INK, dpi=200)
    for mode in ("wb", "ab", "w+b"):
        name = tmp_path / f"out-{mode}.bin"
        name.write_bytes(b"kept")
        with open(name, mode) as file:
            file.write(b"head")  # still in the object's buffer
            lumpda.write(file, INK, dpi=200)
            assert file.tell() == len(name.read_bytes())
            file.write(b"tail")
        expected = (b"kept" if mode == "ab" else b"") + b"head" + document.getvalue() + b"tail"
        assert name.read_bytes() == expected, mode
    read, write = os.pipe()
    with open(read, "rb") as reader, open(write, "wb") as writer:
        lumpda.write(writer, INK, dpi=200)
        writer.close()
        assert reader.read() == document.getvalue()


def test_dash_is_a_file_of_that_name_not_standard_output(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    lumpda.write("-", INK, dpi=200)
    numpy.testing.assert_array_equal(lumpda.open(tmp_path / "-").to_numpy(), INK)


@pytest.mark.parametrize("source, error, words", [
    (INK.astype(numpy.uint8), TypeError, "array < 128"),
    (numpy.zeros((2, 3, 4), dtype=bool), ValueError, "2-D"),
    ("page.png", TypeError, "bool array"),
])
def test_what_is_no_page_is_refused_with_what_to_do(tmp_path, source, error, words):
    with pytest.raises(error, match=words):
        lumpda.write(tmp_path / "page.pda", source, dpi=300)
    assert not os.listdir(tmp_path)


@pytest.mark.parametrize("options, words", [
    ({"compression": "g3"}, 'cannot code pixels as "g3"'),
    ({"compression": "jpeg"}, 'holds "g4", "g3" or "none"'),
])
def test_compressions_that_pixels_cannot_take(tmp_path, options, words):
    with pytest.raises(lumpda.UnsupportedError, match=words):
        lumpda.write(tmp_path / "page.pda", INK, dpi=300, **options)


def _written(name, ink):
    lumpda.write(name, ink, dpi=200)
    return name


def test_verify_refuses_bytes_that_do_not_decode_whole(tmp_path):
    """Group 4 bytes stored as "g3" go in as they are; verify=True decodes
    them first and refuses them, writing nothing, and takes a good page."""
    g4 = lumpda.open(_written(tmp_path / "g4.pda", INK))
    mislabelled = tmp_path / "g3.pda"
    lumpda.write(mislabelled, g4.data, size=g4.size, dpi=300, compression="g3")
    assert lumpda.open(mislabelled).data == g4.data

    refused = tmp_path / "verified.pda"
    with pytest.raises(lumpda.DamagedError) as damaged:
        lumpda.write(refused, g4.data, size=g4.size, dpi=300, compression="g3", verify=True)
    assert str(damaged.value).startswith(f"{refused}: cannot store the page as it is (the image data is damaged (")
    assert damaged.value.status_name == "ERR_BAD_FORMAT"
    assert not refused.exists()
    with pytest.raises(lumpda.DamagedError, match="goes on past the last row"):
        lumpda.write(refused, g4.data, size=(g4.size[0], 40), dpi=300, compression="g4", verify=True)

    lumpda.write(refused, g4.data, size=g4.size, dpi=300, compression="g4", verify=True)
    assert lumpda.open(refused).data == g4.data
