"""The format "PDA" for Pillow, registered when lumpda is imported.

``Image.open("scan.pda")`` gives a mode "1" image with ``info["dpi"]``;
``image.save("scan.pda")`` (or ``format="PDA"``) writes the image as a CCITT
Group 4 page. Save takes ``dpi=`` (else the image's ``info["dpi"]``),
``compression=`` ("g4" or "none"), ``position=(x, y)`` and ``lossy=True``
(store the nearest resolution the format holds). An image that is not of
mode "1" is refused: convert it first, as no silent thresholding is done.

The plugin keeps Pillow's conventions, as its own formats do: a file that
is no PDA document is not this format (Image.open tries the others and
raises UnidentifiedImageError); Image.open reads the header only, and
load() the rest; a truncated or damaged page raises OSError at load(),
unless ``ImageFile.LOAD_TRUNCATED_IMAGES`` is set, which loads what decodes
(paper after it); a refused save raises OSError. The lumpda.Error behind an
OSError is its ``__cause__``.
"""
from PIL import Image, ImageFile

from . import _lumpda
from .errors import Error, FormatError
from .names import display
from .page import Page
from .writing import write as _write

FORMAT = "PDA"
MIME_TYPE = "image/x-pda"
_DECODER = "lumpda"
_DIGITS = range(0x30, 0x3A)
# Bytes read for the header at first: a page header record is a few dozen;
# more are read only for a document that begins with records of other kinds.
_HEADER_BYTES = 256


def _accept(prefix):
    """A PDA document begins with a record: a type digit 0 to 3, then digits up
    to a field's comma or the record's line feed."""
    if prefix[:1] not in (b"0", b"1", b"2", b"3"):
        return False
    for byte in prefix[1:]:
        if byte not in _DIGITS:
            return byte in (0x2C, 0x0A)
    return True


def _read_attributes(fp, name):
    """The page's attributes from the file's first bytes, as few as tell them.

    Raises SyntaxError, Pillow's "not this format", for bytes that are no PDA
    document or whose header is cut short (there is no page to speak of)."""
    prefix = b""
    wanted = _HEADER_BYTES
    while True:
        prefix += fp.read(wanted - len(prefix))
        try:
            return _lumpda.read_attributes_from_memory(prefix, name)
        except FormatError as error:
            if error.status_name != "ERR_SHORT_READ" or len(prefix) < wanted:
                raise SyntaxError(str(error)) from error
        wanted *= 2


def _set_mode(image, mode):
    """Pillow 10.1 made Image.mode a property over _mode; earlier ones have a plain attribute."""
    if isinstance(getattr(type(image), "mode", None), property):
        image._mode = mode
    else:
        image.mode = mode


class PdaImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "PDA bilevel page"

    def _open(self):
        name = display(self.fp)
        attributes = _read_attributes(self.fp, name)
        _set_mode(self, "1")
        self._size = (attributes.width, attributes.length)
        page = Page(name, attributes, b"")
        self.info["dpi"] = (page.dpi, page.dpi)
        self.info["compression"] = page.compression
        self.info["position"] = page.position
        width, length = self._size
        self.tile = [(_DECODER, (0, 0, width, length), 0, (name,))] if width and length else []


class _PdaDecoder(ImageFile.PyDecoder):
    """Reads the whole document from the file at load() and decodes its page at once."""

    _pulls_fd = True

    def decode(self, buffer):
        name = self.args[0]
        attributes, data, stopped = _lumpda.read_page_prefix_from_memory(self.fd.read(), name)
        page = Page(name, attributes, data)
        if stopped is not None and not ImageFile.LOAD_TRUNCATED_IMAGES:
            raise OSError(f"image file is truncated: {stopped}") from stopped
        self.set_as_raw(_bits_as_far_as_they_decode(page), "1;I")
        return -1, 0


def _bits_as_far_as_they_decode(page):
    """The page's bits; where they stop decoding, OSError unless truncated images are allowed, then paper."""
    try:
        bits, damage = _lumpda.decode_bits(page._attributes, page.data)
    except FormatError as error:  # not even the first row decodes
        if not ImageFile.LOAD_TRUNCATED_IMAGES:
            raise OSError(f"broken data stream when reading image file: {error}") from error
        width, length = page.size
        return bytes((width + 7) // 8 * length)
    if damage and not ImageFile.LOAD_TRUNCATED_IMAGES:
        error = page._damaged(damage, None)
        raise OSError(f"broken data stream when reading image file: {error}") from error
    return bits


def _save(image, fp, filename):
    options = image.encoderinfo
    try:
        _write(fp, image, dpi=options.get("dpi"), compression=options.get("compression"),
               position=options.get("position"), lossy=options.get("lossy", False))
    except Error as error:
        if isinstance(error, OSError):
            raise
        raise OSError(f"cannot write as {FORMAT}: {error}") from error


Image.register_open(FORMAT, PdaImageFile, _accept)
Image.register_save(FORMAT, _save)
Image.register_extension(FORMAT, ".pda")
Image.register_mime(FORMAT, MIME_TYPE)
Image.register_decoder(_DECODER, _PdaDecoder)
