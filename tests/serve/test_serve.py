"""pdatool serve: IIIF images equal to the pages' pixels, manifests and
collections that lead everywhere by their ids, and a server that stays
inside its archive, within its memory and open to others while clients stall."""
import http.client
import json
import os
import socket
import threading
import time
import urllib.request

import pytest
from PIL import Image

from serving import Server, page_image, pages_of_sizes, write_archive, write_page

PAGE_SIZES = {"page1.pda": (64, 40), "page2.pda": (123, 77), "page10.pda": (300, 200)}
BIG = "letters/letter1/page10.pda"
BIG_ID = "letters%2Fletter1%2Fpage10.pda"


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    """letters/letter1 (three pages, named to sort naturally), letters/letter2,
    a page at the top, and links that lead out of the archive."""
    tmp = str(tmp_path_factory.mktemp("serve"))
    root = os.path.join(tmp, "archive")
    images = pages_of_sizes("letters/letter1", PAGE_SIZES)
    images["letters/letter2/only.pda"] = page_image(50, 30, 9)
    images["loose.pda"] = page_image(40, 40, 10)
    write_archive(images, root, tmp)
    write_page(page_image(20, 20, 11), os.path.join(tmp, "outside", "secret.pda"), tmp)
    with open(os.path.join(root, "notes.txt"), "w") as notes:
        notes.write("not a page\n")
    os.symlink(os.path.join(tmp, "outside", "secret.pda"), os.path.join(root, "letters", "letter1", "link.pda"))
    os.symlink(os.path.join(tmp, "outside"), os.path.join(root, "escape"))
    return root, images


@pytest.fixture(scope="module")
def server(archive):
    running = Server(archive[0], "--timeout", "1")
    yield running
    running.stop()


def bits(image):
    return image.convert("1").tobytes()


@pytest.mark.parametrize("region, box", [
    ("full", (0, 0, 300, 200)),
    ("10,20,50,40", (10, 20, 60, 60)),
    ("280,190,50,50", (280, 190, 300, 200)),  # cut at the page's edges
    ("square", (50, 0, 250, 200)),
    ("pct:10,25,50,50", (30, 50, 180, 150)),
])
def test_a_region_at_full_size_is_the_pages_own_pixels(server, archive, region, box):
    expected = archive[1][BIG].crop(box)
    for quality in ("default", "bitonal"):
        got = server.image(f"/iiif/image/{BIG_ID}/{region}/max/0/{quality}.png")
        assert got.mode == "1", "full size is one bit per pixel"
        assert got.size == expected.size
        assert bits(got) == bits(expected)


@pytest.mark.parametrize("rotation, turn", [
    ("90", [Image.Transpose.ROTATE_270]),
    ("180", [Image.Transpose.ROTATE_180]),
    ("270", [Image.Transpose.ROTATE_90]),
    ("!0", [Image.Transpose.FLIP_LEFT_RIGHT]),
    ("!90", [Image.Transpose.FLIP_LEFT_RIGHT, Image.Transpose.ROTATE_270]),
])
def test_rotation_turns_the_page_clockwise(server, archive, rotation, turn):
    expected = archive[1][BIG]
    for step in turn:
        expected = expected.transpose(step)
    got = server.image(f"/iiif/image/{BIG_ID}/full/max/{rotation}/default.png")
    assert got.size == expected.size
    assert bits(got) == bits(expected)


@pytest.mark.parametrize("size, expected", [
    ("max", (300, 200)),
    ("150,", (150, 100)),
    (",50", (75, 50)),
    ("pct:50", (150, 100)),
    ("100,100", (100, 100)),
    ("!100,100", (100, 67)),
    ("^600,", (600, 400)),
    ("^!600,600", (600, 400)),
    ("^pct:200", (600, 400)),
])
def test_sizes_scale_as_the_api_says(server, size, expected):
    got = server.image(f"/iiif/image/{BIG_ID}/full/{size}/0/default.png")
    assert got.size == expected
    assert got.mode == ("1" if expected == (300, 200) else "L"), "scaled pages are grey"


def test_a_page_shrunk_by_half_is_the_share_of_paper_in_each_two_by_two(server, archive):
    page = archive[1][BIG].convert("L").load()
    got = server.image(f"/iiif/image/{BIG_ID}/full/pct:50/0/default.png").load()
    for oy in range(100):
        for ox in range(150):
            black = sum(page[2 * ox + dx, 2 * oy + dy] == 0 for dx in (0, 1) for dy in (0, 1))
            assert got[ox, oy] == 255 - (255 * black + 2) // 4, (ox, oy)


def test_gray_quality_and_jpeg(server):
    grey = server.image(f"/iiif/image/{BIG_ID}/full/max/0/gray.png")
    assert (grey.mode, grey.size) == ("L", (300, 200))
    jpeg = server.image(f"/iiif/image/{BIG_ID}/0,0,100,100/50,/0/default.jpg")
    assert (jpeg.format, jpeg.mode, jpeg.size) == ("JPEG", "L", (50, 50))


