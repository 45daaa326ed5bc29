#!/usr/bin/env bash
# The main job, from a fresh machine: sets up and builds, makes a bilevel
# page with libtiff's own tools, converts it to PDA and back and to a PDF,
# and shows what the PDA file holds.
#   scripts/demo.sh [FOLDER]   (the files are left in FOLDER, default build/demo)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
bin="$(scripts/build.sh release)/bin"
out=${1:-build/demo}
mkdir -p "$out"

# A 1728 x 2200 page at 200 dpi, the width of a fax page: a frame, bars and a
# diagonal, written as a PBM and turned into a TIFF by libtiff's ppm2tiff.
python3 - "$out/page.pbm" <<'PY'
import sys
width, length = 1728, 2200
def black(x, y):
    frame = x < 40 or x >= width - 40 or y < 40 or y >= length - 40
    bars = 200 <= y < 1000 and (x // 48) % 3 == 0
    diagonal = abs(x * length // width - y) < 6
    return frame or bars or diagonal
rows = bytearray()
for y in range(length):
    for x0 in range(0, width, 8):
        byte = 0
        for x in range(x0, x0 + 8):
            byte = (byte << 1) | (1 if black(x, y) else 0)
        rows.append(byte)
with open(sys.argv[1], "wb") as f:
    f.write(b"P4\n%d %d\n" % (width, length) + bytes(rows))
PY
ppm2tiff -R 200 "$out/page.pbm" "$out/page-plain.tif"
tiffcp -c g4 -f msb2lsb -r 2200 "$out/page-plain.tif" "$out/page.tif"

echo "== pdatool from-tiff page.tif -o page.pda"
"$bin/pdatool" from-tiff --force "$out/page.tif" -o "$out/page.pda"
echo "== pdatool to-tiff page.pda -o page-again.tif"
"$bin/pdatool" to-tiff --force "$out/page.pda" -o "$out/page-again.tif"
echo "== tiffcmp page.tif page-again.tif"
tiffcmp "$out/page.tif" "$out/page-again.tif" && echo "identical pages"
echo "== pdatool info page.pda"
"$bin/pdatool" info "$out/page.pda"
"$bin/pdatool" render --force --scale 0.25 "$out/page.pda" -o "$out/page.png"
echo "== pdatool to-pdf page.pda -o page.pdf (the Group 4 bytes as they are), qpdf --check, pdfimages -list"
"$bin/pdatool" to-pdf --force "$out/page.pda" -o "$out/page.pdf"
qpdf --check "$out/page.pdf" | grep -i "no syntax or stream encoding errors"
pdfimages -list "$out/page.pdf"
echo "== python3: lumpda.open, numpy, and Image.open(\"page.pda\") through lumpda's Pillow plugin"
PYTHONPATH="$bin/../python" /usr/bin/python3 - "$out/page.pda" <<'PY'
import sys
import lumpda
from PIL import Image
page = lumpda.open(sys.argv[1])
print(page, "-", page.to_numpy().sum(), "pixels of ink")
with Image.open(sys.argv[1]) as image:
    print(image.format, image.mode, image.size, image.info["dpi"])
PY
echo "== files in $out: page.tif, page.pda, page-again.tif, page.png (a quarter-size preview), page.pdf"
