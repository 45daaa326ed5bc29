"""The batch's own local cluster lets no other user in: another user of the
machine (uid 65534, started through setpriv) who tries its scheduler, its
workers and its nannies can neither connect nor run code, and no server of
the cluster listens beyond 127.0.0.1."""
import json
import os
import subprocess
import sys

import psutil
import pytest

from lumpda.batch.cluster import dask_client

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
INTRUDER = os.path.join(os.path.dirname(__file__), "dask_intruder.py")


@pytest.fixture(scope="module")
def client():
    with dask_client(workers=1) as client:
        yield client


def test_another_user_can_neither_connect_nor_run_code(client, tmp_path):
    if os.getuid() != 0:
        pytest.skip("starting a process as another user needs root")
    marks = tmp_path / "marks"
    marks.mkdir(mode=0o755)  # only the cluster's own user can leave a mark here
    workers = client.scheduler_info()["workers"]
    peers = [address for address, worker in workers.items()] + [worker["nanny"] for worker in workers.values()]
    with open(INTRUDER) as script:
        intruder = script.read()

    done = subprocess.run([*NOBODY, sys.executable, "-c", intruder, str(marks), client.scheduler.address, *peers],
                          capture_output=True, text=True, timeout=60, cwd="/")

    assert done.returncode == 0, done.stderr
    outcomes = json.loads(done.stdout)
    assert os.listdir(marks) == []
    assert all(outcome.startswith("refused") for outcome in outcomes.values()), outcomes
    # The batch's own client is let in.
    assert client.submit(os.getuid, pure=False).result() == os.getuid()


def test_every_server_of_the_cluster_listens_on_the_loopback_only(client):
    this = psutil.Process()
    listening = [(process.pid, connection.laddr) for process in [this, *this.children(recursive=True)]
                 for connection in process.connections(kind="inet") if connection.status == psutil.CONN_LISTEN]
    # The scheduler and its HTTP server, and for the worker: it, its HTTP server and its nanny.
    assert len(listening) >= 5, listening
    assert all(address.ip == "127.0.0.1" for _pid, address in listening), listening
