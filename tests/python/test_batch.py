"""The batch on a local Dask cluster of 2 worker processes: the tree's layout
for each target, failures and their report, skipping and --force."""
import json
import os
import stat
import subprocess

import numpy
import pytest
from distributed import Client, LocalCluster
from PIL import Image

import lumpda
from lumpda.batch import convert_tree
from support import (PDATOOL, batch, batch_command, files_below, make_tiff, pdf_pages, run, test_pattern, tiff_pages,
                     write_pages)

# Pages of an archive: nested folders, names with spaces and beyond ASCII,
# numbers that sort wrongly as text, a file of another kind, an empty folder.
ARCHIVE = ["box 1/letter/page10.pda", "box 1/letter/page2.pda", "box 1/letter/page1.pda",
           "box 1/Prüfung/scan.pda", "box 1/letter/appendix/page1.pda", "loose.pda"]


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      dashboard_address=None) as cluster, Client(cluster) as client:
        yield client


@pytest.fixture
def archive(tmp_path):
    source = tmp_path / "archive"
    inks = write_pages(source, ARCHIVE)
    (source / "box 1" / "letter" / "notes.txt").write_text("not a page")
    (source / "empty").mkdir()
    return source, inks


@pytest.mark.parametrize("target", ["tiff", "pdf"])
def test_each_folder_of_pages_becomes_one_document_in_natural_order(client, archive, tmp_path, target):
    source, inks = archive
    destination = tmp_path / "out"

    summary = convert_tree(client, source, destination, target)

    # Mirrored from the source folder's own name on.
    ending = ".tif" if target == "tiff" else ".pdf"
    documents = {"archive": ["loose.pda"],
                 "archive/box 1/letter": ["box 1/letter/page1.pda", "box 1/letter/page2.pda", "box 1/letter/page10.pda"],
                 "archive/box 1/letter/appendix": ["box 1/letter/appendix/page1.pda"],
                 "archive/box 1/Prüfung": ["box 1/Prüfung/scan.pda"]}
    assert files_below(destination) == sorted(name + ending for name in documents)
    assert (summary.converted, summary.skipped, summary.failed, summary.pages) == (4, 0, 0, 6)
    for name, pages in documents.items():
        path = str(destination / (name + ending))
        sizes = [inks[page].shape[::-1] for page in pages]
        found = tiff_pages(path) if target == "tiff" else pdf_pages(path, 200, sizes, str(tmp_path))
        assert len(found) == len(pages), name
        for ink, page in zip(found, pages):
            numpy.testing.assert_array_equal(ink, inks[page], err_msg=f"{name}: {page}")


@pytest.mark.parametrize("target, output", [("pdf", "loose.pdf"), ("tiff", "loose.tif"), ("png", "loose.png")])
def test_a_single_file_maps_to_a_single_output(client, archive, tmp_path, target, output):
    source, _inks = archive
    summary = convert_tree(client, source / "loose.pda", tmp_path / "out", target)
    assert summary.converted == 1 and files_below(tmp_path / "out") == [output]


def test_pages_become_pngs_file_for_file(client, archive, tmp_path):
    source, inks = archive
    destination = tmp_path / "out"

    summary = convert_tree(client, source, destination, "png")

    assert files_below(destination) == sorted("archive/" + name[:-len(".pda")] + ".png" for name in ARCHIVE)
    assert summary.converted == len(ARCHIVE)
    with Image.open(destination / "archive/box 1/letter/page10.png") as image:
        assert image.info["dpi"] == pytest.approx((200, 200), abs=0.01)
        numpy.testing.assert_array_equal(~numpy.asarray(image.convert("1")), inks["box 1/letter/page10.pda"])


def test_tiffs_become_pda_pages_one_for_each_tiff_page(client, tmp_path):
    source = tmp_path / "scans"
    (source / "b").mkdir(parents=True)
    one = test_pattern(100, 70, seed=1)
    make_tiff(str(source), "g4", one)
    two = [test_pattern(80, 50, seed=2), test_pattern(80, 50, seed=3)]
    first, second = (make_tiff(str(tmp_path), kind, ink) for kind, ink in zip(["g4", "none"], two))
    run("tiffcp", first, second, str(source / "b" / "two.tif"))
    destination = tmp_path / "out"

    convert_tree(client, source, destination, "pda")

    assert files_below(destination) == ["scans/b/two-1.pda", "scans/b/two-2.pda", "scans/g4-plain.pda", "scans/g4.pda"]
    numpy.testing.assert_array_equal(lumpda.open(destination / "scans/g4.pda").to_numpy(), one)
    for number, ink in enumerate(two, start=1):
        numpy.testing.assert_array_equal(lumpda.open(destination / f"scans/b/two-{number}.pda").to_numpy(), ink)


