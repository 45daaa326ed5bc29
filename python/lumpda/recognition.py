"""The text printed on a page, read by the recognition engine: what
:meth:`lumpda.Page.ocr` gives.

The engine and its languages' data load on the first page a thread reads
(a good part of a second), and are kept for that thread's next pages in the
same languages; ``import lumpda`` alone loads neither. Boxes are
``(left, top, right, bottom)`` in the page's pixels from its top left corner,
right and bottom one past the ink, as Pillow's boxes are.
"""
from typing import NamedTuple


class Word(NamedTuple):
    text: str  # never empty, no spaces
    box: tuple
    confidence: float  # the engine's, 0 to 100


class Line(NamedTuple):
    box: tuple
    words: list  # left to right as read


class Block(NamedTuple):
    box: tuple
    lines: list  # top to bottom as read


class PageText:
    """What a page says: its blocks of lines of words, in reading order (a
    column is read whole before the next), and the whole text."""

    __slots__ = ("blocks", "text")

    def __init__(self, blocks, text):
        self.blocks = blocks
        # Words of a line joined by one space, a line a row of text, a blank
        # line between blocks; "" for a page without text.
        self.text = text

    @property
    def lines(self):
        """Every line, in reading order."""
        return [line for block in self.blocks for line in block.lines]

    @property
    def words(self):
        """Every word, in reading order."""
        return [word for line in self.lines for word in line.words]

    def __repr__(self):
        return f"<lumpda.PageText {len(self.blocks)} blocks, {len(self.words)} words>"


def recognize(attributes, data, lang):
    """The PageText of a page's attributes and compressed bytes, read in the languages `lang`."""
    from . import _lumpda_recognition  # loads the engine's libraries on the first call only

    blocks, text = _lumpda_recognition.recognize(attributes, data, lang)
    return PageText([Block(box, [Line(line_box, [Word(*word) for word in words]) for line_box, words in lines])
                     for box, lines in blocks], text)
