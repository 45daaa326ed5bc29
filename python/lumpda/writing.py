"""Writing PDA pages: lumpda.write."""
import numbers
import os as _os

import numpy as _numpy
from PIL import Image as _Image

from . import _lumpda
from .errors import DamagedError, UnrepresentableError, UnsupportedError, refuse
from .names import COMPRESSIONS, descriptor_of, display, encoded, is_file_object
from .page import Page

_CONVERT_HINT = ('a PDA page is bilevel; convert it first: image.convert("1") dithers, '
                 'image.convert("L").point(lambda v: 255 if v >= 128 else 0, "1") thresholds')


def write(name, source, *, dpi=None, compression=None, position=None, lossy=False, overwrite=False,
          size=None, fill_order=1, verify=False):
    """Writes a PDA document holding one page.

    ``name`` is a local path (str, bytes or :class:`os.PathLike`; ``"-"`` is
    a file of that name, as any other), a ``file://`` or ``mem://`` name, or a
    binary file object open for writing: the whole document is made, then
    written at the object's position (through its descriptor when it has one,
    else with its ``write()``). ``source`` is one of:

    - a Pillow image of mode ``"1"`` (any other mode is refused: convert it first);
    - a numpy ``bool`` array of shape ``(length, width)``, True for ink;
    - a :class:`Page` from :func:`lumpda.open`, written with its data unchanged;
    - compressed bytes (``bytes``, ``bytearray``, ``memoryview``), stored exactly
      as given, with ``size=(width, length)`` and their ``compression`` and
      ``fill_order``.

    ``dpi`` is the resolution, one number or an ``(x, y)`` pair as Pillow's
    ``info["dpi"]``; it defaults to the image's ``info["dpi"]`` or the page's
    own, and is needed for arrays and bytes. A PDA page holds exactly
    1200 / d dots per inch for a whole d from 1 to 99, the same across and
    down, and sizes and positions up to 99999 units of 1/1200 inch: anything
    else raises :class:`lumpda.UnrepresentableError`, unless ``lossy=True``
    takes the nearest value the format holds.

    ``compression`` is ``"g4"`` (the default for pixels, which are coded as
    CCITT Group 4), ``"none"``, or for bytes and pages also ``"g3"``; a page is
    written in its own compression unless another is asked for, in which case
    its pixels are coded again. ``position=(x, y)`` places the image on the
    paper, in pixels (default: the page's own, else (0, 0)).

    Bytes and pages are stored without being decoded; ``verify=True`` decodes
    them first, a row at a time, and raises :class:`lumpda.DamagedError`,
    writing nothing, when they do not decode whole (damaged, or going on past
    the last row). Decoding costs about ten times what writing the bytes of a
    fax page does.

    An existing document is replaced only with ``overwrite=True``, else
    :class:`lumpda.ExistsError` (a :class:`FileExistsError`) is raised and the
    file is left as it was. The document appears whole or not at all. The GIL
    is released while pixels are coded and bytes written.

    >>> lumpda.write("scan.pda", image, dpi=200)            # a mode "1" image
    >>> lumpda.write("scan.pda", pixels, dpi=300, overwrite=True)
    """
    where = display(name)
    attributes, data = _page_of(where, source, dpi, compression, position, lossy, size, fill_order)
    if verify:
        problem = _lumpda.check_page_data(attributes, data)
        if problem:
            raise refuse(DamagedError, where, "cannot store the page as it is", problem, "ERR_BAD_FORMAT")
    if is_file_object(name):
        _write_to_file_object(name, where, attributes, data, lossy)
    else:
        _lumpda.write_page(encoded(name), attributes, data, overwrite, lossy)


def _write_to_file_object(file, where, attributes, data, lossy):
    fd = descriptor_of(file, seekable=False)
    if fd is None:
        file.write(_lumpda.page_document(attributes, data, lossy))
        return
    file.flush()  # what the object holds goes first, and the descriptor stands at its position
    _lumpda.write_page_to_descriptor(fd, attributes, data, lossy, where)
    if file.seekable():
        file.seek(_os.lseek(fd, 0, _os.SEEK_CUR))  # the object's position follows the descriptor's


def _page_of(where, source, dpi, compression, position, lossy, size, fill_order):
    """(Attributes, data) of what is to be written."""
    if isinstance(source, Page):
        return _page_from_page(where, source, dpi, compression, position, lossy)
    if isinstance(source, (bytes, bytearray, memoryview)):
        return _page_from_bytes(where, source, dpi, compression, position, lossy, size, fill_order)
    if isinstance(source, _Image.Image):
        return _page_from_image(where, source, dpi, compression, position, lossy)
    return _page_from_pixels(where, _pixels_of(source), dpi, compression, position, lossy)