def test_a_tiff_page_whose_output_another_tiff_makes_is_a_failure_naming_both(client, tmp_path):
    source = tmp_path / "scans"
    source.mkdir()
    page = make_tiff(str(tmp_path), "g4", test_pattern(80, 50, seed=2))
    run("tiffcp", page, page, str(source / "a.tif"))
    run("cp", page, str(source / "a-1.tif"))
    destination = tmp_path / "out"

    summary = convert_tree(client, source, destination, "pda")

    assert (summary.converted, summary.skipped, summary.failed) == (0, 0, 1)
    [failure] = summary.failures
    assert failure["file"] == str(destination / "scans" / "a-1.pda")
    assert failure["message"] == (f"would be made from both {source / 'a-1.tif'} and {source / 'a.tif'}, "
                                  "so none of them is converted")
    assert files_below(destination) == []


def test_outputs_there_are_skipped_unless_forced(client, archive, tmp_path):
    source, _inks = archive
    destination = tmp_path / "out"
    convert_tree(client, source, destination, "tiff")
    os.unlink(destination / "archive.tif")
    letter = destination / "archive" / "box 1" / "letter.tif"
    before = os.stat(letter).st_mtime_ns

    again = convert_tree(client, source, destination, "tiff")
    assert (again.converted, again.skipped) == (1, 3)
    assert os.stat(letter).st_mtime_ns == before

    forced = convert_tree(client, source, destination, "tiff", force=True)
    assert (forced.converted, forced.skipped) == (4, 0)


def damage(page):
    """Cuts a page short inside its first record."""
    page.write_bytes(b"2" + page.read_bytes()[1:30])


def test_a_damaged_page_fails_its_document_alone_and_is_reported(client, archive, tmp_path):
    source, _inks = archive
    damaged = source / "box 1" / "letter" / "page2.pda"
    damage(damaged)
    destination = tmp_path / "out"
    report = tmp_path / "report.json"

    done = batch(source, destination, "--to", "pdf", "--scheduler", client.scheduler.address, "--report", report)

    assert done.returncode == 1, done.stderr
    assert "3 converted, 0 skipped, 1 failed" in done.stdout
    assert f"lumpda.batch: {damaged}: the document is cut short (" in done.stderr
    assert "archive/box 1/letter.pdf" not in files_below(destination)
    written = json.loads(report.read_text())
    assert (written["converted"], written["skipped"], written["failed"]) == (3, 0, 1)
    [failure] = written["failures"]
    assert failure["output"] == str(destination / "archive" / "box 1" / "letter.pdf")
    assert failure["file"] == str(damaged) and failure["message"].startswith("the document is cut short (")


