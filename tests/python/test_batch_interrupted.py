"""An interrupted batch leaves no partial output and no temporary file,
counts what it did, says so in its summary and its report, and a second run
converts what the first left: the batch on a local cluster of its own
(--workers 2), on a terminal, in a process group of its own as a shell
starts a job, stopped by a real signal sent as a terminal (Ctrl-C, a
hangup: to the whole group) or kill (to the batch alone) sends it."""
import json
import os
import pty
import re
import select
import signal
import subprocess
import time

import numpy
import pytest
from PIL import Image

from lumpda.batch import command_line
from support import archive_of_large_pages, batch, batch_command, files_below

PAGES = 60


@pytest.fixture
def archive(tmp_path):
    return archive_of_large_pages(tmp_path, PAGES)


@pytest.mark.parametrize("number, to_the_group", [(signal.SIGINT, True), (signal.SIGHUP, True),
                                                  (signal.SIGTERM, False)], ids=["SIGINT", "SIGHUP", "SIGTERM"])
def test_an_interrupted_batch_counts_what_it_did_and_resumes(archive, tmp_path, number, to_the_group):
    destination = tmp_path / "out"
    report = tmp_path / "report.json"

    terminal, process, workers = _interrupted_batch(archive, destination, report, number, to_the_group)

    assert process.returncode == 128 + number, terminal
    assert "documents" in terminal and "pages/s" in terminal  # the progress bar, drawn on the terminal
    assert "Traceback" not in terminal and "KeyboardInterrupt" not in terminal, terminal
    assert not _still_running(workers), "worker processes outlived the batch"
    left = files_below(destination)
    assert 0 < len(left) < PAGES, "the signal came before the first output or after the last"
    assert all(name.endswith(".png") and not os.path.basename(name).startswith(".") for name in left), left
    for name in left:
        _assert_whole_png(destination / name)
    # The counts are of the outputs made.
    summary = process.stdout.read()
    assert re.search(rf"^lumpda.batch: interrupted: {len(left)} converted, 0 skipped, 0 failed \(", summary, re.M), \
        (summary, len(left))
    written = json.loads(report.read_text())
    assert (written["converted"], written["skipped"], written["failed"]) == (len(left), 0, 0)

    again = batch(archive, destination, "--to", "png", "--workers", "2")

    assert again.returncode == 0, again.stderr
    assert f"{PAGES - len(left)} converted, {len(left)} skipped, 0 failed" in again.stdout
    assert files_below(destination) == sorted(f"archive/box/page{n}.png" for n in range(1, PAGES + 1))


def test_a_signal_that_lands_in_a_finalizer_still_ends_the_batch():
    """Python drops an exception raised in a finalizer: the signal must be kept all the same."""
    kept = {number: signal.getsignal(number) for number in command_line.ENDING_SIGNALS}
    try:
        interruption = command_line._Interruption()

        class ReleasedLate:
            def __del__(self):
                signal.raise_signal(signal.SIGTERM)

        ReleasedLate()

        with pytest.raises(command_line.Interrupted) as raised:
            interruption.raise_if_caught()
        assert raised.value.number == signal.SIGTERM
    finally:
        for number, handler in kept.items():
            signal.signal(number, handler)


def _interrupted_batch(source, destination, report, number, to_the_group):
    """Runs the batch with its standard error on a terminal and sends it the
    signal once the progress bar shows; what the terminal showed, the ended
    process, and the worker processes it had."""
    controller, terminal = pty.openpty()
    process = subprocess.Popen(batch_command(source, destination, "--to", "png", "--workers", "2",
                                             "--report", report),
                               stdout=subprocess.PIPE, stderr=terminal, text=True, start_new_session=True)
    os.close(terminal)
    shown = _read_until(controller, b"pages/s")
    workers = _descendants(process.pid)
    if to_the_group:
        os.killpg(process.pid, number)
    else:
        process.send_signal(number)
    process.wait(timeout=120)
    shown += _read_until(controller, None)
    os.close(controller)
    return shown.decode(errors="replace"), process, workers


def _read_until(controller, wanted, timeout=120):
    """What the terminal shows until `wanted` appears (or, for None, until it closes)."""
    shown = b""
    deadline = time.monotonic() + timeout
    while wanted is None or wanted not in shown:
        ready, _, _ = select.select([controller], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            raise AssertionError(f"the terminal showed no {wanted!r} in {timeout} s: {shown!r}")
        try:
            chunk = os.read(controller, 4096)
        except OSError:  # the other side has closed
            chunk = b""
        if not chunk:
            if wanted is None:
                return shown
            raise AssertionError(f"the batch ended before it showed {wanted!r}: {shown!r}")
        shown += chunk
    return shown


def _descendants(pid):
    found = []
    for child in _children(pid):
        found += [child, *_descendants(child)]
    return found


def _children(pid):
    children = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as file:
                children += [int(child) for child in file.read().split()]
        except FileNotFoundError:
            pass
    return children


def _still_running(pids, timeout=30):
    """The processes of `pids` that have not ended within `timeout` seconds. A
    process that has just closed its last descriptor (so the terminal has
    closed) is still running for a moment before it ends: only one that stays
    is an orphan."""
    deadline = time.monotonic() + timeout
    while (running := [pid for pid in pids if _running(pid)]) and time.monotonic() < deadline:
        time.sleep(0.05)
    return running


def _running(pid):
    try:
        with open(f"/proc/{pid}/stat") as file:
            return file.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def _assert_whole_png(path):
    with Image.open(path) as image:
        image.load()
        assert image.size == (800, 1100)
        assert numpy.asarray(image.convert("1")).any()
