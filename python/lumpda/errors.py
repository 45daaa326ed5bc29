"""The errors of lumpda.

Every failure of a document, a page or a conversion raises a subclass of
:class:`Error`. Each carries what the library knows about it:

``name``
    the document's name as given (a URL's password shown as ``***``);
``status``, ``status_name``
    the driver's status code and its name (``-4401``, ``"ERR_FILE_NOT_FOUND"``);
``problem``
    what is wrong (``"no such file"``, ``"not a PDA document"``);
``reason``
    why or where, as the system or the data tell it
    (``"No such file or directory"``, ``"bad record at byte 27"``), else ``""``.

Where a built-in error fits, the class derives from it too, so that code that
handles files in general keeps working: a missing document is a
:class:`FileNotFoundError`, an output that exists a :class:`FileExistsError`,
a value the format cannot hold a :class:`ValueError`, a page too large to
decode Pillow's :class:`PIL.Image.DecompressionBombError`.
"""
import errno as _errno

from PIL.Image import DecompressionBombError as _DecompressionBombError

from . import _lumpda


class Error(Exception):
    """A failure of lumpda; ``str(error)`` is a message for a person."""

    def __init__(self, message, *, name="", status=0, status_name="", problem="", reason="", errno=0):
        super().__init__(message)
        self._keywords = {"name": name, "status": status, "status_name": status_name, "problem": problem,
                          "reason": reason, "errno": errno}
        self.message = message
        self.name = name
        self.status = status
        self.status_name = status_name
        self.problem = problem
        self.reason = reason
        if errno:
            # The attributes of OSError, for the classes that are one.
            self.errno = errno
            self.strerror = reason
            self.filename = name

    def __str__(self):
        return self.message

    def __reduce__(self):
        # OSError pickles its arguments only: the attributes travel too (to
        # and from Dask's workers, for one).
        return (_rebuilt, (type(self), self.message, self._keywords))


def _rebuilt(cls, message, keywords):
    return cls(message, **keywords)


class NotFoundError(Error, FileNotFoundError):
    """The document, or the folder it should be in, does not exist."""


class ExistsError(Error, FileExistsError):
    """The output exists and replacing it was not asked for (``overwrite=True``)."""


class PermissionDeniedError(Error, PermissionError):
    """The system refused access to the document."""


class DirectoryError(Error, IsADirectoryError):
    """The name is a folder, not a document."""


class FormatError(Error, ValueError):
    """The bytes are not a whole PDA document (or TIFF, for a TIFF import)."""


class DamagedError(FormatError):
    """The page's data is damaged part of the way.

    ``pixels`` holds what decoded: a bool array of the page's shape whose rows
    from the damage on are paper (False).
    """

    def __init__(self, message, *, pixels=None, **attributes):
        super().__init__(message, **attributes)
        self._keywords["pixels"] = pixels
        self.pixels = pixels


class UnrepresentableError(Error, ValueError):
    """A value the format cannot hold exactly: a resolution that is not 1200/d
    dots per inch, different resolutions across and down, a size or position
    beyond 99999 units of 1/1200 inch. ``lossy=True`` takes the nearest value."""


class UnsupportedError(Error, ValueError):
    """Something a PDA page cannot be: an image that is not bilevel, a compression
    other than "g4", "g3" and "none"."""


class TooLargeError(Error, _DecompressionBombError):
    """A page of more pixels than the limit set against decompression bombs
    (a few bytes of Group 4 can claim gigabytes of pixels): see
    :meth:`lumpda.Page.to_numpy`."""


class StreamError(Error, OSError):
    """Reading or writing the document's bytes failed (the system's or the server's reason says why)."""


# The class for a system error number, where one is known.
_BY_ERRNO = {
    _errno.ENOENT: NotFoundError,
    _errno.ENOTDIR: NotFoundError,
    _errno.EEXIST: ExistsError,
    _errno.EACCES: PermissionDeniedError,
    _errno.EPERM: PermissionDeniedError,
    _errno.EISDIR: DirectoryError,
}

# The class for a status name, where the error number says nothing.
_BY_STATUS = {
    "ERR_FILE_NOT_FOUND": NotFoundError,
    "ERR_PATH_NOT_FOUND": NotFoundError,
    "ERR_ACCESS_DENIED": PermissionDeniedError,
    "ERR_BAD_FORMAT": FormatError,
    "ERR_SHORT_READ": FormatError,
    "ERR_NO_SUCH_PAGE": FormatError,
    "ERR_INVALID_PARAMETER": UnrepresentableError,
    "ERR_FIELD_OVERFLOW": UnrepresentableError,
    "ERR_LENGTH_OVERFLOW": UnrepresentableError,
    "ERR_NOT_SUPPORTED": UnsupportedError,
}

# Statuses of the built-in errors, for the failures that lumpda's Python part finds itself.
_ERRNO_OF_CLASS = {
    NotFoundError: _errno.ENOENT,
    ExistsError: _errno.EEXIST,
    PermissionDeniedError: _errno.EACCES,
    DirectoryError: _errno.EISDIR,
}


def from_library(message, status, status_name, name, problem, reason, errno):
    """The exception for a failure of the library (called by the compiled module)."""
    cls = _BY_ERRNO.get(errno) or _BY_STATUS.get(status_name) or StreamError
    errno = errno or _ERRNO_OF_CLASS.get(cls, 0)
    return cls(message, name=name, status=status, status_name=status_name, problem=problem, reason=reason,
               errno=errno)


def refuse(cls, name, problem, reason, status_name, **extra):
    """An error that lumpda's Python part finds itself, worded as the library words its own."""
    status = getattr(_lumpda, status_name)
    message = f"{problem} ({reason}; {status_name})" if reason else f"{problem} ({status_name})"
    if name:
        message = f"{name}: {message}"
    return cls(message, name=name, status=status, status_name=status_name, problem=problem, reason=reason,
               errno=_ERRNO_OF_CLASS.get(cls, 0), **extra)
