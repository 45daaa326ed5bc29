"""An interrupted batch leaves no partial output and no temporary file, and
a second run converts what the first left: the batch on a local cluster of
its own (--workers 2), on a terminal, stopped by a real signal."""
import os
import pty
import select
import shutil
import signal
import subprocess
import time

import numpy
import pytest
from PIL import Image

import lumpda
from lumpda.batch import command_line
from support import batch, batch_command, files_below, test_pattern

PAGES = 60


@pytest.fixture
def archive(tmp_path):
    """Pages large enough that a batch takes long enough to be interrupted."""
    source = tmp_path / "archive"
    (source / "box").mkdir(parents=True)
    first = source / "box" / "page1.pda"
    lumpda.write(first, test_pattern(800, 1100), dpi=200)
    for number in range(2, PAGES + 1):
        shutil.copyfile(first, source / "box" / f"page{number}.pda")
    return source


@pytest.mark.parametrize("number", [signal.SIGINT, signal.SIGTERM], ids=["SIGINT", "SIGTERM"])
def test_an_interrupted_batch_leaves_only_whole_outputs_and_resumes(archive, tmp_path, number):
    destination = tmp_path / "out"

    terminal, process, workers = _interrupted_batch(archive, destination, number)

    assert process.returncode == 128 + number, terminal
    assert "documents" in terminal and "pages/s" in terminal  # the progress bar, drawn on the terminal
    assert "interrupted: " in process.stdout.read()
    assert not _still_running(workers), "worker processes outlived the batch"
    left = files_below(destination)
    assert 0 < len(left) < PAGES, "the signal came before the first output or after the last"
    assert all(name.endswith(".png") and not os.path.basename(name).startswith(".") for name in left), left
    for name in left:
        _assert_whole_png(destination / name)

    again = batch(archive, destination, "--to", "png", "--workers", "2")

    assert again.returncode == 0, again.stderr
    assert f"{PAGES - len(left)} converted, {len(left)} skipped, 0 failed" in again.stdout
    assert files_below(destination) == sorted(f"archive/box/page{n}.png" for n in range(1, PAGES + 1))


def test_a_signal_that_lands_in_a_finalizer_still_ends_the_batch():
    """Python drops an exception raised in a finalizer: the signal must be kept all the same."""
    kept = {number: signal.getsignal(number) for number in (signal.SIGINT, signal.SIGTERM)}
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


def _interrupted_batch(source, destination, number):
    """Runs the batch with its standard error on a terminal and sends it the
    signal once the progress bar shows; what the terminal showed, the ended
    process, and the worker processes it had."""
    controller, terminal = pty.openpty()
    process = subprocess.Popen(batch_command(source, destination, "--to", "png", "--workers", "2"),
                               stdout=subprocess.PIPE, stderr=terminal, text=True)
    os.close(terminal)
    shown = _read_until(controller, b"pages/s")
    workers = _descendants(process.pid)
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
