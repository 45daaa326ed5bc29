"""pdatool serve under clients that trickle, stall or come in crowds: a
request must come whole within the timeout, connections beyond those that
may wait for a worker are answered 503 at once, and a normal client is
answered all the while."""
import http.client
import os
import socket
import threading
import time

import pytest

from serving import Server, page_image, write_page

# The server's defaults: connections served at once, and waiting for a worker.
WORKERS, WAITING = 32, 64
TIMEOUT = 1


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    tmp = str(tmp_path_factory.mktemp("connections"))
    root = os.path.join(tmp, "archive")
    write_page(page_image(120, 80, 3), os.path.join(root, "page.pda"), tmp)
    return root


@pytest.fixture
def server(archive):
    running = Server(archive, "--timeout", str(TIMEOUT))
    yield running
    running.stop()


def connect(server):
    return socket.create_connection((server.host, server.port), timeout=10)


def test_clients_that_trickle_a_request_are_dropped_and_others_answered(server):
    # More clients than workers, each sending a byte every 0.2 s of a request
    # that never ends: each pause is well within the timeout, the whole is not.
    trickling = [connect(server) for _ in range(WORKERS + 8)]
    request = b"GET /iiif/collection.json HTTP/1.1\r\nHost: x\r\n" + b"X-Slow: a\r\n" * 1000
    dropped_after = {}
    start = time.monotonic()
    stop = threading.Event()

    def trickle():
        for byte in range(len(request)):
            for n, connection in enumerate(trickling):
                if n in dropped_after:
                    continue
                try:
                    connection.sendall(request[byte:byte + 1])
                except OSError:
                    dropped_after[n] = time.monotonic() - start
            if stop.wait(0.2) or len(dropped_after) == len(trickling):
                return

    thread = threading.Thread(target=trickle)
    thread.start()
    try:
        time.sleep(0.5)
        status, _, body = server.raw("/iiif/image/page.pda/full/max/0/default.png", timeout=4 * TIMEOUT)
        answered_after = time.monotonic() - start
        assert status == 200 and body.startswith(b"\x89PNG")
        assert answered_after < 4 * TIMEOUT, "answered while the others still trickle"
        thread.join(timeout=6 * TIMEOUT)
    finally:
        stop.set()
        thread.join()
        for connection in trickling:
            connection.close()
    assert len(dropped_after) == len(trickling), "every trickling client is dropped"
    assert max(dropped_after.values()) < 6 * TIMEOUT


def busy_answer(connection):
    connection.settimeout(2)
    answer = b""
    while chunk := connection.recv(4096):
        answer += chunk
    return answer


def test_connections_beyond_those_that_may_wait_are_answered_503(server):
    silent = [connect(server) for _ in range(WORKERS + WAITING)]
    try:
        for _ in range(3):
            extra = connect(server)
            extra.sendall(b"GET /iiif/collection.json HTTP/1.1\r\nHost: x\r\n\r\n")
            answer = busy_answer(extra)
            extra.close()
            head, _, body = answer.partition(b"\r\n\r\n")
            assert head.startswith(b"HTTP/1.1 503 "), answer
            assert b"Retry-After: 1" in head and b"Connection: close" in head
            assert body == b"the server is busy: ask again in a moment\n"
        # The silent ones are dropped after the timeout, and the server serves again.
        for connection in silent[:3]:
            connection.settimeout(4 * TIMEOUT)
            assert connection.recv(100) == b""
    finally:
        for connection in silent:
            connection.close()
    assert server.json("/iiif/collection.json")["type"] == "Collection"


def test_a_connection_kept_alive_serves_requests_until_others_wait(server):
    kept = http.client.HTTPConnection(server.host, server.port, timeout=10)
    try:
        for _ in range(3):  # one connection, several requests
            kept.request("GET", "/iiif/collection.json")
            response = kept.getresponse()
            response.read()
            assert response.status == 200 and response.getheader("Connection") != "close"
        # All the other workers held by silent clients, and one more client waiting:
        # the next answer on the kept connection closes it, to give its worker up.
        silent = [connect(server) for _ in range(WORKERS - 1)]
        waiting = connect(server)
        try:
            time.sleep(0.3)
            kept.request("GET", "/iiif/collection.json")
            response = kept.getresponse()
            response.read()
            assert response.status == 200 and response.getheader("Connection") == "close"
            waiting.sendall(b"GET /iiif/collection.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            waiting.settimeout(TIMEOUT)
            assert waiting.recv(12) == b"HTTP/1.1 200"
        finally:
            for connection in silent + [waiting]:
                connection.close()
    finally:
        kept.close()
