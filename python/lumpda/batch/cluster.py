"""The Dask cluster a batch runs on: a local one of its own, or one that runs already.

Whoever can connect a client to a Dask scheduler runs any code on its
workers, as the user they run as. The batch's own cluster therefore speaks
TLS with credentials made for it alone, held in memory and given to its
workers only, so that another user of the machine cannot connect; its HTTP
servers (the dashboards) listen on 127.0.0.1 only. A cluster that runs
already is reached with the security settings Dask's own programs take.
"""
import contextlib
import logging
import os
import signal

from .worker_signals import SignalsLeftToTheBatch


def default_workers():
    """One worker process per core this process may run on."""
    return len(os.sched_getaffinity(0))


def security_of(tls_ca_file=None, tls_cert=None, tls_key=None):
    """The Security for reaching a running cluster: from the files given (as
    dask-scheduler's --tls-ca-file, --tls-cert, --tls-key), else from Dask's
    configuration (its files under ~/.config/dask, DASK_DISTRIBUTED__COMM__TLS__*)."""
    from distributed.security import Security

    if not (tls_ca_file or tls_cert or tls_key):
        return Security()
    return Security(tls_ca_file=tls_ca_file, tls_client_cert=tls_cert, tls_client_key=tls_key,
                    require_encryption=True)


@contextlib.contextmanager
def dask_client(workers=None, scheduler=None, security=None):
    """A Dask client: of the running cluster whose scheduler is at `scheduler`
    (tls://HOST:PORT or tcp://HOST:PORT) with the `security` given (default:
    Dask's configuration), else of a local cluster of `workers` processes
    (default: one per core) on 127.0.0.1, which goes when the block ends."""
    from distributed import Client, LocalCluster
    from distributed.security import Security

    if scheduler:
        with Client(scheduler, security=security_of() if security is None else security) as client:
            yield client
        return
    _start_resource_tracker_deaf_to_hangups()
    # The HTTP servers always start; on ports of their own choosing, so that
    # a second batch (or any other program on 8787) is no conflict.
    with LocalCluster(n_workers=workers or default_workers(), threads_per_worker=1, processes=True,
                      host="127.0.0.1", security=Security.temporary(), dashboard_address="127.0.0.1:0",
                      scheduler_kwargs={"dashboard": False}, worker_dashboard_address="127.0.0.1:0",
                      silence_logs=logging.CRITICAL) as cluster:
        with Client(cluster) as client:
            client.register_worker_plugin(SignalsLeftToTheBatch())
            yield client


def _start_resource_tracker_deaf_to_hangups():
    """Starts multiprocessing's resource tracker (the process that cleans up
    after the workers' semaphores) ignoring SIGHUP, as it ignores SIGINT and
    SIGTERM itself: a terminal's hangup reaches it too, and would end it under
    the batch (its successor then complains of semaphores it never knew)."""
    from multiprocessing import resource_tracker

    kept = signal.signal(signal.SIGHUP, signal.SIG_IGN)
    try:
        resource_tracker.ensure_running()
    finally:
        signal.signal(signal.SIGHUP, kept)
