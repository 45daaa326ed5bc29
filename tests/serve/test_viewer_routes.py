"""pdatool serve's routes beside IIIF: a folder's pages downloaded as one
PDF or TIFF made as they are sent, each page's attributes, search in the
words that `pdatool ocr --format json` wrote, and the viewer's own files."""
import io
import json
import os
import shutil
import socket
import subprocess

import pytest
from PIL import Image

from serving import PDATOOL, Server, page_image, pages_of_sizes, write_archive, write_page

LETTER_PAGES = {"page1.pda": (64, 40), "page2.pda": (123, 77), "page10.pda": (96, 50)}


def words_block(text, box):
    return {"box": box, "lines": [{"box": box, "words": [{"text": text, "box": box, "confidence": 90}]}]}


def words_page(source, width, length, blocks):
    return {"source": source, "width": width, "length": length, "dpi": 300, "blocks": blocks}


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    """letter/ (three pages, named to sort naturally, and a file named as a
    page that is none), empty/, a page at the top, and the words of letter/
    and of the top as `ocr -r archive -O text --format json` writes them."""
    tmp = str(tmp_path_factory.mktemp("viewer"))
    root = os.path.join(tmp, "archive")
    images = pages_of_sizes("letter", LETTER_PAGES)
    images["loose.pda"] = page_image(30, 20, 7)
    write_archive(images, root, tmp)
    with open(os.path.join(root, "letter", "broken.pda"), "wb") as broken:
        broken.write(b"no page at all")
    os.makedirs(os.path.join(root, "empty"))

    text = os.path.join(tmp, "text")
    os.makedirs(os.path.join(text, "archive"))
    letter = {"title": "letter", "pages": [
        words_page("archive/letter/page1.pda", 64, 40, [words_block("Harbour", [1, 2, 30, 12])]),
        # read at half the page's size: the boxes double
        words_page("archive/letter/page2.pda", 61.5, 38.5, [words_block("Zanzibar,", [10, 5, 40, 15]),
                                                            words_block("harbour", [2, 20, 30, 30])]),
        words_page("archive/letter/gone.pda", 64, 40, [words_block("Zanzibar", [0, 0, 9, 9])]),
    ]}
    with open(os.path.join(text, "archive", "letter.json"), "w") as file:
        json.dump(letter, file)
    with open(os.path.join(text, "archive.json"), "w") as file:
        json.dump({"title": "archive", "pages": [words_page("archive/loose.pda", 30, 20,
                                                            [words_block("zanzibari", [0, 0, 10, 10])])]}, file)
    return root, text, images


@pytest.fixture(scope="module")
def server(archive):
    running = Server(archive[0], "--text", archive[1])
    yield running
    running.stop()


def frames(tiff_bytes):
    with Image.open(io.BytesIO(tiff_bytes)) as tiff:
        found = []
        for index in range(tiff.n_frames):
            tiff.seek(index)
            found.append(tiff.convert("1").copy())
        return found


def test_the_pdf_download_holds_the_folders_pages_in_natural_order(server, tmp_path):
    status, headers, body = server.raw("/download/pdf/letter")
    assert status == 200 and headers["Content-Type"] == "application/pdf"
    assert headers["Transfer-Encoding"] == "chunked" and 'filename="letter.pdf"' in headers["Content-Disposition"]
    pdf = tmp_path / "letter.pdf"
    pdf.write_bytes(body)
    subprocess.run(["qpdf", "--check", str(pdf)], check=True, capture_output=True)
    listing = subprocess.run(["pdfimages", "-list", str(pdf)], check=True, capture_output=True, text=True).stdout
    sizes = [tuple(int(v) for v in line.split()[3:5]) for line in listing.splitlines()[2:]]
    assert sizes == list(LETTER_PAGES.values())


def test_the_tiff_download_is_the_folders_pages_pixel_for_pixel(server, archive):
    status, headers, body = server.raw("/download/tiff/letter")
    assert status == 200 and headers["Content-Type"] == "image/tiff"
    assert int(headers["Content-Length"]) == len(body) and 'filename="letter.tif"' in headers["Content-Disposition"]
    expected = [archive[2]["letter/" + name] for name in LETTER_PAGES]
    assert [frame.tobytes() for frame in frames(body)] == [image.tobytes() for image in expected]


def test_the_top_folders_download_holds_its_own_pages_only(server, archive):
    assert [frame.size for frame in frames(server.get("/download/tiff"))] == [(30, 20)]


