"""The batch's JSON report: the counts and every failure, written whole."""
import json
import os

from lumpda import _lumpda
from lumpda.names import encoded, shown


def write_report(path, summary):
    """Writes the report, pdatool's --report schema: the counts and every
    failure, names shown as on the terminal (so that the file is valid
    UTF-8). It goes where pdatool's would: a file takes the name only once
    it is complete, a link is followed, a FIFO or a device is written in
    place, a FIFO that nothing reads is refused at once."""
    failures = [{key: shown(value) for key, value in failure.items()} for failure in summary.failures]
    report = {"converted": summary.converted, "skipped": summary.skipped, "failed": summary.failed,
              "failures": failures}
    text = json.dumps(report, indent=1, ensure_ascii=False).encode() + b"\n"
    output = _lumpda.Output(encoded(path), True)
    with os.fdopen(output.descriptor, "wb", closefd=False) as file:  # the Output's own descriptor
        file.write(text)
    output.commit()
