"""The batch on a cluster that runs already: a dask-scheduler and two
dask-worker processes on 127.0.0.1, started here as a user would start them."""
import os
import subprocess
import threading

import numpy
import pytest
from distributed import Client
from PIL import Image

from support import batch, files_below, write_pages

DASK_SCHEDULER = "/usr/bin/dask-scheduler"
DASK_WORKER = "/usr/bin/dask-worker"


@pytest.fixture(scope="module")
def scheduler_address(tmp_path_factory):
    if not (os.access(DASK_SCHEDULER, os.X_OK) and os.access(DASK_WORKER, os.X_OK)):
        pytest.skip("Debian's python3-distributed gives no dask-scheduler and dask-worker here")
    folder = tmp_path_factory.mktemp("cluster")
    scheduler = subprocess.Popen([DASK_SCHEDULER, "--host", "127.0.0.1", "--port", "0", "--no-dashboard"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    workers = []
    try:
        address = _announced_address(scheduler)
        for _ in range(2):
            workers.append(subprocess.Popen([DASK_WORKER, address, "--nworkers", "1", "--nthreads", "1",
                                             "--host", "127.0.0.1", "--no-dashboard"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=folder))
        with Client(address, timeout="30s") as client:
            client.wait_for_workers(2, timeout=60)
            yield address
            # Ending the cluster through its scheduler is quicker than a signal to each worker's nanny.
            client.shutdown()
    finally:
        for process in [*workers, scheduler]:
            if process.poll() is None:
                process.terminate()
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def _announced_address(scheduler):
    """The scheduler's address, from the line it logs once it listens."""
    for line in scheduler.stderr:
        if "Scheduler at:" in line:
            # The rest of its log must keep flowing, or the scheduler blocks on a full pipe.
            threading.Thread(target=scheduler.stderr.read, daemon=True).start()
            return line.split("Scheduler at:")[1].strip()
    raise AssertionError(f"dask-scheduler ended ({scheduler.wait()}) without saying where it listens")


def test_the_batch_runs_on_the_workers_of_a_running_cluster(scheduler_address, tmp_path):
    names = [f"letter/page{number}.pda" for number in range(1, 25)] + ["memo/page1.pda"]
    inks = write_pages(tmp_path / "archive", names)
    destination = tmp_path / "out"
    before = _work_done(scheduler_address)

    done = batch(tmp_path / "archive", destination, "--to", "png", "--scheduler", scheduler_address)

    assert done.returncode == 0, done.stderr
    assert "25 converted, 0 skipped, 0 failed" in done.stdout
    assert done.stderr == ""
    assert files_below(destination) == sorted("archive/" + name[:-4] + ".png" for name in names)
    for name in ["letter/page7.pda", "memo/page1.pda"]:
        with Image.open(destination / "archive" / (name[:-4] + ".png")) as image:
            numpy.testing.assert_array_equal(~numpy.asarray(image.convert("1")), inks[name])
    after = _work_done(scheduler_address)
    assert all(after[worker] > before[worker] for worker in before), (before, after)


def _work_done(address):
    """How far each worker has come: its count of task state transitions."""
    with Client(address) as client:
        return client.run(lambda dask_worker: dask_worker.transition_counter)
