"""One job of a batch done on a worker: its output made whole, or why not.

convert_jobs() is what the workers run; it never raises for a job that
fails but reports it, so that one bad page costs its own output only.
"""
import os
from dataclasses import dataclass

import lumpda
from lumpda import _lumpda

from .output_file import output_file
from .tree_plan import Job


@dataclass
class Result:
    """What became of a job: "converted", "skipped" (its output is there) or "failed"."""

    job: Job
    status: str
    pages: int = 0
    message: str = ""

    def failure(self):
        """The report's entry for a failed job."""
        return {"source": self.job.source, "output": self.job.output, "message": self.message}


def convert_jobs(jobs, force):
    """The Result of each job, in order. Outputs that exist are complete
    (they are only ever written whole): they are skipped unless `force`."""
    return [convert(job, force) for job in jobs]


def convert(job, force):
    """Makes the job's output; its Result."""
    try:
        os.makedirs(os.path.dirname(job.output) or ".", exist_ok=True)
        return _CONVERTERS[job.target](job, force)
    except (lumpda.Error, OSError) as error:
        return Result(job, "failed", message=_message(job, error))


def _message(job, error):
    if isinstance(error, lumpda.Error) or not isinstance(error, OSError):
        return str(error)
    where = error.filename if error.filename else job.output
    return f"{where}: {error.strerror or error}"


def _skipped(job, force, pages):
    return None if force or not os.path.lexists(job.output) else Result(job, "skipped", pages)


def _to_tiff(job, force):
    done = _skipped(job, force, len(job.inputs))
    if done:
        return done
    pages = [lumpda.open(name) for name in job.inputs]
    _lumpda.export_tiff(os.fsencode(job.output), [(page._attributes, page.data) for page in pages], force)
    return Result(job, "converted", len(pages))


def _to_pdf(job, force):
    done = _skipped(job, force, len(job.inputs))
    if done:
        return done
    images = [lumpda.open(name).to_image() for name in job.inputs]
    with output_file(job.output, force) as file:
        images[0].save(file, "PDF", save_all=True, append_images=images[1:], resolution=images[0].info["dpi"][0])
    return Result(job, "converted", len(images))


def _to_png(job, force):
    done = _skipped(job, force, 1)
    if done:
        return done
    image = lumpda.open(job.inputs[0]).to_image()
    with output_file(job.output, force) as file:
        image.save(file, "PNG", dpi=image.info["dpi"])
    return Result(job, "converted", 1)


def _to_pda(job, force):
    """Every page of a TIFF as a PDA page: NAME.pda for one page, NAME-1.pda,
    NAME-2.pda, ... for more. Pages whose output is there are skipped."""
    pages = _lumpda.import_tiff(os.fsencode(job.inputs[0]), False)
    stem, ending = os.path.splitext(job.output)
    names = [job.output] if len(pages) == 1 else [f"{stem}-{number}{ending}" for number in range(1, len(pages) + 1)]
    written = 0
    for name, (attributes, data, _verbatim, _warnings) in zip(names, pages):
        if force or not os.path.lexists(name):
            _lumpda.write_page(os.fsencode(name), attributes, data, force, False)
            written += 1
    return Result(job, "converted" if written else "skipped", len(pages))


_CONVERTERS = {"tiff": _to_tiff, "pdf": _to_pdf, "png": _to_png, "pda": _to_pda}
