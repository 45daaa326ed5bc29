"""Document names as the library takes them, and the compressions' names."""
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