def test_a_picture_of_a_page_with_damaged_data_is_drawn_again_and_warned_of_each_run(client, archive, tmp_path):
    source, _inks = archive
    page = source / "box 1" / "letter" / "page2.pda"
    stored = lumpda.open(page)
    lumpda.write(page, stored.data[:len(stored.data) // 2], dpi=200, size=stored.size, overwrite=True)
    destination = tmp_path / "out"

    for summary in (f"{len(ARCHIVE)} converted, 0 skipped, 0 failed", f"1 converted, {len(ARCHIVE) - 1} skipped, 0 failed"):
        done = batch(source, destination, "--to", "png", "--scheduler", client.scheduler.address)
        assert done.returncode == 0, done.stderr
        assert summary in done.stdout
        assert f"lumpda.batch: {page}: warning: " in done.stderr


def reports_of_batch_and_pdatool(client, source, tmp_path):
    """The --report of the batch and of pdatool to-pdf -r over the same tree,
    each output relative to its program's destination; and their standard errors."""
    reports, errors = {}, {}
    for program in ("batch", "pdatool"):
        destination = tmp_path / program
        report = tmp_path / f"{program}.json"
        command = (batch_command(source, destination, "--to", "pdf", "--scheduler", client.scheduler.address,
                                 "--report", report) if program == "batch" else
                   [PDATOOL, "to-pdf", "-r", source, "-O", destination, "--report", report])
        errors[program] = subprocess.run(command, capture_output=True).stderr
        reports[program] = json.loads(report.read_bytes().decode("utf-8"))
        for failure in reports[program]["failures"]:
            failure["output"] = os.path.relpath(failure["output"], destination)
    return reports, errors


def test_the_report_has_pdatools_schema_for_the_same_failures(client, archive, tmp_path):
    source, _inks = archive
    damage(source / "box 1" / "letter" / "page2.pda")
    damage(source / "box 1" / "Prüfung" / "scan.pda")

    reports, _errors = reports_of_batch_and_pdatool(client, source, tmp_path)

    assert reports["batch"] == reports["pdatool"]
    assert list(reports["batch"]) == ["converted", "skipped", "failed", "failures"]
    assert [list(failure) for failure in reports["batch"]["failures"]] == [["output", "file", "message"]] * 2
    # In the order planned, whichever was done first.
    assert [failure["output"] for failure in reports["batch"]["failures"]] == ["archive/box 1/Prüfung.pdf",
                                                                              "archive/box 1/letter.pdf"]


@pytest.mark.parametrize("kind", ["device", "link", "fifo without reader"])
def test_the_report_goes_where_pdatools_would(client, archive, tmp_path, kind):
    """A report named by the user is written as pdatool writes it: a device in
    place, a link followed, a FIFO that nothing reads refused at once; none of
    them is replaced by a file."""
    source, _inks = archive
    report = tmp_path / "report.json"
    if kind == "device":
        os.mknod(report, 0o666 | stat.S_IFCHR, os.makedev(1, 3))  # a null device of the test's own
    elif kind == "link":
        (tmp_path / "target.json").write_text("{}")  # last run's report
        report.symlink_to("target.json")
    else:
        os.mkfifo(report)

    done = batch(source, tmp_path / "out", "--to", "pdf", "--scheduler", client.scheduler.address, "--report", report)

    if kind == "device":
        assert done.returncode == 0, done.stderr
        assert stat.S_ISCHR(os.lstat(report).st_mode)
    elif kind == "link":
        assert done.returncode == 0, done.stderr
        assert report.is_symlink()
        assert json.loads((tmp_path / "target.json").read_text())["converted"] == 4
    else:
        assert done.returncode == 1
        assert stat.S_ISFIFO(os.lstat(report).st_mode)
        assert "cannot write the report" in done.stderr


def test_names_are_shown_with_control_bytes_and_bytes_that_are_no_utf8_escaped(client, tmp_path):
    source = tmp_path / "archive"
    folder = os.fsdecode(b"Pr\xc3\xbcfung \xff")
    write_pages(source, [f"{folder}/p\x1b[2J.pda", f"{folder}/p2.pda"])
    damage(source / folder / "p\x1b[2J.pda")

    reports, errors = reports_of_batch_and_pdatool(client, source, tmp_path)

    shown = f"{source}/Prüfung \\xff/p\\x1b[2J.pda"
    assert f"lumpda.batch: {shown}: the document is cut short (".encode() in errors["batch"]
    assert b"\x1b" not in errors["batch"] and b"\xff" not in errors["batch"]
    [failure] = reports["batch"]["failures"]
    assert failure["file"] == shown and failure["output"] == "archive/Prüfung \\xff.pdf"
    assert reports["batch"] == reports["pdatool"]


@pytest.mark.parametrize("arguments, words", [
    (["absent", "out", "--to", "pdf"], "absent: no such file or folder"),
    (["archive", "out", "--to", "jpeg"], "invalid choice"),
    (["archive", "out", "--to", "pdf", "--workers", "0"], "not a number of workers"),
    (["archive", "out", "--to", "pdf", "--workers", "2", "--scheduler", "tcp://127.0.0.1:1"], "not allowed with"),
    (["archive", "archive/loose.pda", "--to", "pdf"], "not a folder"),
    (["archive", "out"], "--to"),
    (["archive", "out", "--to", "pdf", "--tls-cert", "archive/loose.pda"], "are for --scheduler"),
    (["archive", "out", "--to", "pdf", "--lang", "deu"], "--lang is for the recognised text: --to text, hocr, json, "
                                                         "or --to pdf --ocr"),
    (["archive", "out", "--to", "png", "--ocr"], "--ocr is for --to pdf"),
    (["archive", "out", "--to", "pdf", "--scheduler", "tls://127.0.0.1:1", "--tls-key", "absent"],
     "absent: no such file"),
    (["archive", "out", "--to", "pdf", "--scheduler", "tls://127.0.0.1:1"], "takes the cluster's certificate files"),
])
def test_bad_usage_exits_2_and_says_why(archive, tmp_path, arguments, words):
    done = batch(*arguments, cwd=tmp_path)
    assert done.returncode == 2
    assert words in done.stderr
    assert not (tmp_path / "out").exists()


def test_messages_state_facts_and_advise_no_option_the_batch_lacks(client, tmp_path):
    """A TIFF page the format cannot hold exactly: the batch says what is
    wrong and advises no option of pdatool's (it has no --lossy); pdatool
    adds its own advice."""
    source = tmp_path / "scans"
    source.mkdir()
    make_tiff(source, "g4", test_pattern(90, 60), dpi=250)
    report = tmp_path / "report.json"
    done = batch(source, tmp_path / "out", "--to", "pda", "--scheduler", client.scheduler.address, "--report", report)
    assert done.returncode == 1
    said = done.stdout + done.stderr
    assert "resolution 250 dpi is not 1200 divided by a whole number" in said
    assert "lossy" not in said
    assert "lossy" not in report.read_text()
    advised = subprocess.run([PDATOOL, "from-tiff", "-r", source, "-O", tmp_path / "pdatool"], capture_output=True,
                             text=True)
    assert "(--lossy stores the nearest value)" in advised.stderr
