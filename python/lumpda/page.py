"""Reading PDA pages: lumpda.open and the Page it gives."""
import os as _os

import numpy as _numpy
from PIL import Image as _Image

from . import _lumpda
from .errors import DamagedError, TooLargeError, refuse
from .names import COMPRESSION_NAMES, descriptor_of, display, encoded, is_file_object


def open(name):  # noqa: A001 - lumpda.open is the package's open, as Image.open is Pillow's
    """Opens a PDA document and reads its page.

    ``name`` is a local path (str, bytes or :class:`os.PathLike`; ``"-"`` is
    a file of that name, as any other), a ``file://`` or ``mem://`` name, an
    ``http:``, ``https:`` or ``ftp:`` URL, or a binary file object open for
    reading. A file object is read from its position: one with a descriptor
    that can seek (an open file) is read through the descriptor, and its
    position stays where it was; any other (``io.BytesIO``, a pipe such as
    ``sys.stdin.buffer``) is read to its end with ``read()``.
    Opening never creates or changes a file. The page's attributes and
    compressed bytes are read whole, and the document is closed again before
    this returns: the :class:`Page` holds no file and may be used from any
    thread. The GIL is released while the document is read.

    Raises :class:`lumpda.NotFoundError` (a :class:`FileNotFoundError`) for a
    document that does not exist, :class:`lumpda.FormatError` for bytes that
    are not a whole PDA document, and other :class:`lumpda.Error` subclasses
    with the system's or the server's reason.

    >>> page = lumpda.open("scan.pda")
    >>> page.compression, page.size, page.dpi
    ('g4', (1728, 2200), 200.0)
    """
    if is_file_object(name):
        attributes, data = _read_file_object(name)
    else:
        attributes, data = _lumpda.read_page(encoded(name))
    return Page(display(name), attributes, data)


def _read_file_object(file):
    fd = descriptor_of(file, seekable=True)
    if fd is None:
        return _lumpda.read_page_from_memory(file.read(), display(file))
    # The object may have read ahead of its position: the descriptor is put
    # there while the library reads, and back where the object left it.
    kept = _os.lseek(fd, 0, _os.SEEK_CUR)
    _os.lseek(fd, file.tell(), _os.SEEK_SET)
    try:
        return _lumpda.read_page_from_descriptor(fd, display(file))
    finally:
        _os.lseek(fd, kept, _os.SEEK_SET)


def _pillows_limit():
    """The number of pixels above which Pillow's Image.open refuses an image, or None."""
    limit = _Image.MAX_IMAGE_PIXELS
    return None if limit is None else 2 * limit


