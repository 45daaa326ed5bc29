"""Document names and file objects as the library takes them and as messages show them, and the compressions' names."""
import os

from . import _lumpda

# A page's compression by its Python name, and back.
COMPRESSIONS = {
    "g4": _lumpda.Compression.GROUP4,
    "g3": _lumpda.Compression.GROUP3,
    "none": _lumpda.Compression.NONE,
}
COMPRESSION_NAMES = {value: name for name, value in COMPRESSIONS.items()}


def is_file_object(name):
    """True for an open file (anything with read or write), as opposed to a name."""
    return hasattr(name, "read") or hasattr(name, "write")


def descriptor_of(file, seekable):
    """The OS descriptor of a file object, one that can seek if ``seekable``; else None.

    Through a descriptor the library reads and writes itself, with the GIL
    released. A file object without one (``io.BytesIO``), and for reading
    one that cannot seek (a pipe, whose object may hold bytes it read
    ahead), is read and written with its own read() and write().
    """
    try:
        if seekable and not file.seekable():
            return None
        return file.fileno()
    except (AttributeError, OSError, ValueError):  # io.UnsupportedOperation is both
        return None


def encoded(name):
    """A path, os.PathLike, file:// or mem:// name or URL as the library's bytes.

    Bytes stay as they are, so that a local file name that is no UTF-8 still
    names its file.
    """
    try:
        return os.fsencode(os.fspath(name))
    except TypeError:
        raise TypeError(f"a document name is a str, bytes or os.PathLike, not {type(name).__name__}") from None


def display(name):
    """The name of a document or file object for messages."""
    if is_file_object(name):
        name = getattr(name, "name", None)
        if not isinstance(name, (str, bytes, os.PathLike)):
            return "memory"
    return os.fsdecode(os.fspath(name))


def shown(text):
    """A name, or a message that holds names, as the terminal and JSON show
    it, by the library's rule (pdatool's too): a control byte (0x00 to 0x1f,
    0x7f) and a byte that is not part of valid UTF-8 as \\xHH (lower-case
    hexadecimal), the rest as it is. No name can then move the cursor or
    forge a line, and every JSON output is valid UTF-8. `text` is bytes, or a
    str from os.fsdecode (bytes that are no UTF-8 held as surrogates)."""
    return _lumpda.printable_text(text if isinstance(text, bytes) else os.fsencode(text))
