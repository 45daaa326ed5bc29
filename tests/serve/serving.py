"""Fixtures of the server's tests: pages made from known pixels, an archive
of folders of them, and `pdatool serve` started on a free port of 127.0.0.1."""
import http.client
import io
import json
import os
import random
import subprocess
import urllib.error
import urllib.parse
import urllib.request

from PIL import Image

PDATOOL = os.path.join(os.environ["LUMPDA_BIN_DIR"], "pdatool")


def page_image(width, height, seed):
    """A bilevel picture of random ink over a frame, the same for a seed."""
    rng = random.Random(seed)
    image = Image.new("1", (width, height), 1)
    pixels = image.load()
    for y in range(height):
        for x in range(width):
            if rng.random() < 0.3 or x in (0, width - 1) or y in (0, height - 1):
                pixels[x, y] = 0
    return image


def write_page(image, path, tmp, dpi=300):
    """The picture as the PDA page `path` (through a Group 4 TIFF and from-tiff)."""
    tiff = os.path.join(tmp, "page.tif")
    image.save(tiff, compression="group4", dpi=(dpi, dpi))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run([PDATOOL, "from-tiff", tiff, "-o", path], check=True, capture_output=True)
    os.unlink(tiff)


def pages_of_sizes(folder, sizes):
    """Pictures by name in the folder, {name: (width, height)}, each of its own seed."""
    return {f"{folder}/{name}": page_image(width, height, seed)
            for seed, (name, (width, height)) in enumerate(sizes.items())}


def write_archive(images, root, tmp):
    """Each picture as the PDA page of its name under root."""
    for name, image in images.items():
        write_page(image, os.path.join(root, name), tmp)


class Server:
    """A running `pdatool serve ARCHIVE --port 0`; its address from the line it prints."""

    def __init__(self, archive, *arguments, program=PDATOOL):
        self.process = subprocess.Popen([program, "serve", archive, "--port", "0", *arguments],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("pdatool serve did not start: " + self.process.stderr.read())
        url = line.split(" at ")[1].split()[0]
        parts = urllib.parse.urlsplit(url)
        self.host, self.port = parts.hostname, parts.port
        self.base = f"http://{self.host}:{self.port}"

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()
        errors = self.process.stderr.read()
        self.process.stderr.close()
        return errors

    def raw(self, path, timeout=10):
        """The status, headers and body of a GET of the path exactly as given."""
        connection = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        try:
            connection.request("GET", path)
            response = connection.getresponse()
            return response.status, response.headers, response.read()
        finally:
            connection.close()

    def get(self, url, timeout=10):
        """The body of a GET of an absolute URL or a path; fails unless 200."""
        if url.startswith("/"):
            url = self.base + url
        with urllib.request.urlopen(url, timeout=timeout) as response:
            assert response.status == 200, url
            return response.read()

    def json(self, url):
        return json.loads(self.get(url))

    def image(self, url, timeout=10):
        return Image.open(io.BytesIO(self.get(url, timeout)))

    def memory_peak_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmHWM")
