"""The format "PDA" for Pillow, registered when lumpda is imported.

``Image.open("scan.pda")`` gives a mode "1" image with ``info["dpi"]``;
``image.save("scan.pda")`` (or ``format="PDA"``) writes the image as a CCITT
Group 4 page. Save takes ``dpi=`` (else the image's ``info["dpi"]``),
``compression=`` ("g4" or "none"), ``position=(x, y)`` and ``lossy=True``
(store the nearest resolution the format holds). An image that is not of
mode "1" is refused: convert it first, as no silent thresholding is done.
A page whose data is damaged part of the way raises :class:`lumpda.DamagedError`,
unless ``ImageFile.LOAD_TRUNCATED_IMAGES`` is set, as for Pillow's own formats.
"""
from PIL import Image, ImageFile

from . import _lumpda
from .page import open as _open_page
from .writing import write as _write

FORMAT = "PDA"
_DECODER = "lumpda"
_DIGITS = range(0x30, 0x3A)


def _accept(prefix):
    """A PDA document begins with a record: a type digit 0 to 3, then digits up
    to a field's comma or the record's line feed."""
    if prefix[:1] not in (b"0", b"1", b"2", b"3"):
        return False
    for byte in prefix[1:]:
        if byte not in _DIGITS:
            return byte in (0x2C, 0x0A)
    return True


class PdaImageFile(ImageFile.ImageFile):
    format = FORMAT
    format_description = "PDA bilevel page"

    def _open(self):
        page = _open_page(self.fp)
        self.mode = "1"
        self._size = page.size
        self.info["dpi"] = (page.dpi, page.dpi)
        self.info["compression"] = page.compression
        self.info["position"] = page.position
        width, length = page.size
        self.tile = [(_DECODER, (0, 0, width, length), 0, (page,))] if width and length else []


class _PdaDecoder(ImageFile.PyDecoder):
    """Decodes the whole page at once from the Page that _open read."""

    _pulls_fd = True

    def decode(self, buffer):
        page = self.args[0]
        bits, damage = _lumpda.decode_bits(page._attributes, page.data)
        if damage and not ImageFile.LOAD_TRUNCATED_IMAGES:
            raise page._damaged(damage, None)
        self.set_as_raw(bits, "1;I")
        return -1, 0


def _save(image, fp, filename):
    options = image.encoderinfo
    _write(fp, image, dpi=options.get("dpi"), compression=options.get("compression"),
           position=options.get("position"), lossy=options.get("lossy", False))


Image.register_open(FORMAT, PdaImageFile, _accept)
Image.register_save(FORMAT, _save)
Image.register_extension(FORMAT, ".pda")
Image.register_decoder(_DECODER, _PdaDecoder)
