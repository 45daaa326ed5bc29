"""The batch's JSON report: the counts and every failure, written whole."""
import contextlib
import json
import os
import tempfile

from lumpda.names import shown


def write_report(path, summary):
    """Writes the report, pdatool's --report schema: the counts and every
    failure, names shown as on the terminal (so that the file is valid
    UTF-8). It replaces `path` only once it is complete."""
    failures = [{key: shown(value) for key, value in failure.items()} for failure in summary.failures]
    report = {"converted": summary.converted, "skipped": summary.skipped, "failed": summary.failed,
              "failures": failures}
    with _replacing(path) as file:
        file.write(json.dumps(report, indent=1, ensure_ascii=False).encode() + b"\n")


@contextlib.contextmanager
def _replacing(path):
    """A file that takes the place of `path` when the block ends without an
    error; otherwise nothing is left (mkstemp's unpredictable, exclusive name)."""
    descriptor, temporary = tempfile.mkstemp(dir=os.path.dirname(path) or ".",
                                             prefix=f".{os.path.basename(path)}.", suffix=".tmp")
    try:
        with os.fdopen(descriptor, "wb") as file:
            yield file
            file.flush()
            os.fsync(descriptor)
        os.replace(temporary, path)
    except BaseException:
        with contextlib.suppress(FileNotFoundError):
            os.unlink(temporary)
        raise
