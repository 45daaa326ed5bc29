"""The batch's recognised text (--to text, hocr, json, and --to pdf --ocr)
on a local Dask cluster, of a tree of pages drawn with known words: the
text of each document as pdatool writes it, resuming, and the languages."""
import json
import re

import pytest
from distributed import Client, LocalCluster

import lumpda
from lumpda.batch import convert_tree
from support import PDATOOL, batch, drawn_page, files_below, run

FIRST = ["Dear reader"]
SECOND = ["second page"]
LOOSE = ["loose words"]


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    """archive/letter/ of two pages (page10 after page2) and a page of its own beside it."""
    source = tmp_path_factory.mktemp("tree") / "archive"
    (source / "letter").mkdir(parents=True)
    drawn_page(source / "letter", FIRST, "page2.pda", (700, 200))
    drawn_page(source / "letter", SECOND, "page10.pda", (700, 200))
    drawn_page(source, LOOSE, "loose.pda", (700, 200))
    return source


@pytest.mark.parametrize("target, format, ending", [("text", "text", ".txt"), ("hocr", "hocr", ".hocr"),
                                                    ("json", "json", ".json")])
def test_each_folder_gives_one_file_of_its_pages_text_as_pdatool_ocr_writes_it(client, archive, tmp_path, target,
                                                                              format, ending):
    destination = tmp_path / "out"

    summary = convert_tree(client, archive, destination, target)

    assert (summary.converted, summary.failed, summary.pages) == (2, 0, 3)
    assert files_below(destination) == ["archive" + ending, "archive/letter" + ending]
    letter = (destination / "archive" / ("letter" + ending)).read_text()
    assert _words(target, letter) == " ".join(FIRST + SECOND).split()
    assert _words(target, (destination / ("archive" + ending)).read_text()) == " ".join(LOOSE).split()
    run(PDATOOL, "ocr", "-r", archive, "-O", tmp_path / "pdatool", "--format", format)
    assert (tmp_path / "pdatool" / "archive" / ("letter" + ending)).read_text() == letter


def _words(target, text):
    if target == "text":
        return text.split()
    if target == "hocr":
        return re.findall(r'<span class="ocrx_word"[^>]*>([^<]*)</span>', text)
    return [word["text"] for page in json.loads(text)["pages"] for block in page["blocks"]
            for line in block["lines"] for word in line["words"]]


def test_texts_made_are_skipped_and_forced_again(client, archive, tmp_path):
    destination = tmp_path / "out"
    convert_tree(client, archive / "letter", destination, "text")

    again = convert_tree(client, archive / "letter", destination, "text")
    forced = convert_tree(client, archive / "letter", destination, "text", force=True)

    assert (again.converted, again.skipped, again.pages) == (0, 1, 0)
    assert (forced.converted, forced.skipped, forced.pages) == (1, 0, 2)
    assert (destination / "letter.txt").read_text().split() == " ".join(FIRST + SECOND).split()


def test_pdfs_with_ocr_have_each_pages_words_over_its_image(client, archive, tmp_path):
    destination = tmp_path / "out"

    done = batch(archive, destination, "--to", "pdf", "--ocr", "--lang", "eng", "--scheduler",
                 client.scheduler.address)

    assert done.returncode == 0, done.stderr
    letter = destination / "archive" / "letter.pdf"
    assert run("pdftotext", letter, "-").split() == " ".join(FIRST + SECOND).split()
    # Made with text, a PDF is made again without, and the other way round.
    again = convert_tree(client, archive, destination, "pdf", ocr=True)
    without = convert_tree(client, archive, destination, "pdf")
    assert (again.skipped, without.converted) == (2, 2)
    assert run("pdftotext", letter, "-").split() == []


def test_a_language_not_installed_fails_the_batch_before_any_job(client, archive, tmp_path):
    with pytest.raises(lumpda.UnsupportedError, match="install tesseract-ocr-xyz"):
        convert_tree(client, archive, tmp_path / "out", "hocr", lang="eng+xyz")
    done = batch(archive, tmp_path / "out", "--to", "text", "--lang", "xyz", "--scheduler", client.scheduler.address)
    assert done.returncode == 1
    assert "lumpda.batch: --lang xyz: recognition language not installed: xyz (install tesseract-ocr-xyz" in done.stderr
    assert not (tmp_path / "out").exists()
