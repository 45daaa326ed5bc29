#!/usr/bin/python3
"""The archive server's speed: a page's first view and a folder's thumbnails
by `pdatool serve`, cold (a server just started) and warm (asked again), and
tiles per second with 16 clients at once, beside the same pages' static IIIF
tile sets made by `vips dzsave --layout iiif3` and served by
bench_static_files (the same HTTP library's mount point), in one run.

Pages: text drawn at 300 dpi on A4 (ocr_pages), Group 4 PDA pages; the tile
sets and thumbnails are made by vips from the same pictures (JPEG, as it
makes them by default). Requests: bench_serve_client, each connection kept
alive, taking the next path not yet asked for.
  - first view: info.json, then the tiles of the level a 1024-pixel-high
    screen shows the whole page at, six connections as a browser opens;
    the median over the pages, each on a fresh server for cold;
  - thumbnails: full/!200,200 of each page of a folder of 1,000 (copies of
    the drawn pages, each file its own), six connections; the static side
    serves vips thumbnails of the same pictures; and the folder's manifest,
    asked for before the thumbnails and after;
  - tiles per second: every full-resolution tile of every page, 16
    connections; warm: several rounds of them, in repetitions interleaved
    with the static files'.

Usage: bench/serve_bench.py --bin <build>/bin [--short]
--short: one small page and a folder of 20: the table is printed, it means
nothing, and nothing is asserted.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ocr_pages  # noqa: E402

SCREEN_HEIGHT = 1024
BROWSER_CONNECTIONS = 6
TILE_CLIENTS = 16
THUMBNAIL = "!200,200"
GOALS = {"first view": 1.0, "thumbnails": 10.0, "warm tiles against static": 0.5}


class Running:
    """A server started as a child; its port from the first line it prints."""

    def __init__(self, command, port_of_line):
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.port = port_of_line(self.process.stdout.readline())

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.process.stdout.close()


def pdatool_serve(bin_dir, archive):
    def port(line):
        return urllib.parse.urlsplit(line.split(" at ")[1].split()[0]).port
    return Running([os.path.join(bin_dir, "pdatool"), "serve", archive, "--port", "0"], port)


def static_files(bin_dir, folder):
    return Running([os.path.join(bin_dir, "bench_static_files"), folder], lambda line: int(line))


def ask(bin_dir, server, paths, clients):
    """Seconds to have every path answered, `clients` connections at once."""
    run = subprocess.run([os.path.join(bin_dir, "bench_serve_client"), "127.0.0.1", str(server.port), str(clients)],
                         input="\n".join(paths) + "\n", capture_output=True, text=True, check=True)
    return json.loads(run.stdout)["seconds"]


def make_pages(tmp, bin_dir, short):
    """The drawn pages as PDA pages, PNG pictures, static tile sets and thumbnails."""
    drawn = ocr_pages.benchmark_pages(1, short=True) if short else ocr_pages.benchmark_pages(6)
    pages = []
    for n, page in enumerate(drawn):
        picture = os.path.join(tmp, f"page{n}.png")
        page.image.save(picture)
        tiff = os.path.join(tmp, f"page{n}.tif")
        page.image.save(tiff, compression="group4", dpi=(300, 300))
        pda = os.path.join(tmp, "archive", "letter", f"page{n}.pda")
        os.makedirs(os.path.dirname(pda), exist_ok=True)
        subprocess.run([os.path.join(bin_dir, "pdatool"), "from-tiff", tiff, "-o", pda], check=True,
                       capture_output=True)
        tiles = os.path.join(tmp, "static", f"page{n}")
        os.makedirs(os.path.join(tmp, "static", "thumbnails"), exist_ok=True)
        subprocess.run(["vips", "dzsave", picture, tiles, "--layout", "iiif3", "--tile-size", "512"], check=True)
        subprocess.run(["vips", "thumbnail", picture, os.path.join(tmp, "static", "thumbnails", f"page{n}.jpg"),
                        "200", "--height", "200"], check=True)
        pages.append({"pda": pda, "name": f"page{n}", "size": page.image.size})
    return pages


def static_tiles(tmp, page):
    """The tiles of the page's static set, (region, size, path) by scale factor."""
    root = os.path.join(tmp, "static", page["name"])
    levels = {}
    for folder, _, files in os.walk(root):
        for file in files:
            parts = os.path.relpath(os.path.join(folder, file), root).split(os.sep)
            if not file.startswith("default.") or parts[0] == "full":
                continue
            region, size = parts[0], parts[1]
            _, _, width, height = (int(v) for v in region.split(","))
            shown_width, shown_height = (int(v) for v in size.split(","))
            factor = round(max(width / shown_width, height / shown_height))
            levels.setdefault(factor, []).append((region, size, f"/{page['name']}/" + "/".join(parts)))
    return levels


def first_screen_factor(page):
    factor = 1
    while page["size"][1] / factor > SCREEN_HEIGHT:
        factor *= 2
    return factor


def ours(page, region, size):
    return f"/iiif/image/letter%2F{page['name']}.pda/{region}/{size}/0/default.png"


def median(values):
    return statistics.median(values)