def test_image_information(server):
    info = server.json(f"/iiif/image/{BIG_ID}/info.json")
    assert info["id"] == f"{server.base}/iiif/image/{BIG_ID}"
    assert (info["type"], info["protocol"], info["profile"]) == ("ImageService3", "http://iiif.io/api/image", "level2")
    assert (info["width"], info["height"]) == (300, 200)
    assert info["preferredFormats"] == ["png"]
    assert info["sizes"][-1] == {"width": 300, "height": 200}
    assert {"width": 150, "height": 100} in info["sizes"]
    assert info["tiles"] == [{"width": 512, "scaleFactors": [1]}]
    assert info["service"][0]["physicalScale"] == pytest.approx(1 / 300)
    for size in info["sizes"]:  # every size offered is served
        got = server.image(f"/iiif/image/{BIG_ID}/full/{size['width']},{size['height']}/0/default.png")
        assert got.size == (size["width"], size["height"])
    status, headers, _ = server.raw(f"/iiif/image/{BIG_ID}")
    assert status == 303 and headers["Location"].endswith(f"/iiif/image/{BIG_ID}/info.json")
    assert headers["Access-Control-Allow-Origin"] == "*"


def test_a_viewer_on_another_origin_may_ask_for_json_ld(server):
    # The profile's quotes make a browser ask first, as it does here.
    accept = 'application/ld+json;profile="http://iiif.io/api/image/3/context.json"'
    connection = http.client.HTTPConnection(server.host, server.port, timeout=10)
    connection.request("OPTIONS", f"/iiif/image/{BIG_ID}/info.json", headers={
        "Origin": "http://viewer.example", "Access-Control-Request-Method": "GET",
        "Access-Control-Request-Headers": "accept"})
    preflight = connection.getresponse()
    preflight.read()
    connection.close()
    assert 200 <= preflight.status < 300
    assert preflight.headers["Access-Control-Allow-Origin"] == "*"
    assert "GET" in preflight.headers["Access-Control-Allow-Methods"]
    assert preflight.headers["Access-Control-Allow-Headers"] in ("*", "Accept")
    request = urllib.request.Request(f"{server.base}/iiif/image/{BIG_ID}/info.json",
                                     headers={"Origin": "http://viewer.example", "Accept": accept})
    with urllib.request.urlopen(request, timeout=10) as answer:
        assert answer.headers["Access-Control-Allow-Origin"] == "*"
        assert answer.headers["Content-Type"] == accept
        assert json.load(answer)["type"] == "ImageService3"


def test_following_ids_reaches_every_document_and_page(server, archive):
    collections, manifests, pages = [], {}, {}

    def walk(url):
        document = server.json(url)
        assert document["id"] == url
        if document["type"] == "Manifest":
            manifests[document["label"]["none"][0]] = document
            for canvas in document["items"]:
                body = canvas["items"][0]["items"][0]["body"]
                service = body["service"][0]
                info = server.json(service["id"] + "/info.json")
                assert (info["width"], info["height"]) == (canvas["width"], canvas["height"])
                assert server.image(body["id"]).size == (canvas["width"], canvas["height"])
                pages[info["id"]] = canvas["label"]["none"][0]
            return
        assert document["type"] == "Collection"
        collections.append(document["label"]["none"][0])
        for item in document["items"]:
            walk(item["id"])

    walk(server.base + "/iiif/collection.json")
    assert collections == ["archive", "letters"]
    assert sorted(manifests) == ["archive", "letter1", "letter2"]
    letter1 = manifests["letter1"]["items"]
    assert [canvas["label"]["none"][0] for canvas in letter1] == ["page1.pda", "page2.pda", "page10.pda"]
    assert [(canvas["width"], canvas["height"]) for canvas in letter1] == list(PAGE_SIZES.values())
    assert len(pages) == len(archive[1]), "every page, and no link out of the archive"


def test_every_id_in_every_document_resolves_to_what_it_names(server):
    # Each id met anywhere, followed: a document answers with its own id and
    # type, an image decodes at the size its body gives, a download (a
    # manifest's rendering) comes in the format it names.
    seen = {}

    def ids(node):
        if isinstance(node, list):
            for item in node:
                yield from ids(item)
        elif isinstance(node, dict):
            if "id" in node and "type" in node:
                yield node
            for value in node.values():
                yield from ids(value)

    def follow(reference):
        url = reference["id"]
        if url in seen:
            return
        seen[url] = reference["type"]
        if reference.get("format") in ("application/pdf", "image/tiff"):
            status, headers, _ = server.raw(url.removeprefix(server.base))
            assert status == 200 and headers["Content-Type"] == reference["format"]
            return
        if reference["type"] == "Image":
            assert server.image(url).size == (reference["width"], reference["height"])
            return
        if reference["type"] == "ImageService3":
            url += "/info.json"
        document = server.json(url)
        assert document["id"] == reference["id"] and document["type"] == reference["type"]
        assert "@context" in document
        for inner in ids(document):
            follow(inner)

    follow({"id": server.base + "/iiif/collection.json", "type": "Collection"})
    kinds = sorted(set(seen.values()))
    assert kinds == ["Annotation", "AnnotationPage", "Canvas", "Collection", "Image", "ImageService3", "Manifest",
                     "Text"]
    assert list(seen.values()).count("Canvas") == 5


