"""pdatool serve stopped by a signal while a large answer is being read:
it takes no more connections, the answer goes out whole when the client
keeps reading or ends cleanly after a short grace when it does not, and the
program exits with 128 + the signal, saying so."""
import os
import signal
import socket
import time

import pytest
from PIL import Image

from serving import Server, write_page

# How long the server lets an answer in flight go on after the signal.
GRACE = 2
# A download of more than the socket buffers on both sides hold (the client's
# is kept small), so that the answer is still being sent when the signal comes.
PAGES, SIDE = 3, 2400


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    tmp = str(tmp_path_factory.mktemp("stopping"))
    root = os.path.join(tmp, "archive")
    for n in range(PAGES):
        noise = Image.frombytes("1", (SIDE, SIDE), os.urandom(SIDE * SIDE // 8))
        write_page(noise, os.path.join(root, "big", f"page{n}.pda"), tmp)
    return root


def start_download(server):
    """A connection asking for the large answer, its head read and the body left waiting."""
    connection = socket.socket()
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
    connection.settimeout(10)
    connection.connect((server.host, server.port))
    connection.sendall(b"GET /download/tiff/big HTTP/1.1\r\nHost: x\r\n\r\n")
    received = b""
    while b"\r\n\r\n" not in received:
        received += connection.recv(4096)
    head, body = received.split(b"\r\n\r\n", 1)
    assert head.startswith(b"HTTP/1.1 200"), head
    return connection, head, body


def read_to_end(connection, body):
    """The rest of the body until the server closes."""
    while chunk := connection.recv(65536):
        body += chunk
    return body


def whole(head, body):
    """Whether the body is all the answer the head announced (sized or chunked)."""
    fields = dict(line.split(b": ", 1) for line in head.split(b"\r\n")[1:])
    if b"Content-Length" in fields:
        return len(body) == int(fields[b"Content-Length"])
    return body.endswith(b"\r\n0\r\n\r\n")


@pytest.mark.parametrize("stop, stalls", [
    (signal.SIGTERM, False),
    (signal.SIGINT, False),
    (signal.SIGHUP, True),   # the client takes nothing until the grace is over
])
def test_a_stopping_signal_lets_the_answer_in_flight_finish(archive, stop, stalls):
    server = Server(archive)
    connection, head, body = start_download(server)
    server.process.send_signal(stop)
    if stalls:
        time.sleep(GRACE + 1)
    body = read_to_end(connection, body)
    connection.close()
    assert server.process.wait(timeout=10) == 128 + stop
    assert whole(head, body) != stalls
    assert server.process.stdout.read() == f"stopped serving {archive} (SIG{stop.name[3:]})\n"
    assert server.stop() == ""  # nothing said on stderr: no failure, no leak


def test_a_second_signal_exits_at_once(archive, monkeypatch):
    # Its workers are cut off with the process, as asked: not a fault for the
    # thread sanitizer to report.
    monkeypatch.setenv("TSAN_OPTIONS", os.environ.get("TSAN_OPTIONS", "") + ":report_thread_leaks=0")
    server = Server(archive)
    connection, _, _ = start_download(server)  # and takes nothing more
    server.process.send_signal(signal.SIGINT)
    time.sleep(0.2)
    server.process.send_signal(signal.SIGTERM)
    assert server.process.wait(timeout=10) == 128 + signal.SIGTERM
    assert server.process.stdout.read() == ""  # not stopped in order
    connection.close()
    server.stop()


def test_a_stopped_server_takes_no_more_connections(archive):
    server = Server(archive)
    connection, _, body = start_download(server)
    server.process.send_signal(signal.SIGTERM)
    time.sleep(0.2)  # the signal taken: the listening socket stays, unserved
    late = socket.create_connection((server.host, server.port), timeout=10)
    late.sendall(b"GET /iiif/collection.json HTTP/1.1\r\nHost: x\r\n\r\n")
    read_to_end(connection, body)
    assert server.process.wait(timeout=10) == 128 + signal.SIGTERM
    try:
        assert late.recv(4096) == b""
    except ConnectionResetError:
        pass  # refused as the process closed its socket
    late.close()
    server.stop()
