"""Running a batch's jobs on a Dask cluster and counting what became of them."""
import time
import uuid
from dataclasses import dataclass, field

from .conversions import convert_jobs, failed, load_languages
from .planning import DOCUMENT_TARGETS, TEXT_TARGETS, plan

# Tasks kept in flight per worker thread: enough that none waits for the next.
_TASKS_IN_FLIGHT_PER_THREAD = 4
# Single files go to the workers several to a task, so that Dask's cost per
# task does not outweigh a small page's; as many as keep each thread busy.
_MOST_FILES_PER_TASK = 32


@dataclass
class Summary:
    """The counts of a batch (jobs converted, skipped and failed, pages converted) and its failures."""

    converted: int = 0
    skipped: int = 0
    failed: int = 0
    pages: int = 0
    seconds: float = 0.0
    # (the job's place in the plan, its failure), in the order the results came.
    _failures: list = field(default_factory=list, repr=False)

    @property
    def failures(self):
        """Each failure as {"output", "file", "message"}: those of inputs that
        gave no job first (output ""), then those of the jobs in the order
        planned, whatever order they were done in. Names are str as
        os.fsdecode gives them."""
        return [failure for _place, failure in sorted(self._failures, key=lambda kept: kept[0])]

    def count(self, result, place):
        """Counts the Result of the job at `place` in the plan."""
        setattr(self, result.status, getattr(self, result.status) + 1)
        self._failures += [(place, {"output": result.job.output, "file": file, "message": what})
                           for file, what in result.failures]
        if result.status == "converted":
            self.pages += result.pages

    def count_unplanned(self, file, what):
        """An input that gave no job: a folder that cannot be read."""
        self.failed += 1
        self._failures.append((-1, {"output": "", "file": file, "message": what}))

    def line(self):
        rate = f", {self.pages / self.seconds:.0f} pages/s" if self.seconds > 0 and self.pages else ""
        return (f"{self.converted} converted, {self.skipped} skipped, {self.failed} failed "
                f"({self.pages} pages in {self.seconds:.1f} s{rate})")


def convert_tree(client, source, destination, target, force=False, watcher=None, summary=None, *, lang="eng",
                 ocr=False):
    """Converts the tree (see planning) on the client's cluster; the Summary.

    The text targets (text, hocr, json), and pdf with `ocr` (each page's
    words laid, invisible, over its image), read the pages in the
    recognition languages `lang` ("eng", "deu+eng"), which are loaded on a
    worker first: one not installed raises lumpda.UnsupportedError naming its
    package before any job runs (lumpda.UnrepresentableError for `lang`
    that is no list of names). No other failure is raised: each is counted.

    `watcher`, when given, hears of the jobs as they are planned
    (watcher.planned(plan)) and of each Result as it comes in
    (watcher.finished(result)); where it has a stopping() that turns True,
    the batch ends early, as run_jobs() says. The counts go into `summary`
    (a new Summary when none is given) as the results come, so that an
    interrupted batch still has its counts."""
    start = time.monotonic()
    if ocr and target != "pdf":
        raise ValueError(f"ocr is for the target pdf, not {target!r}")
    summary = Summary() if summary is None else summary
    languages = lang if ocr or target in TEXT_TARGETS else ""
    if languages:
        client.submit(load_languages, languages, pure=False).result()
    planned = plan(source, destination, target, languages)
    for file, what in planned.failures:
        summary.count_unplanned(file, what)
    if watcher:
        watcher.planned(planned)
    places = {job: place for place, job in enumerate(planned.jobs)}

    def take(result):
        summary.count(result, places[result.job])
        summary.seconds = time.monotonic() - start
        if watcher:
            watcher.finished(result)

    run_jobs(client, planned.jobs, force, take, per_task=1 if target in DOCUMENT_TARGETS else None,
             stopping=getattr(watcher, "stopping", None))
    summary.seconds = time.monotonic() - start
    return summary


def run_jobs(client, jobs, force, take, per_task=None, stopping=None):
    """Runs the jobs on the cluster, handing each Result to `take` as it comes.

    A task that fails as a whole (its worker died, or cannot import lumpda)
    fails each of its jobs with the reason. When `stopping()` (asked after
    each result) turns True, no task starts any more, those running end
    after the job they are at, and their results are taken before this
    returns: the counts are those of the work done, and no output is
    written once the batch has ended. Interrupted by an exception, it waits
    for the running tasks the same way, without their results; a second
    exception then ends the wait, and the tasks still running stop at their
    next job."""
    from distributed import Event, as_completed, wait

    threads = max(1, sum(client.nthreads().values()))
    if per_task is None:
        per_task = max(1, min(_MOST_FILES_PER_TASK, len(jobs) // (threads * _TASKS_IN_FLIGHT_PER_THREAD)))
    tasks = iter([jobs[i:i + per_task] for i in range(0, len(jobs), per_task)])
    stop = Event(f"lumpda-batch-stop-{uuid.uuid4().hex}", client=client)
    running = {}
    completed = as_completed()

    def submit_next():
        task = next(tasks, None)
        if task is not None:
            future = client.submit(convert_jobs, task, force, stop, pure=False)
            running[future] = task
            completed.add(future)

    def take_results(future):
        for result in _results_of(future, running.pop(future)):
            take(result)

    try:
        try:
            for _ in range(threads * _TASKS_IN_FLIGHT_PER_THREAD):
                if stopping and stopping():
                    break
                submit_next()
            for future in completed:
                take_results(future)
                if stopping and stopping():
                    break
                submit_next()
        except BaseException:
            if running:
                stop.set()
                wait(list(running))
                running.clear()
            raise
        if running:
            stop.set()
            for future in completed:
                take_results(future)
    finally:
        if running:
            client.cancel(list(running))  # the stop stays set for those that are still running
        else:
            stop.clear()


def _results_of(future, task):
    try:
        return future.result()
    except Exception as error:  # the task as a whole: a worker's death, a missing module
        reason = f"the worker failed: {type(error).__name__}: {error}"
        return [failed(job, job.source, reason) for job in task]