@pytest.mark.parametrize("path", [
    "/iiif/image/..%2F..%2Foutside%2Fsecret.pda/info.json",
    "/iiif/image/%2e%2e%2foutside%2fsecret.pda/info.json",
    "/iiif/image/%2E%2E%2Foutside%2Fsecret.pda/full/max/0/default.png",
    "/iiif/image/letters%2Fletter1%2Flink.pda/info.json",
    "/iiif/image/escape%2Fsecret.pda/info.json",
    "/iiif/image/%2Fetc%2Fpasswd/info.json",
    "/iiif/folders/../collection.json",
    "/iiif/folders/%2e%2e/collection.json",
    "/iiif/folders/escape/manifest.json",
    "/iiif/folders/letters%2F..%2F..%2Foutside/manifest.json",
    "/iiif/image/notes.txt/info.json",
    "/iiif/image/letters%00.pda/info.json",
    "/iiif/image/%zz/info.json",
    "/iiif/canvas/..%2F..%2Foutside%2Fsecret.pda",
    "/iiif/canvas/letters%2Fletter1%2Flink.pda/page",
    "/iiif/canvas/notes.txt/page/image",
    "/iiif/canvas/loose.pda/other",
    "/elsewhere",
])
def test_names_outside_the_archive_are_refused(server, path):
    status, _, body = server.raw(path)
    assert status in (400, 404)
    assert b"secret" not in body and len(body) < 200, "a short message, no stack text"


@pytest.mark.parametrize("request_path", [
    "0,0,0,10/max/0/default.png",      # no pixel
    "400,0,10,10/max/0/default.png",   # past the page
    "a,b,c,d/max/0/default.png",
    "full/600,/0/default.png",         # larger than the region without ^
    "full/0,/0/default.png",
    "full/,/0/default.png",
    "full/!100,/0/default.png",
    "full/^100000,/0/default.png",     # past maxWidth
    "full/max/45/default.png",
    "full/max/0/color.png",
    "full/max/0/default.gif",
    "full/max/0/default",
])
def test_bad_image_requests_are_400(server, request_path):
    status, _, body = server.raw(f"/iiif/image/{BIG_ID}/{request_path}")
    assert status == 400
    assert body.endswith(b"\n") and len(body) < 200


def memory_of_the_full_page_at_max(tmp, side):
    """The rise of a new server's memory peak as it makes full/max of a page
    of side x side, ink along its top; and the picture."""
    page = Image.new("1", (side, side), 1)
    page.paste(0, (0, 0, side, 100))
    archive = os.path.join(tmp, str(side))
    write_page(page, os.path.join(archive, "page.pda"), tmp)
    del page
    running = Server(archive)
    try:
        running.json("/iiif/image/page.pda/info.json")
        before = running.memory_peak_kib()
        picture = running.image("/iiif/image/page.pda/full/max/0/default.png", timeout=60)
        return running.memory_peak_kib() - before, picture
    finally:
        running.stop()


def test_a_huge_region_is_answered_within_a_memory_bound(tmp_path):
    # The same picture, 4096 x 4096, from a page of its size and from one
    # that holds 72 MB of bits (576 MB of grey) whole: the memory is the picture's.
    picture_size, picture = memory_of_the_full_page_at_max(str(tmp_path), 4096)
    huge_page, scaled = memory_of_the_full_page_at_max(str(tmp_path), 24000)
    assert picture.size == scaled.size == (4096, 4096), "max is within maxArea"
    assert scaled.getpixel((0, 0)) == 0 and scaled.getpixel((0, 4095)) == 255
    assert huge_page < 1.5 * picture_size + 8 * 1024, (huge_page, picture_size)


def test_stalled_clients_do_not_keep_others_waiting(server):
    stalled = []
    for _ in range(40):  # more than the server's workers
        connection = socket.create_connection((server.host, server.port))
        connection.sendall(b"GET /iiif/coll")  # and never the rest
        stalled.append(connection)
    results = []

    def fetch():
        results.append(server.image(f"/iiif/image/{BIG_ID}/full/max/0/default.png", timeout=5).size)

    threads = [threading.Thread(target=fetch) for _ in range(16)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results == [(300, 200)] * 16
    stalled[0].settimeout(5)
    assert stalled[0].recv(100) == b"", "the server drops a stalled client"
    for connection in stalled:
        connection.close()


def test_another_address_only_when_asked_with_a_warning(archive):
    running = Server(archive[0], "--bind", "127.0.0.2")
    try:
        assert running.host == "127.0.0.2"
        assert running.json("/iiif/collection.json")["type"] == "Collection"
    finally:
        errors = running.stop()
    assert "warning: listening on 127.0.0.2" in errors
    quiet = Server(archive[0])
    assert quiet.host == "127.0.0.1"
    assert quiet.stop() == ""
