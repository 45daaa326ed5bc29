"""One job of a batch, done on a worker by the library: its outputs made
whole, or why not. convert_jobs() is what the workers run; it never raises
for a job that fails but reports it, so that one bad page costs its own
document only."""
import os
import time
from dataclasses import dataclass, field

from lumpda import _lumpda

from .planning import Job, library_target, notes_of

# Seconds between a task's questions whether the batch is stopping: each is
# a round trip to the scheduler, which a small page need not wait for.
_STOP_ASKED_EVERY = 0.1


@dataclass
class Result:
    """What became of a job: "converted", "skipped" (its outputs are there) or "failed".

    Names and messages are str as os.fsdecode gives them: bytes that are no
    UTF-8 are kept (as surrogates), so that a name still names its file;
    lumpda.names.shown() makes them fit for a terminal or JSON."""

    job: Job
    status: str
    pages: int = 0
    failures: list = field(default_factory=list)  # (file, what)
    warnings: list = field(default_factory=list)  # (file, what)


def convert_jobs(jobs, force, stop=None):
    """The Result of each job done, in order: of every job, or of those done
    before `stop` (a Dask Event) was set. Outputs that exist are complete
    (they are only ever written whole): they are skipped unless `force`."""
    results = []
    asked = None
    for job in jobs:
        if stop is not None and (asked is None or time.monotonic() - asked >= _STOP_ASKED_EVERY):
            if stop.is_set():
                break
            asked = time.monotonic()
        results.append(convert(job, force))
    return results


def convert(job, force):
    arguments = (library_target(job.target), [os.fsencode(name) for name in job.inputs], os.fsencode(job.output),
                 os.fsencode(job.page_pattern), job.title, os.fsencode(job.output_root), force)
    if job.languages:
        # The engine's libraries load in the worker that first recognises, not in every one.
        from lumpda import _lumpda_recognition

        outcome = _lumpda_recognition.convert(*arguments, job.languages)
    else:
        outcome = _lumpda.convert(*arguments)
    status, pages, _outputs, failures, warnings = outcome
    return Result(job, status, pages, notes_of(failures), notes_of(warnings))


def load_languages(languages):
    """Loads the recognition languages in this worker's engine; raises
    lumpda.UnsupportedError naming the package of one not installed."""
    from lumpda import _lumpda_recognition

    _lumpda_recognition.load_languages(languages)


def failed(job, file, what):
    """The Result of a job that did not run to its end."""
    return Result(job, "failed", failures=[(file, what)])
