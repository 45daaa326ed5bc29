"""The words a recogniser gave back, set against the words drawn (ocr_bench.py).

Words come out of a PDF with poppler's pdftotext, in its reading order and,
with -bbox, with their boxes in points; or out of pdatool ocr's JSON words.
A page's words are [(text, (left, top, right, bottom) in pixels or None)].
"""
import collections
import html
import json
import re
import subprocess

BBOX_PAGE = re.compile(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', re.S)
BBOX_WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', re.S)


def pdf_pages(path, page_pixels):
    """Every page's words of the PDF: texts in pdftotext's reading order, and boxes from its -bbox.

    page_pixels: the width in pixels of the pages drawn, to turn points into pixels."""
    text = subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], capture_output=True, text=True, check=True).stdout
    ordered = [page.split() for page in text.split("\f")]
    bbox = subprocess.run(["pdftotext", "-bbox", "-enc", "UTF-8", path, "-"], capture_output=True, text=True,
                          check=True).stdout
    pages = []
    for n, (width, _, body) in enumerate(BBOX_PAGE.findall(bbox)):
        scale = page_pixels / float(width)
        boxed = [(html.unescape(word), tuple(float(v) * scale for v in box))
                 for *box, word in BBOX_WORD.findall(body)]
        pages.append({"order": ordered[n] if n < len(ordered) else [], "boxed": boxed})
    return pages


def json_pages(path):
    """Every page's words of pdatool ocr's JSON, in the order recognised, with their boxes."""
    with open(path, encoding="utf-8") as file:
        document = json.load(file)
    pages = []
    for page in document["pages"]:
        boxed = [(word["text"], tuple(word["box"]))
                 for block in page["blocks"] for line in block["lines"] for word in line["words"]]
        pages.append({"order": [text for text, _ in boxed], "boxed": boxed})
    return pages


def found(drawn, got):
    """How many of the drawn words came back, each occurrence at most once."""
    return sum((collections.Counter(drawn) & collections.Counter(got)).values())


def in_order(drawn, got):
    """The length of the longest run of words common to both in the same order."""
    previous = [0] * (len(got) + 1)
    for word in drawn:
        current = [0]
        for j, other in enumerate(got):
            current.append(previous[j] + 1 if word == other else max(previous[j + 1], current[j]))
        previous = current
    return previous[-1]


def out_of_order(drawn, got):
    """Words that came back but not in their drawn place in the sequence."""
    return found(drawn, got) - in_order(drawn, got)


def overlap(a, b):
    """Intersection over union of two boxes."""
    width = min(a[2], b[2]) - max(a[0], b[0])
    height = min(a[3], b[3]) - max(a[1], b[1])
    if width <= 0 or height <= 0:
        return 0.0
    inter = width * height
    return inter / ((a[2] - a[0]) * (a[3] - a[1]) + (b[2] - b[0]) * (b[3] - b[1]) - inter)


def box_overlaps(drawn, boxed):
    """For each drawn word that came back, the best overlap of its box with a box of the same word."""
    by_text = collections.defaultdict(list)
    for text, box in boxed:
        by_text[text].append(box)
    return [max(overlap(box, other) for other in by_text[text]) for text, box in drawn if by_text[text]]