class Page:
    """One page of a PDA document: its attributes and its compressed bytes.

    A Page comes from :func:`lumpda.open`; it is read whole and holds no file.
    """

    __slots__ = ("_name", "_attributes", "_data")

    def __init__(self, name, attributes, data):
        self._name = name
        self._attributes = attributes
        self._data = data

    @property
    def name(self):
        """The name the document was opened by."""
        return self._name

    @property
    def compression(self):
        """How the data is stored: ``"g4"`` (CCITT Group 4), ``"g3"`` (CCITT Group 3, 1-D) or ``"none"``."""
        return COMPRESSION_NAMES[self._attributes.compression]

    @property
    def size(self):
        """``(width, length)`` in pixels, as Pillow gives an image's size."""
        return (self._attributes.width, self._attributes.length)

    @property
    def dpi(self):
        """The resolution in dots per inch, across and down alike: exactly 1200 / d
        for the page's whole divisor d (``1200 / 7`` is 171.428...)."""
        return self._attributes.dpi

    @property
    def position(self):
        """``(x, y)``: where the image sits on the paper, in pixels from the left and top edges."""
        return (self._attributes.x_position, self._attributes.y_position)

    @property
    def fill_order(self):
        """The TIFF FillOrder of the data: 1 for the most significant bit first, 2 for the least."""
        return self._attributes.fill_order

    @property
    def data(self):
        """The compressed bytes exactly as stored (:class:`bytes`)."""
        return self._data

    def to_numpy(self, *, max_pixels=None):
        """The page's pixels: a ``bool`` array of shape ``(length, width)``, True for ink.

        Decoded with the GIL released. A page whose data is damaged part of the
        way raises :class:`lumpda.DamagedError`, whose ``pixels`` hold what
        decoded; data that does not decode at all raises :class:`lumpda.FormatError`.

        A page of more than ``max_pixels`` pixels raises
        :class:`lumpda.TooLargeError` (a Pillow ``DecompressionBombError``)
        before any memory is spent on it: a few kilobytes of Group 4 can claim
        gigabytes of pixels. The default is the size at which Pillow's
        ``Image.open`` refuses an image, twice ``Image.MAX_IMAGE_PIXELS``, and
        no limit when that is None. ``max_pixels=math.inf`` lifts the limit
        for one call.
        """
        self._check_size(max_pixels)
        width, length = self.size
        if width == 0 or length == 0:
            return _numpy.zeros((length, width), dtype=bool)
        pixels, damage = _lumpda.decode_pixels(self._attributes, self._data)
        if damage:
            raise self._damaged(damage, pixels)
        return pixels

    def to_image(self):
        """The page as a Pillow image of mode ``"1"``, with ``info["dpi"]`` set.

        Raises as :meth:`to_numpy` does, and as ``Image.open`` does for a page
        too large for Pillow's limit (``Image.MAX_IMAGE_PIXELS``).
        """
        _Image._decompression_bomb_check(self.size)  # as Image.open checks a file's claimed size
        width, length = self.size
        if width == 0 or length == 0:
            image = _Image.new("1", self.size, 1)
        else:
            image = _Image.frombytes("1", self.size, self.ink_bits(), "raw", "1;I")
        image.info["dpi"] = (self.dpi, self.dpi)
        return image

    def ink_bits(self, *, max_pixels=None):
        """The pixels packed as Pillow's raw mode ``"1;I"`` takes them: rows from the
        top, each padded to a whole byte, most significant bit first, 1 for ink.
        Refuses a page of more than ``max_pixels`` pixels as :meth:`to_numpy` does."""
        self._check_size(max_pixels)
        bits, damage = _lumpda.decode_bits(self._attributes, self._data)
        if damage:
            raise self._damaged(damage, None)
        return bits

    def ocr(self, lang="eng", *, max_pixels=None):
        """The text printed on the page: a :class:`lumpda.recognition.PageText`,
        whose ``words`` each have their ``text``, ``box`` (``(left, top, right,
        bottom)`` in the page's pixels) and ``confidence`` (0 to 100), whose
        ``lines`` and ``blocks`` group them in reading order, and whose ``text``
        is the whole text. A page without text has no words.

        ``lang`` names the languages by their data: ``"eng"``, ``"deu"``, or
        several joined by ``"+"`` (``"deu+eng"``, the first the main one).
        The GIL is released while the engine reads, so threads recognise pages
        in parallel (the engine's own threads held to one per Python thread).

        Raises :class:`lumpda.UnsupportedError` for a language whose data is
        not installed, naming the Debian package to install
        (``tesseract-ocr-deu``), :class:`lumpda.UnrepresentableError` for
        ``lang`` that is no list of names, and refuses a page of more than
        ``max_pixels`` pixels as :meth:`to_numpy` does. A page whose data is
        damaged part of the way is read as far as it decodes.

        >>> [(word.text, word.box) for word in lumpda.open("letter.pda").ocr().words][:2]
        [('Dear', (120, 240, 228, 276)), ('Anna,', (246, 240, 370, 284))]
        """
        from .recognition import recognize

        self._check_size(max_pixels)
        return recognize(self._attributes, self._data, lang)

    def _check_size(self, max_pixels):
        if max_pixels is None:
            max_pixels = _pillows_limit()
        width, length = self.size
        if max_pixels is not None and width * length > max_pixels:
            raise refuse(TooLargeError, self._name, f"the page of {width} x {length} pixels is too large to decode",
                         f"{width * length} pixels, over the limit of {max_pixels} set against decompression "
                         "bombs: max_pixels=math.inf lifts it for one call, Image.MAX_IMAGE_PIXELS = None "
                         "for every page and image", "ERR_NO_MEMORY")

    def _damaged(self, damage, pixels):
        return refuse(DamagedError, self._name, "the page's data is damaged",
                      damage + ", and the rows from there on are paper", "ERR_BAD_FORMAT", pixels=pixels)

    def __repr__(self):
        width, length = self.size
        return (f"<lumpda.Page {self._name!r} {self.compression} {width}x{length} "
                f"{self.dpi:g} dpi, {len(self._data)} bytes>")