@pytest.mark.parametrize("path", [
    "/download/pdf/nothing",            # no such folder
    "/download/pdf/empty",              # no pages
    "/download/zip/letter",             # no such format
    "/download/pdf/letter/page1.pda",   # a page is no folder
    "/download/tiff/%2e%2e",
    "/download/pdf/letter/..",
])
def test_downloads_of_nothing_are_refused(server, path):
    status, _, body = server.raw(path)
    assert status == 404 and b"\n" in body and len(body) < 100


@pytest.mark.parametrize("format", ["pdf", "tiff"])
def test_a_client_that_leaves_during_a_download_leaves_the_server_serving(tmp_path, format):
    # Pages of noise, a few MiB in all: more than the sockets hold, so the
    # server is still writing when the client goes.
    write_page(page_image(1200, 1200, 5), str(tmp_path / "archive" / "big" / "page1.pda"), str(tmp_path))
    for n in range(2, 41):
        shutil.copy(tmp_path / "archive" / "big" / "page1.pda", tmp_path / "archive" / "big" / f"page{n}.pda")
    running = Server(str(tmp_path / "archive"))
    try:
        with socket.create_connection((running.host, running.port), timeout=10) as client:
            client.sendall(f"GET /download/{format}/big HTTP/1.1\r\nHost: x\r\n\r\n".encode())
            assert client.recv(4096).startswith(b"HTTP/1.1 200")
        assert running.raw("/download/pdf/big")[0] == 200
    finally:
        assert running.stop() == ""


def test_a_manifests_renderings_are_its_downloads(server):
    manifest = server.json("/iiif/folders/letter/manifest.json")
    formats = {}
    for rendering in manifest["rendering"]:
        status, headers, _ = server.raw(rendering["id"].removeprefix(server.base))
        assert status == 200
        formats[rendering["format"]] = headers["Content-Type"]
    assert formats == {"application/pdf": "application/pdf", "image/tiff": "image/tiff"}


def test_a_download_of_a_folder_with_any_name_is_saved_under_that_name(tmp_path):
    name = "Brief ü #1?"
    write_page(page_image(20, 10, 3), str(tmp_path / "archive" / name / "page.pda"), str(tmp_path))
    running = Server(str(tmp_path / "archive"))
    try:
        [manifest] = running.json("/iiif/collection.json")["items"]
        downloads = running.json(manifest["id"])["rendering"]
        shown = [running.raw(d["id"].removeprefix(running.base))[1]["Content-Disposition"] for d in downloads]
    finally:
        running.stop()
    assert shown == [f"attachment; filename=\"Brief _ _1_{extension}\"; filename*=UTF-8''Brief%20%C3%BC%20%231%3F{extension}"
                     for extension in (".pdf", ".tif")]


def test_a_pages_attributes(server):
    attributes = server.json("/attributes/letter%2Fpage2.pda")
    assert {key: attributes[key] for key in ("page", "width", "length", "dpi", "compressionName")} == {
        "page": "letter/page2.pda", "width": 123, "length": 77, "dpi": 300, "compressionName": "CCITT Group 4"}
    assert attributes["dataBytes"] > 0
    assert server.raw("/attributes/letter%2Fbroken.pda")[0] == 404


# Hits come in the tree's order: a folder's own pages before its subfolders'.
@pytest.mark.parametrize("query, expected", [
    ("zanzibar", [("loose.pda", ["zanzibari"]), ("letter/page2.pda", ["Zanzibar,"])]),
    ("ZANZIBAR!", [("loose.pda", ["zanzibari"]), ("letter/page2.pda", ["Zanzibar,"])]),
    ("harbour  zanzibar", [("loose.pda", ["zanzibari"]), ("letter/page1.pda", ["Harbour"]),
                           ("letter/page2.pda", ["Zanzibar,", "harbour"])]),
    ("nowhere", []),
    ("", []),
    (",,", []),
])
def test_search_finds_the_pages_whose_words_hold_the_query(server, query, expected):
    found = server.json("/search?q=" + query.replace(" ", "+").replace("!", "%21"))
    pages = [(hit["canvas"].split("/iiif/canvas/")[1].replace("%2F", "/"), [w["text"] for w in hit["words"]])
             for hit in found["hits"]]
    assert pages == expected and found["more"] is False


def test_a_hit_leads_to_its_manifest_and_canvas_with_the_boxes_on_the_page(server):
    [hit] = [h for h in server.json("/search?q=zanzibar")["hits"] if h["page"] == "page2.pda"]
    assert hit["document"] == "letter"
    canvases = [canvas["id"] for canvas in server.json(hit["manifest"])["items"]]
    assert hit["canvas"] in canvases
    assert hit["words"][0]["box"] == [20, 10, 80, 30]  # read at half size, shown on the whole page


