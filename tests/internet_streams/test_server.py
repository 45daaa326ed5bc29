"""Servers for the internet stream tests, on 127.0.0.1 at a port the system picks.

    test_server.py http ROOT       (GET /agent answers with the request's User-Agent)
    test_server.py validating ROOT LOG
                                   (files with a strong ETag and Last-Modified of their
                                    own, and the headers of NAME.headers beside NAME,
                                    which may replace them; answers If-None-Match and
                                    If-Modified-Since with 304; appends "STATUS PATH
                                    CONDITIONS" to LOG for each request)
    test_server.py https ROOT CERT KEY
    test_server.py ftp ROOT [USER PASSWORD]   (with a user, no anonymous login)
    test_server.py cutoff          (announces a long body, sends half of it, hangs up)
    test_server.py redirect URL [CERT KEY]
                                   (answers /hop/N with a redirect to /hop/N-1, and
                                    /hop/0 or any other path with a redirect to URL;
                                    over https with a certificate)
    test_server.py stall           (announces a body of 1 GiB, sends 256 KiB of it,
                                    then holds the connection without sending more)

Prints the port on the first line of its output, then serves until its input
closes (the test is done or gone) or until a fixed lifetime ends.
"""
import email.utils
import functools
import http.server
import logging
import os
import ssl
import sys
import threading

LIFETIME_SECONDS = 300
CUTOFF_ANNOUNCED = 100000
STALL_ANNOUNCED = 1 << 30
STALL_SENT = 256 << 10


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path != "/agent":
            return super().do_GET()
        body = self.headers.get("User-Agent", "").encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class ValidatingHandler(http.server.BaseHTTPRequestHandler):
    root = ""
    log = ""

    def do_GET(self):
        path = os.path.join(self.root, self.path.lstrip("/"))
        conditions = " ".join("%s=%s" % (name, self.headers[name])
                              for name in ("If-None-Match", "If-Modified-Since") if name in self.headers)
        if not os.path.isfile(path):
            return self.answer(404, conditions, {}, b"")
        info = os.stat(path)
        headers = {"ETag": '"%x-%x"' % (info.st_mtime_ns, info.st_size),
                   "Last-Modified": email.utils.formatdate(info.st_mtime, usegmt=True)}
        if os.path.isfile(path + ".headers"):
            with open(path + ".headers") as extra:
                for line in extra.read().splitlines():
                    name, _, value = line.partition(":")
                    headers[name.strip()] = value.strip()
        headers = {name: value for name, value in headers.items() if value}
        if self.not_modified(headers):
            return self.answer(304, conditions, headers, b"")
        with open(path, "rb") as served:
            self.answer(200, conditions, headers, served.read())

    def not_modified(self, headers):
        if "If-None-Match" in self.headers:
            return self.headers["If-None-Match"] == headers.get("ETag")
        since = self.headers.get("If-Modified-Since")
        return since is not None and since == headers.get("Last-Modified")

    def answer(self, status, conditions, headers, body):
        with open(self.log, "a") as log:
            log.write("%d %s %s\n" % (status, self.path, conditions))
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        if status != 304:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class CutOffHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", str(CUTOFF_ANNOUNCED))
        self.end_headers()
        self.wfile.write(b"P" * (CUTOFF_ANNOUNCED // 2))
        self.wfile.flush()
        self.close_connection = True

    def log_message(self, *args):
        pass


class StallHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", str(STALL_ANNOUNCED))
        self.end_headers()
        self.wfile.write(b"S" * STALL_SENT)
        self.wfile.flush()
        threading.Event().wait(LIFETIME_SECONDS)

    def log_message(self, *args):
        pass


class RedirectHandler(http.server.BaseHTTPRequestHandler):
    target = ""

    def do_GET(self):
        location = self.target
        if self.path.startswith("/hop/") and int(self.path[5:]) > 0:
            location = "/hop/%d" % (int(self.path[5:]) - 1)
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


def http_server(handler):
    return http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)


def over_tls(server, certificate, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


def make_server(mode, args):
    if mode == "http":
        return http_server(functools.partial(QuietHandler, directory=args[0]))
    if mode == "validating":
        return http_server(type("Handler", (ValidatingHandler,), {"root": args[0], "log": args[1]}))
    if mode == "https":
        return over_tls(http_server(functools.partial(QuietHandler, directory=args[0])), args[1], args[2])
    if mode == "cutoff":
        return http_server(CutOffHandler)
    if mode == "stall":
        return http_server(StallHandler)
    if mode == "redirect":
        server = http_server(type("Handler", (RedirectHandler,), {"target": args[0]}))
        return over_tls(server, args[1], args[2]) if len(args) >= 3 else server
    if mode == "ftp":
        from pyftpdlib.authorizers import DummyAuthorizer
        from pyftpdlib.handlers import FTPHandler
        from pyftpdlib.servers import ThreadedFTPServer
        logging.basicConfig(level=logging.ERROR)
        authorizer = DummyAuthorizer()
        if len(args) >= 3:
            authorizer.add_user(args[1], args[2], args[0], perm="elr")
        else:
            authorizer.add_anonymous(args[0])
        handler = type("Handler", (FTPHandler,), {"authorizer": authorizer, "auth_failed_timeout": 0})
        server = ThreadedFTPServer(("127.0.0.1", 0), handler)
        server.server_address = server.socket.getsockname()
        server.serve_forever = functools.partial(server.serve_forever, handle_exit=False)
        return server
    raise SystemExit("unknown mode " + mode)


def stop_when_input_closes():
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    server = make_server(sys.argv[1], sys.argv[2:])
    threading.Thread(target=stop_when_input_closes, daemon=True).start()
    threading.Timer(LIFETIME_SECONDS, os._exit, args=(0,)).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


main()
