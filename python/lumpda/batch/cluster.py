"""The Dask cluster a batch runs on: a local one of its own, or one that runs already."""
import contextlib
import logging
import os


def default_workers():
    """One worker process per core this process may run on."""
    return len(os.sched_getaffinity(0))


@contextlib.contextmanager
def dask_client(workers=None, scheduler=None):
    """A Dask client: of the running cluster whose scheduler is at `scheduler`
    (tcp://HOST:PORT), else of a local cluster of `workers` processes (default:
    one per core) on 127.0.0.1, which goes when the block ends."""
    from distributed import Client, LocalCluster

    if scheduler:
        with Client(scheduler) as client:
            yield client
        return
    # The scheduler's HTTP server always starts; on a port of its own choosing,
    # so that a second batch (or any other program on 8787) is no conflict.
    with LocalCluster(n_workers=workers or default_workers(), threads_per_worker=1, processes=True,
                      host="127.0.0.1", dashboard_address="127.0.0.1:0", scheduler_kwargs={"dashboard": False},
                      silence_logs=logging.CRITICAL) as cluster:
        with Client(cluster) as client:
            yield client