def test_search_without_text_and_words_files_that_cannot_be_read(archive, tmp_path):
    plain = Server(archive[0])
    try:
        status, _, body = plain.raw("/search?q=zanzibar")
        assert status == 404 and b"no recognised text" in body
    finally:
        plain.stop()
    (tmp_path / "archive").mkdir()
    # Its first page would do; the second spoils the file, and none of it is taken.
    good = words_page("archive/letter/page1.pda", 64, 40, [words_block("Zanzibar", [1, 2, 30, 12])])
    (tmp_path / "archive" / "letter.json").write_text(json.dumps({"pages": [good, {"source": 5}]}))
    broken = Server(archive[0], "--text", str(tmp_path))
    try:
        assert broken.json("/search?q=zanzibar")["hits"] == []
    finally:
        errors = broken.stop()
    assert "letter.json: not a words file that can be read" in errors


def test_search_finds_a_page_whose_name_is_not_utf8(tmp_path):
    """The words file shows such a name as pdatool ocr writes it, each byte that is not UTF-8 as \\xHH."""
    root = tmp_path / "archive"
    write_page(page_image(64, 40, 1), os.path.join(os.fsencode(root), b"letter", b"p\xff.pda"), str(tmp_path))
    (tmp_path / "text" / "archive").mkdir(parents=True)
    (tmp_path / "text" / "archive" / "letter.json").write_text(json.dumps({"title": "letter", "pages": [
        words_page("archive/letter/p\\xff.pda", 64, 40, [words_block("Zanzibar", [1, 2, 30, 12])])]}))
    running = Server(str(root), "--text", str(tmp_path / "text"))
    try:
        [hit] = running.json("/search?q=zanzibar")["hits"]
        assert hit["page"] == "p\\xff.pda" and hit["canvas"].endswith("/iiif/canvas/letter%2Fp%FF.pda")
        assert hit["canvas"] in [canvas["id"] for canvas in running.json(hit["manifest"])["items"]]
    finally:
        running.stop()


@pytest.mark.parametrize("text, reason", [("missing", "No such file or directory"), ("file", "it is no folder")])
def test_words_that_are_no_folder_stop_the_server_before_it_listens(archive, tmp_path, text, reason):
    (tmp_path / "file").write_text("{}")
    ran = subprocess.run([PDATOOL, "serve", archive[0], "--port", "0", "--text", str(tmp_path / text)],
                         capture_output=True, text=True, timeout=10)
    assert ran.returncode == 1 and ran.stdout == ""
    assert ran.stderr.startswith(f"pdatool: {tmp_path / text}: cannot read the recognised words there (")
    assert reason in ran.stderr


@pytest.mark.parametrize("path, media_type", [
    ("/", "text/html; charset=utf-8"),
    ("/viewer/viewer.js", "text/javascript; charset=utf-8"),
    ("/viewer/viewer.css", "text/css; charset=utf-8"),
])
def test_the_viewers_files_with_their_types_and_a_policy_of_this_server_only(server, path, media_type):
    status, headers, body = server.raw(path)
    assert status == 200 and headers["Content-Type"] == media_type and body
    assert headers["X-Content-Type-Options"] == "nosniff"
    assert "default-src 'none'" in headers["Content-Security-Policy"]


@pytest.mark.parametrize("path", ["/viewer/", "/viewer/nothing.js", "/viewer/../viewer/viewer.js",
                                  "/viewer/%2e%2e%2fviewer.js", "/viewer/images", "/viewer/index.html/x"])
def test_the_viewer_serves_nothing_but_its_files(server, path):
    assert server.raw(path)[0] in (400, 404)


def test_a_pdatool_without_the_viewers_files_beside_it_serves_iiif_alone(archive, tmp_path):
    # A copy of pdatool in a prefix of its own, its libraries the build's.
    (tmp_path / "bin").mkdir()
    shutil.copy(PDATOOL, tmp_path / "bin" / "pdatool")
    (tmp_path / "lib").symlink_to(os.path.join(os.path.dirname(PDATOOL), "..", "lib"))
    running = Server(archive[0], program=str(tmp_path / "bin" / "pdatool"))
    try:
        status, headers, _ = running.raw("/")
        assert status == 303 and headers["Location"] == "/iiif/collection.json"
        assert running.raw("/viewer/viewer.js")[0] == 404
    finally:
        errors = running.stop()
    assert errors == (f"pdatool: warning: the viewer's files are not in {tmp_path}/share/lumpda/viewer: "
                      "the archive is served through IIIF only (install pdatool again)\n")