def first_views(args, tmp, pages, archive, static):
    cold, warm, static_cold, static_warm = [], [], [], []
    for page in pages:
        levels = static_tiles(tmp, page)
        factor = first_screen_factor(page)
        tiles = levels[factor]
        mine = [f"/iiif/image/letter%2F{page['name']}.pda/info.json"], [ours(page, r, s) for r, s, _ in tiles]
        theirs = [f"/{page['name']}/info.json"], [p for _, _, p in tiles]
        server = pdatool_serve(args.bin, archive)
        try:
            for times in (cold, warm):
                times.append(sum(ask(args.bin, server, paths, BROWSER_CONNECTIONS) for paths in mine))
        finally:
            server.stop()
        for times in (static_cold, static_warm):
            times.append(sum(ask(args.bin, static, paths, BROWSER_CONNECTIONS) for paths in theirs))
    return [median(cold), median(warm), median(static_cold), median(static_warm)]


def thumbnails(args, archive, pages, static, count):
    folder = os.path.join(archive, "folder")
    os.makedirs(folder, exist_ok=True)
    for n in range(count):
        with open(pages[n % len(pages)]["pda"], "rb") as source, open(os.path.join(folder, f"page{n}.pda"), "wb") as copy:
            copy.write(source.read())
    mine = [f"/iiif/image/folder%2Fpage{n}.pda/full/{THUMBNAIL}/0/default.png" for n in range(count)]
    theirs = [f"/thumbnails/page{n % len(pages)}.jpg" for n in range(count)]
    manifest = ["/iiif/folders/folder/manifest.json"]
    server = pdatool_serve(args.bin, archive)
    try:
        manifests = [ask(args.bin, server, manifest, 1)]
        cold = ask(args.bin, server, mine, BROWSER_CONNECTIONS)
        warm = ask(args.bin, server, mine, BROWSER_CONNECTIONS)
        manifests.append(ask(args.bin, server, manifest, 1))
    finally:
        server.stop()
    return [cold, warm, ask(args.bin, static, theirs, BROWSER_CONNECTIONS),
            ask(args.bin, static, theirs, BROWSER_CONNECTIONS)], manifests


def tile_rates(args, tmp, pages, archive, static, rounds, repetitions):
    """Tiles per second: cold, then warm in repetitions interleaved with the
    static files' (a slow spell of the machine hits both alike); medians, and
    the ratio of each repetition's pair."""
    mine, theirs = [], []
    for page in pages:
        for region, size, path in static_tiles(tmp, page)[1]:
            mine.append(ours(page, region, size))
            theirs.append(path)
    server = pdatool_serve(args.bin, archive)
    warm, static_warm = [], []
    try:
        cold = len(mine) / ask(args.bin, server, mine, TILE_CLIENTS)
        static_cold = len(theirs) / ask(args.bin, static, theirs, TILE_CLIENTS)
        for _ in range(repetitions):
            warm.append(len(mine) * rounds / ask(args.bin, server, mine * rounds, TILE_CLIENTS))
            static_warm.append(len(theirs) * rounds / ask(args.bin, static, theirs * rounds, TILE_CLIENTS))
    finally:
        server.stop()
    ratios = [a / b for a, b in zip(warm, static_warm)]
    return [cold, median(warm), static_cold, median(static_warm)], len(mine), ratios


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--short", action="store_true")
    args = parser.parse_args()
    count = 20 if args.short else 1000
    rounds = 1 if args.short else 40
    repetitions = 1 if args.short else 7
    load = os.getloadavg()
    with tempfile.TemporaryDirectory() as tmp:
        pages = make_pages(tmp, args.bin, args.short)
        archive = os.path.join(tmp, "archive")
        static = static_files(args.bin, os.path.join(tmp, "static"))
        try:
            view = first_views(args, tmp, pages, archive, static)
            thumbs, manifests = thumbnails(args, archive, pages, static, count)
            rates, tile_count, ratios = tile_rates(args, tmp, pages, archive, static, rounds, repetitions)
        finally:
            static.stop()
    load = (load, os.getloadavg())
    print(f"### The archive server against static tile sets ({len(pages)} pages of {pages[0]['size'][0]} x "
          f"{pages[0]['size'][1]}, load average {load[0][0]:.0f} before, {load[1][0]:.0f} after, "
          f"on {os.cpu_count()} processors)\n")
    print("| figure | pdatool serve cold | warm | static cold | warm | goal |")
    print("|---|---|---|---|---|---|")
    print(f"| first view of a page: info.json and the tiles of a {SCREEN_HEIGHT}-pixel-high screen (s, median) | "
          + " | ".join(f"{v:.3f}" for v in view) + f" | cold < {GOALS['first view']:g} s |")
    print(f"| all thumbnails ({THUMBNAIL}) of a folder of {count} pages (s) | "
          + " | ".join(f"{v:.2f}" for v in thumbs) + f" | cold < {GOALS['thumbnails']:g} s |")
    print(f"| the manifest of that folder (s) | {manifests[0]:.3f} | {manifests[1]:.3f} | - | - | |")
    print(f"| tiles per second, {TILE_CLIENTS} clients ({tile_count} tiles of 512 x 512 at full size) | "
          + " | ".join(f"{v:.0f}" for v in rates)
          + f" | warm >= {GOALS['warm tiles against static']:g} x static warm |")
    print(f"\nWarm tiles against the static files' warm rate: {median(ratios):.2f} (median of {len(ratios)} "
          f"interleaved repetitions, {min(ratios):.2f}-{max(ratios):.2f}).")


if __name__ == "__main__":
    main()
