"""One job of a batch, done on a worker by the library: its outputs made
whole, or why not. convert_jobs() is what the workers run; it never raises
for a job that fails but reports it, so that one bad page costs its own
document only."""
import os
from dataclasses import dataclass, field

from lumpda import _lumpda

from .planning import Job


@dataclass
class Result:
    """What became of a job: "converted", "skipped" (its outputs are there) or "failed"."""

    job: Job
    status: str
    pages: int = 0
    failures: list = field(default_factory=list)  # (file, what)
    warnings: list = field(default_factory=list)  # (file, what)

    def messages(self):
        return [f"{file}: {what}" for file, what in self.failures]

    def report_entries(self):
        """The report's entries for the job's failures."""
        return [{"source": self.job.source, "output": self.job.output, "file": file, "message": f"{file}: {what}"}
                for file, what in self.failures]


def convert_jobs(jobs, force):
    """The Result of each job, in order. Outputs that exist are complete
    (they are only ever written whole): they are skipped unless `force`."""
    return [convert(job, force) for job in jobs]


def convert(job, force):
    status, pages, _outputs, failures, warnings = _lumpda.convert(
        job.target, [os.fsencode(name) for name in job.inputs], os.fsencode(job.output),
        os.fsencode(job.page_pattern), job.title, os.fsencode(job.output_root), force)
    return Result(job, status, pages, [(os.fsdecode(file), what) for file, what in failures],
                  [(os.fsdecode(file), what) for file, what in warnings])


def failed(job, file, what):
    """The Result of a job that did not run to its end."""
    return Result(job, "failed", failures=[(file, what)])
