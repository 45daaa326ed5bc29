"""pdatool serve keeps the images it makes and the pages it decodes: what it
answers from memory is the page's pixels as they are on disk now, under
many clients at once and whatever the bound."""
import os
import subprocess
import threading

import pytest

from serving import PDATOOL, Server, page_image, write_page

TILE = 64
SIDE = 256


def bits(image):
    return image.convert("1").tobytes()


def tiles():
    return [(x, y) for y in range(0, SIDE, TILE) for x in range(0, SIDE, TILE)]


def tile_path(page, x, y):
    return f"/iiif/image/{page}/{x},{y},{TILE},{TILE}/max/0/default.png"


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    tmp = str(tmp_path_factory.mktemp("cache"))
    root = os.path.join(tmp, "archive")
    images = {f"page{n}.pda": page_image(SIDE, SIDE, 100 + n) for n in range(3)}
    for name, image in images.items():
        write_page(image, os.path.join(root, name), tmp)
    return root, images


@pytest.mark.parametrize("cache", ["0", "1", "256"])
def test_tiles_asked_for_at_once_by_many_clients_are_the_pages_pixels(archive, cache):
    # No cache, one so small that it keeps turning over, and the default:
    # each client asks for every tile of every page, several times.
    root, images = archive
    running = Server(root, "--cache-size", cache)
    wrong = []

    def client(offset):
        names = sorted(images)
        for round_ in range(2):
            for n in range(len(names)):
                name = names[(n + offset) % len(names)]
                for x, y in tiles():
                    got = running.image(tile_path(name, x, y))
                    if bits(got) != bits(images[name].crop((x, y, x + TILE, y + TILE))):
                        wrong.append((name, x, y, round_))

    try:
        threads = [threading.Thread(target=client, args=(n,)) for n in range(12)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        errors = running.stop()
    assert wrong == []
    assert errors == ""


@pytest.mark.parametrize("replace", ["renamed over", "written in place"])
def test_a_page_changed_on_disk_is_shown_as_it_is_now(tmp_path, replace):
    tmp = str(tmp_path)
    root = os.path.join(tmp, "archive")
    old, new = page_image(SIDE, SIDE, 1), page_image(SIDE, SIDE, 2)
    page = os.path.join(root, "page.pda")
    write_page(old, page, tmp)
    running = Server(root)
    try:
        for x, y in [(0, 0), (128, 64)]:
            assert bits(running.image(tile_path("page.pda", x, y))) == bits(old.crop((x, y, x + TILE, y + TILE)))
        assert bits(running.image("/iiif/image/page.pda/full/max/0/default.png")) == bits(old)
        written = os.path.join(tmp, "new", "page.pda")
        write_page(new, written, tmp)
        if replace == "renamed over":
            os.replace(written, page)
        else:
            with open(written, "rb") as source, open(page, "r+b") as target:
                target.write(source.read())
                target.truncate()
        for x, y in [(0, 0), (128, 64)]:
            assert bits(running.image(tile_path("page.pda", x, y))) == bits(new.crop((x, y, x + TILE, y + TILE)))
        assert bits(running.image("/iiif/image/page.pda/full/max/0/default.png")) == bits(new)
    finally:
        running.stop()


def test_a_bad_request_is_not_kept(archive):
    # The same bad request twice is a 400 both times, and a good one after
    # it is answered: a failure reaches every client and stays with none.
    root, images = archive
    running = Server(root)
    try:
        for _ in range(2):
            status, _, body = running.raw("/iiif/image/page0.pda/0,0,999,0/max/0/default.png")
            assert status == 400 and body.endswith(b"\n")
        assert bits(running.image(tile_path("page0.pda", 0, 0))) == bits(images["page0.pda"].crop((0, 0, TILE, TILE)))
    finally:
        running.stop()


@pytest.mark.parametrize("value", ["x", "-1", "1.5", "1048577"])
def test_a_cache_size_that_is_no_number_of_mib_is_refused(tmp_path, value):
    run = subprocess.run([PDATOOL, "serve", str(tmp_path), "--port", "0", "--cache-size", value],
                         capture_output=True, text=True, timeout=10)
    assert run.returncode == 2
    assert f"--cache-size takes a number of MiB from 0 to 1048576, not '{value}'" in run.stderr
