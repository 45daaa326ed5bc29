"""lumpda: PDA page images in Python.

A PDA document holds one bilevel page: its compressed bytes (CCITT Group 4,
CCITT Group 3 or none) and their attributes. This package reads and writes
them through the lumpda application library, with numpy and Pillow:

>>> import lumpda
>>> page = lumpda.open("scan.pda")            # a path, URL, mem:// name or file
>>> page.compression, page.size, page.dpi
('g4', (1728, 2200), 200.0)
>>> pixels = page.to_numpy()                  # bool (length, width), True = ink
>>> lumpda.write("copy.pda", pixels, dpi=page.dpi)
>>> page.ocr().text                           # the recognised text; .words with their boxes

Importing lumpda registers the format "PDA" with Pillow:
``Image.open("scan.pda")`` gives a mode "1" image with its dpi, and
``image.save("scan.pda", dpi=(200, 200))`` writes Group 4.

``python3 -m lumpda.batch SRC DST --to pdf`` converts a whole tree on a Dask
cluster (see :mod:`lumpda.batch`). Errors are :class:`lumpda.Error` subclasses
(see :mod:`lumpda.errors`).
"""
from .errors import (DamagedError, Error, ExistsError, FormatError, DirectoryError, NotFoundError,
                     PermissionDeniedError, StreamError, TooLargeError, UnrepresentableError, UnsupportedError)
from .page import Page, open
from .writing import write
from . import pillow_plugin as _pillow_plugin  # registers "PDA" with Pillow

__all__ = ["open", "write", "Page", "Error", "NotFoundError", "ExistsError", "PermissionDeniedError",
           "DirectoryError", "FormatError", "DamagedError", "UnrepresentableError", "UnsupportedError",
           "TooLargeError", "StreamError"]