def _page_from_page(where, page, dpi, compression, position, lossy):
    compression = compression or page.compression
    dpi = page.dpi if dpi is None else dpi
    position = page.position if position is None else position
    if compression == page.compression:
        return _attributes(where, compression, page.size, dpi, position, page.fill_order, lossy), page.data
    return _page_from_pixels(where, page.to_numpy(), dpi, compression, position, lossy)


def _page_from_bytes(where, data, dpi, compression, position, lossy, size, fill_order):
    if size is None:
        raise TypeError("write() needs size=(width, length) for compressed bytes")
    if dpi is None:
        raise TypeError("write() needs dpi= for compressed bytes")
    return _attributes(where, compression or "g4", size, dpi, position, fill_order, lossy), data


def _page_from_image(where, image, dpi, compression, position, lossy):
    if image.mode != "1":
        raise refuse(UnsupportedError, where, f'cannot write an image of mode "{image.mode}"', _CONVERT_HINT,
                     "ERR_NOT_SUPPORTED")
    if dpi is None:
        dpi = image.info.get("dpi")
        if dpi is None:
            raise refuse(UnrepresentableError, where, "the image carries no resolution",
                         "give it: dpi=300", "ERR_INVALID_PARAMETER")
    width, length = image.size
    bits = image.tobytes("raw", "1;I")
    compression = compression or "g4"
    if compression == "g4":
        data = _lumpda.encode_bits(bits, width, length)
    elif compression == "none":
        data = _lumpda.pack_pixels(~_numpy.asarray(image))  # Pillow: True is white
    else:
        raise _pixels_not_codable(where, compression)
    return _attributes(where, compression, image.size, dpi, position, 1, lossy), data


def _page_from_pixels(where, pixels, dpi, compression, position, lossy):
    if dpi is None:
        raise TypeError("write() needs dpi= for an array of pixels")
    compression = compression or "g4"
    if compression == "g4":
        data = _lumpda.encode_pixels(pixels)
    elif compression == "none":
        data = _lumpda.pack_pixels(pixels)
    else:
        raise _pixels_not_codable(where, compression)
    length, width = pixels.shape
    return _attributes(where, compression, (width, length), dpi, position, 1, lossy), data


def _pixels_of(source):
    pixels = _numpy.asarray(source)
    if pixels.dtype != bool:
        raise TypeError(f"a page's pixels are a bool array (True for ink), not {pixels.dtype}: "
                        "for grey values use `array < 128`, for 0 and 1 `array != 0`")
    if pixels.ndim != 2:
        raise ValueError(f"a page's pixels are a 2-D array of shape (length, width), not of {pixels.ndim} dimensions")
    return pixels


def _pixels_not_codable(where, compression):
    if compression in COMPRESSIONS:
        return refuse(UnsupportedError, where, f'cannot code pixels as "{compression}"',
                      'pixels are coded as "g4" or stored as "none"; a Group 3 page is written from its bytes',
                      "ERR_NOT_SUPPORTED")
    return _unknown_compression(where, compression)


def _unknown_compression(where, compression):
    return refuse(UnsupportedError, where, f"no compression {compression!r}",
                  'a PDA page holds "g4", "g3" or "none"', "ERR_NOT_SUPPORTED")


def _attributes(where, compression, size, dpi, position, fill_order, lossy):
    if compression not in COMPRESSIONS:
        raise _unknown_compression(where, compression)
    width, length = (int(side) for side in size)
    x, y = (0, 0) if position is None else (int(p) for p in position)
    return _lumpda.Attributes(COMPRESSIONS[compression], width, length, _divisor(where, dpi, lossy), x, y,
                              int(fill_order))


def _divisor(where, dpi, lossy):
    """The divisor d of the page's 1200 / d dpi."""
    if isinstance(dpi, (tuple, list)):
        across, down = (float(value) for value in dpi)
        if not lossy and abs(across - down) > 1e-9 * max(across, down):
            raise refuse(UnrepresentableError, where, f"cannot store a resolution of {across:g} x {down:g} dpi",
                         "a page has one resolution across and down; lossy=True takes the across one",
                         "ERR_INVALID_PARAMETER")
        dpi = across
    if not isinstance(dpi, numbers.Real):
        raise TypeError(f"dpi is a number or an (x, y) pair, not {type(dpi).__name__}")
    try:
        return _lumpda.divisor_for_dpi(float(dpi), lossy)
    except UnrepresentableError as error:
        hint = "" if lossy else ", which lossy=True takes"
        raise refuse(UnrepresentableError, where, error.problem, error.reason + hint, error.status_name) from None

