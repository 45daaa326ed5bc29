"""The batch on a cluster that runs already: a dask-scheduler and two
dask-worker processes on 127.0.0.1 that speak TLS, started here as a user
would start them, and reached with the same certificate files."""
import os
import signal
import subprocess
import threading
import time

import numpy
import pytest
from distributed import Client
from distributed.security import Security
from PIL import Image

from support import archive_of_large_pages, batch, batch_command, files_below, write_pages

DASK_SCHEDULER = "/usr/bin/dask-scheduler"
DASK_WORKER = "/usr/bin/dask-worker"


@pytest.fixture(scope="module")
def tls_files(tmp_path_factory):
    """--tls-ca-file, --tls-cert and --tls-key with the files of a certificate
    that signs itself, as every member of the cluster (and the batch) takes them."""
    folder = tmp_path_factory.mktemp("tls")
    made = Security.temporary()
    files = []
    for option, content in (("--tls-ca-file", made.tls_ca_file), ("--tls-cert", made.tls_client_cert),
                            ("--tls-key", made.tls_client_key)):
        path = folder / option.removeprefix("--tls-")
        path.write_text(content)
        path.chmod(0o600)
        files += [option, str(path)]
    return files


@pytest.fixture(scope="module")
def security(tls_files):
    ca_file, cert, key = tls_files[1::2]
    return Security(tls_ca_file=ca_file, tls_client_cert=cert, tls_client_key=key, require_encryption=True)


@pytest.fixture(scope="module")
def scheduler_address(tmp_path_factory, tls_files, security):
    if not (os.access(DASK_SCHEDULER, os.X_OK) and os.access(DASK_WORKER, os.X_OK)):
        pytest.skip("Debian's python3-distributed gives no dask-scheduler and dask-worker here")
    folder = tmp_path_factory.mktemp("cluster")
    scheduler = subprocess.Popen([DASK_SCHEDULER, "--host", "tls://127.0.0.1", "--port", "0", "--no-dashboard",
                                  *tls_files], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    workers = []
    try:
        address = _announced_address(scheduler)
        for _ in range(2):
            workers.append(subprocess.Popen([DASK_WORKER, address, "--nworkers", "1", "--nthreads", "1",
                                             "--host", "127.0.0.1", "--no-dashboard", *tls_files],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=folder))
        with Client(address, timeout="30s", security=security) as client:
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


def test_the_batch_runs_on_the_workers_of_a_running_cluster(scheduler_address, tls_files, security, tmp_path):
    names = [f"letter/page{number}.pda" for number in range(1, 25)] + ["memo/page1.pda"]
    inks = write_pages(tmp_path / "archive", names)
    destination = tmp_path / "out"
    before = _work_done(scheduler_address, security)

    done = batch(tmp_path / "archive", destination, "--to", "png", "--scheduler", scheduler_address, *tls_files)

    assert done.returncode == 0, done.stderr
    assert "25 converted, 0 skipped, 0 failed" in done.stdout
    # Nothing of the batch's own; on a loaded machine Dask's client may still
    # note a connection that timed out while it closed.
    assert "lumpda.batch" not in done.stderr and "Traceback" not in done.stderr, done.stderr
    assert files_below(destination) == sorted("archive/" + name[:-4] + ".png" for name in names)
    for name in ["letter/page7.pda", "memo/page1.pda"]:
        with Image.open(destination / "archive" / (name[:-4] + ".png")) as image:
            numpy.testing.assert_array_equal(~numpy.asarray(image.convert("1")), inks[name])
    after = _work_done(scheduler_address, security)
    assert all(after[worker] > before[worker] for worker in before), (before, after)


def test_the_tls_settings_come_from_dasks_configuration_too(scheduler_address, tls_files, tmp_path):
    write_pages(tmp_path / "archive", ["page1.pda"])
    ca_file, cert, key = tls_files[1::2]
    configured = {**os.environ, "DASK_DISTRIBUTED__COMM__TLS__CA_FILE": ca_file,
                  "DASK_DISTRIBUTED__COMM__TLS__CLIENT__CERT": cert, "DASK_DISTRIBUTED__COMM__TLS__CLIENT__KEY": key}

    done = batch(tmp_path / "archive", tmp_path / "out", "--to", "png", "--scheduler", scheduler_address,
                 env=configured)

    assert done.returncode == 0, done.stderr
    assert files_below(tmp_path / "out") == ["archive/page1.png"]


def test_without_the_clusters_credentials_the_batch_is_not_let_in(scheduler_address, tls_files, tmp_path):
    write_pages(tmp_path / "archive", ["page1.pda"])
    # Credentials of another cluster, as a client of one that is not this one would hold.
    stranger = Security.temporary()
    folder = tmp_path / "stranger"
    folder.mkdir()
    for name, content in (("ca", stranger.tls_ca_file), ("cert", stranger.tls_client_cert),
                          ("key", stranger.tls_client_key)):
        (folder / name).write_text(content)

    done = batch(tmp_path / "archive", tmp_path / "out", "--to", "png", "--scheduler", scheduler_address,
                 "--tls-ca-file", folder / "ca", "--tls-cert", folder / "cert", "--tls-key", folder / "key",
                 env={**os.environ, "DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT": "2s"})

    assert done.returncode == 1, done.stderr
    assert f"lumpda.batch: {scheduler_address}: " in done.stderr and "Traceback" not in done.stderr
    assert not (tmp_path / "out").exists()


def test_an_interrupted_batch_leaves_nothing_running_on_the_cluster(scheduler_address, tls_files, security,
                                                                   tmp_path):
    source = archive_of_large_pages(tmp_path, 60)
    destination = tmp_path / "out"
    process = subprocess.Popen(batch_command(source, destination, "--to", "png", "--scheduler", scheduler_address,
                                             *tls_files), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    _wait_for_a_file_below(destination, process)
    process.send_signal(signal.SIGINT)
    output, errors = process.communicate(timeout=120)
    left = files_below(destination)

    assert process.returncode == 128 + signal.SIGINT, errors
    assert 0 < len(left) < 60
    assert f"interrupted: {len(left)} converted, 0 skipped, 0 failed" in output
    # Once the cluster has nothing left to do, the outputs are those the batch counted.
    with Client(scheduler_address, security=security) as client:
        deadline = time.monotonic() + 60
        while client.run_on_scheduler(lambda dask_scheduler: len(dask_scheduler.tasks)) and \
                time.monotonic() < deadline:
            time.sleep(0.05)
    assert files_below(destination) == left


def _wait_for_a_file_below(folder, process, timeout=120):
    deadline = time.monotonic() + timeout
    while not (os.path.isdir(folder) and files_below(folder)):
        assert process.poll() is None, process.communicate()
        assert time.monotonic() < deadline, f"no output in {timeout} s"
        time.sleep(0.01)


def _work_done(address, security):
    """How far each worker has come: its count of task state transitions."""
    with Client(address, security=security) as client:
        return client.run(lambda dask_worker: dask_worker.transition_counter)
