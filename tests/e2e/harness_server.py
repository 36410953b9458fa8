"""e2e harness: the recording HTTP server on 127.0.0.1."""

import dataclasses
import http.server
import socketserver
import threading
import time
import traceback

from harness_procs import DEFAULT_TIMEOUT, read_bytes  # noqa: F401
from harness_images import solid_page  # noqa: F401

# ---------------------------------------------------------------------------------------------
# Recording HTTP server

@dataclasses.dataclass
class Request:
    method: str
    path: str                 # the request target exactly as it came in the request line
    headers: list             # [(name, value)] in order received
    body: bytes
    time: float               # time.monotonic() when it arrived
    wall_time: float
    client: tuple

    def header(self, name, default=None):
        for k, v in self.headers:
            if k.lower() == name.lower():
                return v
        return default

    @property
    def route(self):
        """The path without query and fragment."""
        return self.path.split("?", 1)[0].split("#", 1)[0]

    @property
    def query(self):
        return self.path.split("?", 1)[1] if "?" in self.path else ""


@dataclasses.dataclass
class Response:
    status: int = 200
    content_type: str = "text/html; charset=utf-8"
    body: bytes = b""
    headers: tuple = ()       # extra (name, value) pairs
    delay: float = 0.0        # seconds to wait before answering (a slow server)


def file_response(path, content_type=None):
    """A Response with a file's bytes; the type guessed from its name unless given."""
    import mimetypes
    ctype = content_type or mimetypes.guess_type(path)[0] or "application/octet-stream"
    return Response(200, ctype, read_bytes(path))


def _as_response(v):
    if isinstance(v, Response):
        return v
    if isinstance(v, (bytes, str)):
        return Response(body=v.encode() if isinstance(v, str) else v)
    if isinstance(v, tuple):
        return Response(*v)
    raise TypeError(f"route value {v!r}")


class RecordingServer:
    """HTTP on 127.0.0.1, an ephemeral port, in a thread. Records every request; answers from
    routes (raw path or route path -> Response / (status, type, bytes) / bytes / callable(req)),
    else with default (a solid colour page)."""

    def __init__(self, default_colour="#3366cc"):
        self.requests = []
        self.routes = {}
        self.default = Response(body=solid_page(default_colour))
        self._cond = threading.Condition()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def log_message(self, *a):
                pass

            def _handle(self, send_body=True):
                n = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(n) if n > 0 else b""
                req = Request(self.command, self.path, list(self.headers.items()), body,
                              time.monotonic(), time.time(), self.client_address)
                with server._cond:
                    server.requests.append(req)
                    server._cond.notify_all()
                try:
                    resp = server._answer(req)
                except Exception:
                    traceback.print_exc()
                    resp = Response(500, "text/plain", b"harness route failed")
                if resp.delay:
                    time.sleep(resp.delay)
                self.send_response(resp.status)
                self.send_header("Content-Type", resp.content_type)
                self.send_header("Content-Length", str(len(resp.body)))
                self.send_header("Cache-Control", "no-store")
                for k, v in resp.headers:
                    self.send_header(k, v)
                self.end_headers()
                if send_body:
                    self.wfile.write(resp.body)

            def do_GET(self):
                self._handle()

            def do_POST(self):
                self._handle()

            def do_HEAD(self):
                self._handle(send_body=False)

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True

        self.httpd = Server(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, name="recording-http",
                                       daemon=True)
        self.thread.start()

    def url(self, path="/"):
        """http://127.0.0.1:PORT + path (not "localhost": it may resolve to ::1 first)."""
        return f"http://127.0.0.1:{self.port}{path}"

    def route(self, path, answer):
        """Serve answer at path (exact raw path, or the path without its query)."""
        self.routes[path] = answer

    def _answer(self, req):
        for key in (req.path, req.route):
            if key in self.routes:
                a = self.routes[key]
                return _as_response(a(req) if callable(a) else a)
        return self.default

    def set_default_colour(self, colour):
        self.default = Response(body=solid_page(colour))

    def recorded(self, predicate=None):
        with self._cond:
            return [r for r in self.requests if predicate is None or predicate(r)]

    def clear(self):
        with self._cond:
            self.requests.clear()

    def wait_for_request(self, predicate=None, timeout=DEFAULT_TIMEOUT, after=None):
        """First recorded request matching predicate (and arrived at/after monotonic `after`),
        waiting for it; raises TimeoutError listing what did arrive."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for r in self.requests:
                    if (after is None or r.time >= after) and (predicate is None or predicate(r)):
                        return r
                left = deadline - time.monotonic()
                if left <= 0:
                    seen = "\n  ".join(f"{r.method} {r.path}" for r in self.requests) or "(none)"
                    raise TimeoutError(f"no matching request within {timeout} s; received:\n  {seen}")
                self._cond.wait(min(left, 0.5))

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# ---------------------------------------------------------------------------------------------
# A movie without end

class EndlessMovieServer:
    """Answers any GET with a SWF header and then zeros without end, 64 KB at a time with a
    pause after each (0: as fast as loopback goes), so a test sees how far a download goes, how
    often it is asked for and when the client lets go. 127.0.0.1 only."""

    def __init__(self, pause=0.0):
        self.sent = 0
        self.gets = 0
        self.open = 0
        self.started = threading.Event()
        self.closed = threading.Event()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.0"

            def log_message(self, *a):
                pass

            def do_HEAD(self):
                self.send_response(200)
                self.send_header("Content-Type", "application/x-shockwave-flash")
                self.end_headers()

            def do_GET(self):
                owner.gets += 1
                owner.open += 1
                self.send_response(200)
                self.send_header("Content-Type", "application/x-shockwave-flash")
                self.end_headers()
                chunk = b"\0" * 65536
                owner.started.set()
                try:
                    self.wfile.write(b"FWS\x0a\xff\xff\xff\x7f")
                    while True:
                        self.wfile.write(chunk)
                        owner.sent += len(chunk)
                        if pause:
                            time.sleep(pause)
                except OSError:
                    owner.closed.set()
                finally:
                    owner.open -= 1

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True

        self.httpd = Server(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, path):
        return f"http://127.0.0.1:{self.httpd.server_address[1]}{path}"

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()
