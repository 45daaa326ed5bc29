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
    with LocalCluster(n_workers=workers or default_workers(), threads_per_worker=1, processes=True,
                      host="127.0.0.1", dashboard_address=None, silence_logs=logging.CRITICAL) as cluster:
        with Client(cluster) as client:
            yield client
