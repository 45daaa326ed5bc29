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
    if not replace and os.path.lexists(path):
        raise FileExistsError(errno.EEXIST, "exists (give --force to replace it)", path)
    folder = os.open(os.path.dirname(path) or ".", os.O_PATH | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        yield from _output_in(folder, os.path.basename(path), replace)
    finally:
        os.close(folder)


def _output_in(folder, name, replace):
    try:
        descriptor = os.open(".", os.O_TMPFILE | os.O_WRONLY | os.O_CLOEXEC, 0o666, dir_fd=folder)
    except OSError as error:
        if error.errno not in (errno.EOPNOTSUPP, errno.EISDIR, errno.EINVAL):
            raise
        yield from _named_output_in(folder, name, replace)
        return
    with os.fdopen(descriptor, "wb") as file:
        yield file
        file.flush()
        os.fsync(descriptor)
        nameless = f"/proc/self/fd/{descriptor}"
        if not replace:
            # linkat with AT_SYMLINK_FOLLOW: FileExistsError if another made it meanwhile.
            os.link(nameless, name, dst_dir_fd=folder, follow_symlinks=True)
            return
        temporary = _temporary_name(name)
        os.link(nameless, temporary, dst_dir_fd=folder, follow_symlinks=True)
        _replace(folder, temporary, name)


def _named_output_in(folder, name, replace):
    temporary = _temporary_name(name)
    descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o666,
                         dir_fd=folder)
    try:
        with os.fdopen(descriptor, "wb") as file:
            yield file
            file.flush()
            os.fsync(descriptor)
    except BaseException:
        os.unlink(temporary, dir_fd=folder)
        raise
    if replace:
        _replace(folder, temporary, name)
        return
    try:
        os.link(temporary, name, src_dir_fd=folder, dst_dir_fd=folder)
    finally:
        os.unlink(temporary, dir_fd=folder)


def _replace(folder, temporary, name):
    try:
        os.replace(temporary, name, src_dir_fd=folder, dst_dir_fd=folder)
    except BaseException:
        os.unlink(temporary, dir_fd=folder)
        raise


def _temporary_name(name):
    return f".{name}.{secrets.token_hex(8)}.tmp"
