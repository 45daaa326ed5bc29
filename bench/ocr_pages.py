"""Pages of known text for the recognition benchmark (ocr_bench.py).

Sentences of common English words set in DejaVu at 300 dpi in one column or
two, and a mildly degraded copy of a one-column page (a slight skew and
specks). Every page keeps its words in reading order with the box of each
word's ink in pixels (right and bottom one past), measured on the drawn page.
"""
import random

from PIL import Image, ImageChops, ImageDraw, ImageFont

DPI = 300
A4 = (2480, 3508)
FONTS = {
    "sans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "serif": "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
}
VOCABULARY = """
the of and to in is was that for it with as his on be at by had not are but from or have an they which one you
were her all she there would their we him been has when who will more no if out so said what up its about into
than them can only other new some could time these two may then do first any my now such like our over man me
even most made after also did many before must through back years where much your way well down should because
each just those people how too little state good very make world still own see men work long get here between
both life being under never day same another know while last might us great old year off come since against go
came right used take three states himself few house use during without again place around however home small
found thought went say part once general high upon school every does got united left number course war until
always away something fact though water less public put think almost hand enough far took head yet government
system better set told nothing night end why called didn't eyes find going look asked later knew point next city
business give group toward young days let room president side social given present several order national second
possible rather per face among form important often things looking early white case john become large big need
four within felt along children saw best church ever least power development light thing seemed family interest
want members mind country area others done turned although open problem sense
""".split()
MARGIN = 200
COLUMN_GAP = 120


class DrawnPage:
    """A page drawn with known words: its bitmap, kind and words in reading order."""

    def __init__(self, name, kind, image, words):
        self.name = name
        self.kind = kind  # "one column", "two columns" or "degraded"
        self.image = image
        self.words = words  # [(text, (left, top, right, bottom)), ...]

    def clean(self):
        return self.kind != "degraded"

    def save_tiff(self, path):
        self.image.save(path, compression="group4", dpi=(DPI, DPI))


def sentences(rng, count):
    """Words of `count` sentences: a capital first word, commas now and then, a full stop."""
    words = []
    for _ in range(count):
        sentence = [rng.choice(VOCABULARY) for _ in range(rng.randint(6, 14))]
        sentence[0] = sentence[0].capitalize()
        if len(sentence) > 8:
            sentence[rng.randint(2, len(sentence) - 4)] += ","
        sentence[-1] += "."
        words += sentence
    return words


def ink_box(page, rough):
    """The box of the ink inside `rough` (a box a little larger than the word)."""
    left, top, right, bottom = rough
    ink = ImageChops.invert(page.crop(rough).convert("L")).getbbox()
    return (left + ink[0], top + ink[1], left + ink[2], top + ink[3])


def set_column(draw, page, font, words, left, width, top, bottom):
    """Sets words from `words` in lines of the column until it is full; returns (placed, words left)."""
    step = round(font.size * 1.5)
    space = draw.textlength(" ", font=font)
    placed = []
    y = top
    while words and y + step <= bottom:
        x = left
        while words and x + draw.textlength(words[0], font=font) <= left + width:
            word = words.pop(0)
            rough = draw.textbbox((x, y), word, font=font)
            draw.text((x, y), word, font=font, fill=0)
            placed.append((word, ink_box(page, (rough[0] - 4, rough[1] - 4, rough[2] + 4, rough[3] + 4))))
            x = round(x + draw.textlength(word, font=font) + space)
        y += step
    return placed, words


def draw_page(name, kind, seed, size=A4, font_name="sans", font_pixels=42, columns=1):
    rng = random.Random(seed)
    page = Image.new("1", size, 1)
    draw = ImageDraw.Draw(page)
    font = ImageFont.truetype(FONTS[font_name], font_pixels)
    words = sentences(rng, 32)  # about 320 words, a letter's page
    width = (size[0] - 2 * MARGIN - (columns - 1) * COLUMN_GAP) // columns
    placed = []
    for column in range(columns):
        left = MARGIN + column * (width + COLUMN_GAP)
        column_words, words = set_column(draw, page, font, words, left, width, MARGIN, size[1] - MARGIN)
        placed += column_words
    return DrawnPage(name, kind, page, placed)


def degraded(page, name, seed, degrees=0.6, specks=0.002):
    """The page turned by `degrees` about its centre, with a share `specks` of its pixels flipped."""
    rng = random.Random(seed)
    turned = page.image.convert("L").rotate(degrees, resample=Image.BICUBIC, fillcolor=255)
    image = turned.point(lambda grey: 255 if grey > 128 else 0).convert("1")
    width, length = image.size
    pixels = image.load()
    for _ in range(int(width * length * specks)):
        x, y = rng.randrange(width), rng.randrange(length)
        pixels[x, y] = 255 - pixels[x, y]
    # The words keep their boxes of the clean page: only recall is measured on this copy.
    return DrawnPage(name, "degraded", image, page.words)


def benchmark_pages(count, short=False):
    """`count` pages: one column, two columns and a degraded one-column copy in turn."""
    if short:
        return [draw_page("page-01", "one column", 1, size=(A4[0], 700))]
    pages = []
    sizes = [("sans", 42), ("serif", 46), ("sans", 38), ("serif", 50)]
    for n in range(count):
        name = "page-%02d" % (n + 1)
        font_name, font_pixels = sizes[(n // 3) % len(sizes)]
        if n % 3 == 0:
            pages.append(draw_page(name, "one column", n, font_name=font_name, font_pixels=font_pixels))
        elif n % 3 == 1:
            pages.append(draw_page(name, "two columns", n, font_name=font_name, font_pixels=36, columns=2))
        else:
            pages.append(degraded(pages[-2], name, n))
    return pages
