"""Outputs that appear whole or not at all.

The file is made without a name (O_TMPFILE) in the output's folder and given
its name only once it is complete and on disk, so that an interrupted or
killed batch leaves neither a partial output nor a temporary file. Where the
file system cannot make nameless files, an unpredictable temporary name is
used and removed on failure.
"""
import contextlib
import errno
import os
import secrets


@contextlib.contextmanager
def output_file(path, replace):
    """A binary file open for writing that becomes `path` when the block ends without an error.

    An existing `path` raises FileExistsError unless `replace` is true.
    """
    folder = os.path.dirname(path) or "."
    if not replace and os.path.lexists(path):
        raise FileExistsError(errno.EEXIST, "exists (give --force to replace it)", path)
    try:
        descriptor = os.open(folder, os.O_TMPFILE | os.O_WRONLY | os.O_CLOEXEC, 0o666)
    except OSError as error:
        if error.errno not in (errno.EOPNOTSUPP, errno.EISDIR, errno.EINVAL):
            raise
        yield from _named_output(path, folder, replace)
        return
    with os.fdopen(descriptor, "wb") as file:
        yield file
        file.flush()
        os.fsync(file.fileno())
        _give_name(f"/proc/self/fd/{file.fileno()}", path, folder, replace)


def _give_name(nameless, path, folder, replace):
    if not replace:
        os.link(nameless, path)  # FileExistsError when another made it meanwhile
        return
    temporary = _temporary_name(path, folder)
    os.link(nameless, temporary)
    try:
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def _named_output(path, folder, replace):
    temporary = _temporary_name(path, folder)
    descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o666)
    try:
        with os.fdopen(descriptor, "wb") as file:
            yield file
            file.flush()
            os.fsync(file.fileno())
        if replace:
            os.replace(temporary, path)
        else:
            os.link(temporary, path)
            os.unlink(temporary)
    except BaseException:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(temporary)
        raise


def _temporary_name(path, folder):
    return os.path.join(folder, f".{os.path.basename(path)}.{secrets.token_hex(8)}.tmp")
