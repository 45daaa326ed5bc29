"""A worker plugin of the batch's own cluster: each worker process leaves
SIGINT and SIGHUP to the batch.

A terminal sends them to every process of its foreground group, the workers
among them: on Ctrl-C each worker would print its own traceback, on a
hangup each would die under its task. The batch stops its tasks, counts
what they did, and ends its workers itself."""
import signal

from distributed.diagnostics.plugin import WorkerPlugin


class SignalsLeftToTheBatch(WorkerPlugin):
    """Ignores SIGINT and SIGHUP in the worker's process (Dask sets a plugin
    up in the thread of the worker's event loop, its process's main thread,
    and on every worker that starts later too)."""

    name = "lumpda-batch-signals"

    def setup(self, worker):
        for number in (signal.SIGINT, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
