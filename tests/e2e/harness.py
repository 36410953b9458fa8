"""End-to-end harness: a private X display, the program in a copy of its folder, real input
through xdotool, screenshots read for pixels and a recording HTTP server on 127.0.0.1.

Standard library and PIL only. Every process is started by us, in its own process group, and
ended by its id; nothing else on the machine is touched.

Short form:

    class TestStart(harness.E2ETestCase):
        def test_start_page(self):
            s = self.session
            s.server.route("/", harness.solid_page("#00ff00"))
            app = s.start_zelmora(one_txt=s.server.url("/"))
            app.wait_for_window()
            s.server.wait_for_request(lambda r: r.path == "/")
            s.wait_until(lambda: s.fraction_near(s.screenshot(), (0, 255, 0)) > 0.9)
"""

import atexit
import contextlib
import ctypes
import ctypes.util
import dataclasses
import http.server
import io
import os
import re
import select
import shutil
import signal
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import unittest

from PIL import Image, ImageChops

DEFAULT_SCREEN = (1024, 768, 24)
# Generous defaults: a 2-core CI machine building in parallel is slow to start WebKit.
DEFAULT_TIMEOUT = 60.0
POLL_INTERVAL = 0.1

SOURCE_DIR = os.environ.get(
    "ZELMORA_SOURCE_DIR",
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def log(*parts):
    print("[harness]", *parts, file=sys.stderr, flush=True)


class HarnessError(RuntimeError):
    pass


# ---------------------------------------------------------------------------------------------
# Processes

_live = []          # every Proc still running, for the atexit sweep
_live_lock = threading.Lock()

_libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
_PR_SET_PDEATHSIG = 1


def _child_setup(death_signal):
    # Own session and group, so one killpg ends the program and the helpers it spawned; and a
    # parent-death signal, so a harness killed hard (ctest timeout) leaves no Xvfb behind.
    def setup():
        os.setsid()
        if death_signal:
            _libc.prctl(_PR_SET_PDEATHSIG, int(death_signal), 0, 0, 0)
    return setup


def _proc_stat(pid):
    """(ppid, pgid, state) of a pid from /proc, or None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read().decode("ascii", "replace")
    except OSError:
        return None
    rest = data[data.rfind(")") + 2:].split()
    return int(rest[1]), int(rest[2]), rest[0]


def descendants(pid):
    """Pids of every living descendant of pid (children first found, recursively)."""
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        st = _proc_stat(int(name))
        if st:
            children.setdefault(st[0], []).append(int(name))
    out, todo = [], [pid]
    while todo:
        for c in children.get(todo.pop(), []):
            out.append(c)
            todo.append(c)
    return out


def pid_alive(pid):
    st = _proc_stat(pid)
    return st is not None and st[2] != "Z"


class Proc:
    """One process we started: its own process group, stdout/stderr in log files. Start it
    from the main thread: the parent-death signal follows the thread that started it."""

    def __init__(self, name, argv, env=None, cwd=None, log_dir=None, pass_fds=(),
                 death_signal=signal.SIGTERM, stdin=subprocess.DEVNULL):
        self.name = name
        self.argv = list(argv)
        log_dir = log_dir or tempfile.mkdtemp(prefix="zelmora-log-")
        os.makedirs(log_dir, exist_ok=True)
        stem, n = name, 1
        while os.path.exists(os.path.join(log_dir, f"{stem}.stdout.log")):
            n += 1
            stem = f"{name}-{n}"
        self.stdout_path = os.path.join(log_dir, f"{stem}.stdout.log")
        self.stderr_path = os.path.join(log_dir, f"{stem}.stderr.log")
        self._out = open(self.stdout_path, "wb")
        self._err = open(self.stderr_path, "wb")
        self.started_at = time.monotonic()
        try:
            self.popen = subprocess.Popen(self.argv, env=env, cwd=cwd, stdin=stdin,
                                          stdout=self._out, stderr=self._err, pass_fds=pass_fds,
                                          preexec_fn=_child_setup(death_signal), close_fds=True)
        except OSError as e:
            self._out.close()
            self._err.close()
            raise HarnessError(f"cannot start {name} ({self.argv[0]}): {e}") from e
        self.pid = self.popen.pid
        with _live_lock:
            _live.append(self)

    def __repr__(self):
        return f"<Proc {self.name} pid={self.pid} rc={self.popen.returncode}>"

    @property
    def exit_code(self):
        """None while running, else the exit code (negative: killed by that signal)."""
        return self.popen.poll()

    def running(self):
        return self.popen.poll() is None

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """Wait for the exit and return the exit code; raise HarnessError on timeout."""
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{self.name} (pid {self.pid}) still running after {timeout} s")

    def tree(self):
        """The pid and the pids of its living descendants (empty once it has ended: its pid
        may belong to someone else by then)."""
        return [self.pid] + descendants(self.pid) if self.running() else []

    def group_members(self):
        """Living pids whose process group is ours (the leader included while it runs)."""
        out = []
        for name in os.listdir("/proc"):
            if name.isdigit():
                st = _proc_stat(int(name))
                if st and st[1] == self.pid and st[2] != "Z":
                    out.append(int(name))
        return sorted(out)

    def signal_tree(self, sig):
        # While the leader runs the group id is surely ours; once it is gone each member is
        # signalled by its own pid, so a recycled group id never reaches a stranger.
        # Descendants that left the group are signalled by pid too.
        targets = set(descendants(self.pid)) if self.running() else set()
        if self.running():
            with contextlib.suppress(ProcessLookupError, PermissionError):
                os.killpg(self.pid, sig)
        targets.update(self.group_members())
        for p in targets:
            with contextlib.suppress(ProcessLookupError, PermissionError):
                os.kill(p, sig)

    def stop(self, timeout=10.0):
        """SIGTERM the whole tree, SIGKILL what is left after timeout; returns the exit code."""
        if self.running():
            self.signal_tree(signal.SIGTERM)
            try:
                self.popen.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.signal_tree(signal.SIGKILL)
                self.popen.wait(timeout=10)
        if self.popen.stdin:
            with contextlib.suppress(Exception):
                self.popen.stdin.close()
        # Group members that outlive the leader (WebKit helpers of a killed browser).
        if self.group_members():
            self.signal_tree(signal.SIGTERM)
            with contextlib.suppress(TimeoutError):
                wait_until(lambda: not self.group_members(), timeout=5, interval=0.05)
            self.signal_tree(signal.SIGKILL)
        self._close_logs()
        return self.popen.returncode

    def kill(self):
        """SIGKILL the whole tree at once."""
        self.signal_tree(signal.SIGKILL)
        with contextlib.suppress(subprocess.TimeoutExpired):
            self.popen.wait(timeout=10)
        self._close_logs()
        return self.popen.returncode

    def survivors(self):
        """Pids of this tree still alive: its process group (a recycled pid in another group
        is not ours)."""
        return self.group_members()

    def _close_logs(self):
        with _live_lock:
            if self in _live:
                _live.remove(self)
        for f in (self._out, self._err):
            with contextlib.suppress(Exception):
                f.close()

    def stdout(self):
        return _read_text(self.stdout_path)

    def stderr(self):
        return _read_text(self.stderr_path)


def _read_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except OSError:
        return ""


def _sweep():
    with _live_lock:
        left = list(_live)
    for p in reversed(left):
        with contextlib.suppress(Exception):
            p.kill()


atexit.register(_sweep)


def _term_to_exit(signum, frame):
    raise SystemExit(128 + signum)


if threading.current_thread() is threading.main_thread() and \
        signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
    # A ctest timeout or a Ctrl-C still runs the tear-downs.
    signal.signal(signal.SIGTERM, _term_to_exit)


# ---------------------------------------------------------------------------------------------
# Waiting

def wait_until(predicate, timeout=DEFAULT_TIMEOUT, interval=POLL_INTERVAL, what=None):
    """Poll predicate() until it returns a truthy value, and return that value.
    Raises TimeoutError naming `what` (or the predicate) with the last exception seen; a
    HarnessError raised by predicate (a program that exited) ends the wait at once."""
    deadline = time.monotonic() + timeout
    last_exc = None
    while True:
        try:
            value = predicate()
            if value:
                return value
            last_exc = None
        except HarnessError:       # the thing waited for can no longer happen
            raise
        except Exception as e:     # a half-started program may make a probe fail
            last_exc = e
        if time.monotonic() >= deadline:
            msg = f"timed out after {timeout} s waiting for {what or getattr(predicate, '__name__', 'condition')}"
            if last_exc:
                msg += f" (last error: {last_exc!r})"
            raise TimeoutError(msg)
        time.sleep(interval)


# ---------------------------------------------------------------------------------------------
# Files

def write_text(path, text, encoding="utf-8"):
    """Write text in the given encoding (bytes are written as they are); nothing added, no BOM,
    no newline translation. Creates parent folders. Returns the bytes written."""
    data = text if isinstance(text, (bytes, bytearray)) else text.encode(encoding)
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return bytes(data)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


# ---------------------------------------------------------------------------------------------
# Colours and images

def parse_colour(c):
    """'#rrggbb', 'rrggbb' or an (r, g, b) tuple to an (r, g, b) tuple."""
    if isinstance(c, str):
        h = c.lstrip("#")
        if len(h) == 3:
            h = "".join(ch * 2 for ch in h)
        return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))
    return tuple(int(v) for v in c[:3])


def solid_page(colour, title="solid"):
    """Bytes of an HTML page whose whole viewport is one colour."""
    r, g, b = parse_colour(colour)
    return (f"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>{title}</title>"
            f"<style>html,body{{margin:0;padding:0;width:100%;height:100%;overflow:hidden;"
            f"background:#{r:02x}{g:02x}{b:02x}}}</style></head><body></body></html>").encode()


def pixel(img, x, y):
    """(r, g, b) of one pixel."""
    return img.getpixel((x, y))[:3]


def near(c1, c2, tol=16):
    """True when every channel differs by at most tol."""
    return all(abs(a - b) <= tol for a, b in zip(c1[:3], parse_colour(c2)))


def _box(img, box):
    return (0, 0, img.width, img.height) if box is None else tuple(box)


def fraction_near(img, colour, box=None, tol=16):
    """Fraction (0..1) of the pixels in box (left, top, right, bottom; None = whole image)
    within tol of colour in every channel."""
    r, g, b = parse_colour(colour)
    region = img.crop(_box(img, box)).convert("RGB")
    bands = region.split()
    masks = [band.point(lambda v, c=c: 255 if abs(v - c) <= tol else 0)
             for band, c in zip(bands, (r, g, b))]
    mask = ImageChops.multiply(ImageChops.multiply(masks[0], masks[1]), masks[2])
    total = region.width * region.height
    if total == 0:
        return 0.0
    return mask.histogram()[255] / total


def is_uniform(img, colour, box=None, tol=16):
    """True when every pixel of box is within tol of colour."""
    return fraction_near(img, colour, box, tol) >= 1.0


def region_stats(img, box=None):
    """{'mean': (r,g,b), 'min': (r,g,b), 'max': (r,g,b), 'dominant': ((r,g,b), fraction)}."""
    region = img.crop(_box(img, box)).convert("RGB")
    n = region.width * region.height
    ext = region.getextrema()
    hist = region.histogram()
    mean = tuple(sum(i * hist[k * 256 + i] for i in range(256)) / n for k in range(3))
    colours = region.getcolors(maxcolors=n + 1) or []
    count, dom = max(colours) if colours else (0, (0, 0, 0))
    return {"mean": mean, "min": tuple(e[0] for e in ext), "max": tuple(e[1] for e in ext),
            "dominant": (dom, count / n if n else 0.0)}


# ---------------------------------------------------------------------------------------------
# X display

def _free_x_display_env(env):
    env = dict(env)
    for k in ("WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY", "SESSION_MANAGER",
              "DESKTOP_SESSION", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "GNOME_DESKTOP_SESSION_ID"):
        env.pop(k, None)
    for k in list(env):
        if k.lower() in ("http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy"):
            env.pop(k)
    env["no_proxy"] = env["NO_PROXY"] = "127.0.0.1,localhost"
    env["GDK_BACKEND"] = "x11"
    # The same pixels on every machine: no inherited scaling or theme choice.
    env["GDK_SCALE"] = "1"
    for k in ("GDK_DPI_SCALE", "GTK_THEME", "GTK_MODULES", "QT_SCALE_FACTOR"):
        env.pop(k, None)
    return env


class Display:
    """A private Xvfb server on a free display number (-displayfd)."""

    def __init__(self, size=DEFAULT_SCREEN, log_dir=None, timeout=30.0):
        w, h, d = size
        self.width, self.height, self.depth = w, h, d
        rfd, wfd = os.pipe()
        try:
            self.proc = Proc("Xvfb", ["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{w}x{h}x{d}",
                                      "-nolisten", "tcp", "-noreset", "+extension", "XTEST", "-dpi", "96"],
                             log_dir=log_dir, pass_fds=(wfd,), death_signal=signal.SIGTERM)
        finally:
            os.close(wfd)
        number = b""
        deadline = time.monotonic() + timeout
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not self.proc.running():
                    break
                ready, _, _ = select.select([rfd], [], [], min(left, 0.5))
                if ready:
                    chunk = os.read(rfd, 64)
                    if not chunk:
                        break
                    number += chunk
        finally:
            os.close(rfd)
        if not number.strip().isdigit():
            self.proc.kill()
            raise HarnessError(f"Xvfb did not start: {self.proc.stderr()[-2000:]}")
        self.number = int(number)
        self.name = f":{self.number}"
        self.env = _free_x_display_env(os.environ)
        self.env["DISPLAY"] = self.name
        # The server prints the number once it accepts clients; one round trip proves it.
        wait_until(lambda: self.run(["xdpyinfo"], check=False).returncode == 0, timeout=timeout,
                   what=f"Xvfb {self.name} to answer")

    def run(self, argv, check=True, timeout=30.0, input=None):
        """Run a short X client on this display; returns CompletedProcess (text)."""
        return subprocess.run(argv, env=self.env, capture_output=True, text=True, check=check,
                              timeout=timeout, input=input)

    def stop(self):
        return self.proc.stop()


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
# The program under test

def dist_dir():
    """The portable folder (ZELMORA_DIST), checked to hold the program; raises HarnessError."""
    d = os.environ.get("ZELMORA_DIST") or os.path.join(SOURCE_DIR, "build", "dist")
    exe = os.path.join(d, "zelmora")
    if not (os.path.isfile(exe) and os.access(exe, os.X_OK)):
        raise HarnessError(f"no program at {exe}: build it first (ZELMORA_DIST={d!r})")
    return d


class App(Proc):
    """The running program. .dir is its folder copy, .home its private HOME."""

    def __init__(self, session, name, argv, env, cwd, folder, home):
        super().__init__(name, argv, env=env, cwd=cwd, log_dir=session.artifacts)
        self.session = session
        self.dir = folder
        self.home = home

    def windows(self, only_visible=True):
        """Window ids whose _NET_WM_PID is this process."""
        return self.session.find_windows(pid=self.pid, only_visible=only_visible)

    def wait_for_new_window(self, known=(), timeout=DEFAULT_TIMEOUT, min_size=16):
        """Session.wait_for_new_window for this program (its popup menu, a dialog)."""
        return self.session.wait_for_new_window(self.pid, known, timeout, min_size)

    def wait_for_window(self, name=None, timeout=DEFAULT_TIMEOUT, only_visible=True):
        """Wait until the program maps a window (optionally with a name matching the regex) and
        return its id (the largest one if several)."""
        def probe():
            if not self.running():
                raise HarnessError(f"{self.name} exited with {self.exit_code} before showing a window")
            ids = self.session.find_windows(pid=self.pid, name=name, only_visible=only_visible)
            if not ids:
                return None
            return max(ids, key=lambda w: _area(self.session.geometry(w)))
        try:
            return wait_until(probe, timeout=timeout, what=f"a window of {self.name}")
        except TimeoutError:
            if not self.running():
                raise HarnessError(f"{self.name} exited with {self.exit_code} before showing a window")
            raise


def _area(g):
    return g[2] * g[3] if g else 0


# ---------------------------------------------------------------------------------------------
# The session: one display, its helpers, a server, the programs, torn down in reverse order

class Session:
    """Everything one test needs. Use as a context manager (or E2ETestCase)."""

    def __init__(self, name="e2e", size=DEFAULT_SCREEN, wm=True, tray=False, dbus=False,
                 server=True, artifacts=None):
        self.name = re.sub(r"[^A-Za-z0-9_.-]+", "_", name)
        root = os.environ.get("ZELMORA_E2E_ARTIFACTS") or os.path.join(tempfile.gettempdir(),
                                                                       "zelmora-e2e-artifacts")
        self.artifacts = artifacts or os.path.join(root, self.name)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts, exist_ok=True)
        self.tmp = tempfile.mkdtemp(prefix=f"zelmora-{self.name[:40]}-")
        self._stack = []                 # tear-down callables, run in reverse
        self.procs = []                  # every Proc started, for the survivor check
        self.display = None
        self.server = None
        self.wm = self.tray = self.dbus = None
        self._shot_no = 0
        self._spares = None
        self._keymapped = {}
        try:
            self.display = Display(size, log_dir=self.artifacts)
            self._own(self.display.proc)
            self.env = dict(self.display.env)
            if server:
                self.server = RecordingServer()
                self._stack.append(self.server.stop)
            if dbus:
                self.start_dbus()
            else:
                # No autolaunch of a bus that would outlive us.
                self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={self.tmp}/no-bus"
            if wm:
                self.start_wm()
            if tray:
                self.start_tray()
        except BaseException:
            self.close()
            raise

    # -- lifetime

    def adopt(self, proc):
        """Make a Proc started elsewhere part of the session: stopped at close, checked for
        survivors."""
        self.procs.append(proc)
        self._stack.append(proc.stop)
        return proc

    _own = adopt

    def on_close(self, fn):
        """Call fn() at close, before everything set up until now is torn down."""
        self._stack.append(fn)

    def close(self):
        """Stop everything we started, newest first. Safe to call twice."""
        while self._stack:
            f = self._stack.pop()
            try:
                f()
            except Exception:
                traceback.print_exc()
        if os.environ.get("ZELMORA_E2E_KEEP"):
            log(f"kept {self.tmp}")
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def survivors(self):
        """Pids of any process we started (or its descendants) still alive."""
        return sorted({p for proc in self.procs for p in proc.survivors()})

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # -- helpers on the display

    def _helper_home(self, name):
        home = os.path.join(self.tmp, f"{name}-home")
        os.makedirs(home, exist_ok=True)
        return home

    def start_wm(self, timeout=30.0):
        """openbox with Debian's default keys (Alt+F4 = close request)."""
        home = self._helper_home("openbox")
        env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        cfg = "/etc/xdg/openbox/rc.xml"
        argv = ["openbox", "--sm-disable"] + (["--config-file", cfg] if os.path.exists(cfg) else [])
        self.wm = self._own(Proc("openbox", argv, env=env, cwd=home, log_dir=self.artifacts))
        wait_until(lambda: self._wm_ready(), timeout=timeout, what="openbox to manage the screen")
        return self.wm

    def _wm_ready(self):
        if not self.wm.running():
            raise HarnessError(f"openbox exited: {self.wm.stderr()[-1000:]}")
        out = self.display.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout
        return "window id" in out

    def start_tray(self, timeout=30.0, edge="bottom", align="right", height=24):
        """trayer (an XEmbed tray host); ready once it owns _NET_SYSTEM_TRAY_S0."""
        home = self._helper_home("trayer")
        env = dict(self.env, HOME=home)
        argv = ["trayer", "--edge", edge, "--align", align, "--widthtype", "request",
                "--height", str(height), "--SetDockType", "true", "--SetPartialStrut", "false",
                "--expand", "true", "--transparent", "false", "--tint", "0x000000"]
        self.tray = self._own(Proc("trayer", argv, env=env, cwd=home, log_dir=self.artifacts))

        def ready():
            if not self.tray.running():
                raise HarnessError(f"trayer exited: {self.tray.stderr()[-1000:]}")
            return self.selection_owner("_NET_SYSTEM_TRAY_S0")
        wait_until(ready, timeout=timeout, what="trayer to own the system tray")
        return self.tray

    def start_dbus(self, timeout=30.0):
        """A private session bus (dbus-daemon), for what needs one (StatusNotifierItem)."""
        rfd, wfd = os.pipe()
        sock = os.path.join(self.tmp, "bus")
        try:
            self.dbus = self._own(Proc("dbus-daemon", [
                "dbus-daemon", "--session", "--nofork", "--nosyslog",
                f"--address=unix:path={sock}", f"--print-address={wfd}"],
                env=self.env, log_dir=self.artifacts, pass_fds=(wfd,)))
        finally:
            os.close(wfd)
        addr = b""
        deadline = time.monotonic() + timeout
        while not addr.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([rfd], [], [], 0.5)[0]:
                chunk = os.read(rfd, 512)
                if not chunk:
                    break
                addr += chunk
        os.close(rfd)
        if not addr.strip():
            raise HarnessError("dbus-daemon printed no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = addr.decode().strip()
        return self.dbus

    def run(self, argv, check=True, timeout=30.0, input=None, env=None):
        """Run a short command with the session's environment (display, bus); returns
        CompletedProcess (text)."""
        e = dict(self.env)
        e.update(env or {})
        return subprocess.run(argv, env=e, capture_output=True, text=True, check=check,
                              timeout=timeout, input=input)

    def start(self, name, argv, env=None, cwd=None, stdin=subprocess.DEVNULL):
        """Start any X program on this display (own process group, logs in artifacts).
        stdin=subprocess.PIPE gives proc.popen.stdin to write to (closed at stop)."""
        e = dict(self.env)
        e.update(env or {})
        return self.adopt(Proc(name, argv, env=e, cwd=cwd or self.tmp, log_dir=self.artifacts,
                               stdin=stdin))

    def make_home(self, name="home", favorites=None):
        """A private HOME with XDG dirs inside; favorites {relative name: bytes|str} fill
        ~/Favorites. Returns (home, env additions)."""
        home = os.path.join(self.tmp, name)
        env = {"HOME": home,
               "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
               "XDG_CACHE_HOME": os.path.join(home, ".cache"),
               "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
               "XDG_RUNTIME_DIR": os.path.join(self.tmp, f"{name}-run")}
        for k, v in env.items():
            os.makedirs(v, exist_ok=True)
        os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
        if favorites is not None:
            fav = os.path.join(home, "Favorites")
            os.makedirs(fav, exist_ok=True)
            for rel, data in favorites.items():
                write_text(os.path.join(fav, rel), data)
        return home, env

    def start_zelmora(self, one_txt=None, one_txt_encoding="utf-8", files=None, favorites=None,
                      env=None, cwd=None, lang="C.UTF-8", debug=False, name="zelmora", args=()):
        """Copy the portable folder into a fresh folder and start the program there.
        one_txt: text (encoded with one_txt_encoding) or bytes written exactly as 1.txt;
        None keeps the folder's own 1.txt. files: {relative path: bytes|str} written into
        the folder. favorites: see make_home. cwd: defaults to the folder. debug: sets
        G_MESSAGES_DEBUG=zelmora. args: command-line arguments after the program's name.
        Returns an App."""
        src = dist_dir()
        # Each start gets its own folder and HOME, a second start in one session included.
        tag, n = name, 1
        while os.path.exists(os.path.join(self.tmp, f"{tag}-dist")):
            n += 1
            tag = f"{name}-{n}"
        folder = os.path.join(self.tmp, f"{tag}-dist")
        shutil.copytree(src, folder, symlinks=True)
        if one_txt is not None:
            write_text(os.path.join(folder, "1.txt"), one_txt, one_txt_encoding)
        for rel, data in (files or {}).items():
            write_text(os.path.join(folder, rel), data)
        home, home_env = self.make_home(f"{tag}-home", favorites if favorites is not None else {})
        e = dict(self.env)
        e.update(home_env)
        e["LANG"] = lang
        e["LC_ALL"] = lang
        e["LANGUAGE"] = ""
        e["NO_AT_BRIDGE"] = "1"
        if debug:
            e["G_MESSAGES_DEBUG"] = "zelmora" if debug is True else debug
        e.update(env or {})
        app = App(self, name, [os.path.join(folder, "zelmora"), *args], e, cwd or folder, folder,
                  home)
        self._own(app)
        log(f"started {name} pid {app.pid} in {folder}; logs {app.stdout_path}, {app.stderr_path}")
        return app

    # -- X queries

    def find_windows(self, name=None, class_=None, pid=None, only_visible=True):
        """Window ids (ints) matching all given criteria (name/class are regexes)."""
        argv = ["xdotool", "search"]
        if only_visible:
            argv.append("--onlyvisible")
        if pid is not None:
            argv += ["--pid", str(pid)]
        if class_ is not None:
            argv += ["--class", class_]
        if name is not None:
            argv += ["--name", name]
        if pid is None and class_ is None and name is None:
            argv += ["--name", ""]
        out = self.display.run(argv, check=False).stdout
        return [int(x) for x in out.split()]

    def wait_for_window(self, name=None, class_=None, pid=None, timeout=DEFAULT_TIMEOUT,
                        only_visible=True):
        """Poll until a matching window exists; returns its id."""
        return wait_until(lambda: (self.find_windows(name, class_, pid, only_visible) or [None])[0],
                          timeout=timeout, what=f"window name={name} class={class_} pid={pid}")

    def wait_for_new_window(self, pid, known=(), timeout=DEFAULT_TIMEOUT, min_size=16):
        """A mapped window of pid that is not in known, at least min_size pixels each way and
        on the screen (a popup menu, a dialog, a panel); returns its id."""
        known = set(known)

        def probe():
            for w in self.find_windows(pid=pid):
                if w in known:
                    continue
                g = self.geometry(w)
                if g and g[2] >= min_size and g[3] >= min_size and g[0] + g[2] > 0 and g[1] + g[3] > 0:
                    return w
            return None
        return self.wait_until(probe, timeout=timeout, what=f"a new window of pid {pid}")

    def override_redirect(self, wid):
        """True for windows the window manager leaves alone (menus, tooltips)."""
        return self.xwininfo(wid).get("Override Redirect State") == "yes"

    def xwininfo(self, wid):
        """Parsed `xwininfo -id`: dict of its 'Key: value' lines."""
        out = self.display.run(["xwininfo", "-id", str(wid)], check=False).stdout
        info = {}
        for line in out.splitlines():
            if ":" in line:
                k, v = line.split(":", 1)
                info[k.strip()] = v.strip()
        return info

    def geometry(self, wid):
        """(x, y, width, height) on the screen, or None if the window is gone."""
        i = self.xwininfo(wid)
        try:
            return (int(i["Absolute upper-left X"]), int(i["Absolute upper-left Y"]),
                    int(i["Width"]), int(i["Height"]))
        except KeyError:
            return None

    def map_state(self, wid):
        """'IsViewable', 'IsUnMapped', 'IsUnviewable', or None if the window is gone."""
        return self.xwininfo(wid).get("Map State")

    def is_viewable(self, wid):
        return self.map_state(wid) == "IsViewable"

    def xprop(self, wid, prop):
        """Raw `xprop -id wid prop` value text after '=' (None when not set)."""
        out = self.display.run(["xprop", "-id", str(wid), prop], check=False).stdout
        if "=" not in out:
            return None
        return out.split("=", 1)[1].strip()

    def wm_state(self, wid):
        """Set of _NET_WM_STATE atoms, e.g. {'_NET_WM_STATE_ABOVE'}."""
        v = self.xprop(wid, "_NET_WM_STATE") or ""
        return {a.strip() for a in v.split(",") if a.strip()}

    def is_keep_above(self, wid):
        return "_NET_WM_STATE_ABOVE" in self.wm_state(wid)

    def window_name(self, wid):
        return self.display.run(["xdotool", "getwindowname", str(wid)], check=False).stdout.rstrip("\n")

    def active_window(self):
        """Id of the window the window manager has activated, or None."""
        out = self.display.run(["xdotool", "getactivewindow"], check=False).stdout.strip()
        return int(out) if out.isdigit() else None

    def selection_owner(self, atom):
        """Window id owning the X selection atom (0 when none)."""
        return _selection_owner(self.display.name, atom)

    def _tray_panel(self):
        if not self.tray:
            raise HarnessError("no tray host: use Session(tray=True) or tray = True")
        ids = self.find_windows(pid=self.tray.pid, only_visible=True)
        return ids[-1] if ids else None

    def tray_icons(self, pid=None):
        """[(wid, (x, y, w, h))] of the icons docked in trayer, left to right; pid= keeps only
        the icons of that process (by _NET_WM_PID of the embedded window)."""
        top = self._tray_panel()
        if top is None:
            return []
        out = self.display.run(["xwininfo", "-id", str(top), "-tree"], check=False).stdout
        by_place = {}
        for m in re.finditer(r"^\s+(0x[0-9a-f]+) .*?\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$",
                             out, re.M):
            wid, w, h, x, y = int(m.group(1), 16), *map(int, m.group(2, 3, 4, 5))
            if wid != top and 1 < w <= 64 and 1 < h <= 64:
                # trayer's socket and the client's embedded window share one place; the tree
                # lists the socket first, so the client's window is kept.
                by_place[(x, y, w, h)] = wid
        icons = sorted(((wid, g) for g, wid in by_place.items()), key=lambda i: i[1][0])
        if pid is not None:
            icons = [i for i in icons if (self.xprop(i[0], "_NET_WM_PID") or "").strip() == str(pid)]
        return icons

    def click_tray_icon(self, button=1, pid=None, index=0, timeout=DEFAULT_TIMEOUT):
        """Wait for a tray icon (of pid, if given) and click it for real. Focus goes to the
        tray panel first: openbox keeps a focused undecorated window that covers the screen
        above every dock, the tray included. The panel keeps the focus: activate the program's
        window before sending it keys. Returns the icon's (x, y, w, h)."""
        icons = self.wait_until(lambda: self.tray_icons(pid)[index:index + 1], timeout=timeout,
                                what=f"tray icon {index} of pid {pid}")
        top = self._tray_panel()
        self.display.run(["xdotool", "windowfocus", str(top)], check=False)
        self.wait_until(lambda: self.active_window() == top, timeout=10,
                        what="the tray panel to take the focus")
        x, y, w, h = icons[0][1]
        self.click(x + w // 2, y + h // 2, button=button)
        return icons[0][1]

    # -- input (xdotool, real XTEST events)

    def xdotool(self, *args):
        return self.display.run(["xdotool", *map(str, args)])

    def move(self, x, y):
        """Move the pointer to screen coordinates (kept on the screen) and wait until the
        server reports it there."""
        x = min(max(int(x), 0), self.display.width - 1)
        y = min(max(int(y), 0), self.display.height - 1)
        # Not `mousemove --sync`: xdotool 3.20160805 then waits about 15 s for a motion that
        # never comes when the pointer is already at the target.
        self.xdotool("mousemove", x, y)
        wait_until(lambda: self.pointer() == (x, y), timeout=10, interval=0.02,
                   what=f"the pointer at {(x, y)}")

    def pointer(self):
        """(x, y) of the pointer, read back from the server."""
        out = self.display.run(["xdotool", "getmouselocation", "--shell"]).stdout
        v = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(v["X"]), int(v["Y"])

    def click(self, x=None, y=None, button=1, repeat=1):
        """Click (button 1 left, 2 middle, 3 right, 4/5 wheel), moving there first if given."""
        if x is not None:
            self.move(x, y)
        self.xdotool("click", "--repeat", repeat, "--delay", 80, button)

    def right_click(self, x=None, y=None):
        self.click(x, y, button=3)

    def double_click(self, x=None, y=None):
        self.click(x, y, button=1, repeat=2)

    def mouse_down(self, button=1):
        self.xdotool("mousedown", button)

    def mouse_up(self, button=1):
        self.xdotool("mouseup", button)

    def key(self, *keys, window=None):
        """Press key chords, e.g. key('alt+F4'), key('ctrl+a', 'Return'), into the focused
        window. window= sends synthetic events (XSendEvent), which GTK may ignore."""
        args = ["key", "--delay", 60]
        if window is not None:
            args += ["--window", window]
        self.xdotool(*args, *keys)

    def type(self, text, delay_ms=40):
        """Type text into the focused window; Chinese and other non-ASCII characters included."""
        # xdotool gives a character missing from the keymap a scratch keycode and takes it back
        # right after the key event, and a client that reads the keymap late loses the
        # character. So those characters get spare keycodes of their own first, kept until
        # the keycode is needed for another character.
        chunk, distinct = [], set()
        for ch in text:
            if ord(ch) > 126 and ch not in distinct:
                if len(distinct) >= max(1, len(self._spare_keycodes()) - 1):
                    self._type_chunk("".join(chunk), distinct, delay_ms)
                    chunk, distinct = [], set()
                distinct.add(ch)
            chunk.append(ch)
        self._type_chunk("".join(chunk), distinct, delay_ms)

    def _spare_keycodes(self):
        if self._spares is None:
            out = self.display.run(["xmodmap", "-pke"]).stdout
            self._spares = [int(m.group(1)) for m in re.finditer(r"^keycode\s+(\d+) =\s*$", out, re.M)
                            if int(m.group(1)) > 8]
            self._keymapped = {}      # character -> keycode
        return self._spares

    def _type_chunk(self, text, chars, delay_ms):
        if not text:
            return
        spares = self._spare_keycodes()[:-1]     # the last stays free for xdotool itself
        exprs = []
        for ch in chars if spares else ():       # no spare keycode: xdotool's own way
            if ch in self._keymapped:
                self._keymapped[ch] = self._keymapped.pop(ch)   # most recently used last
                continue
            taken = set(self._keymapped.values())
            free = [kc for kc in spares if kc not in taken]
            if free:
                kc = free[0]
            else:
                # The keycode of the character used longest ago that this chunk does not need.
                victim = next(c for c in self._keymapped if c not in chars)
                kc = self._keymapped.pop(victim)
                time.sleep(0.3)   # let the client read the keys still queued on it
            self._keymapped[ch] = kc
            sym = f"U{ord(ch):04X}"
            exprs += ["-e", f"keycode {kc} = {sym} {sym}"]
        if exprs:
            self.display.run(["xmodmap", *exprs])
        self.xdotool("type", "--delay", delay_ms, "--", text)

    def request_close(self, wid):
        """A close request through the window manager (_NET_CLOSE_WINDOW, as its close button
        or Alt+F4 would send)."""
        self.display.run(["wmctrl", "-i", "-c", hex(wid)])

    def activate(self, wid):
        """Ask the window manager to raise and focus a window; True once it is the active one
        (within 10 s)."""
        self.display.run(["xdotool", "windowactivate", str(wid)], check=False)
        try:
            return wait_until(lambda: self.active_window() == wid, timeout=10, interval=0.05)
        except TimeoutError:
            return False

    # -- screen

    def screenshot(self, save=None):
        """The root window as an RGB PIL Image; save='name' also writes artifacts/NN-name.png."""
        r = subprocess.run(["import", "-silent", "-window", "root", "png:-"], env=self.display.env,
                           capture_output=True, timeout=60)
        if r.returncode != 0 or not r.stdout:
            raise HarnessError(f"screenshot failed: {r.stderr.decode(errors='replace')[-500:]}")
        img = Image.open(io.BytesIO(r.stdout)).convert("RGB")
        if save:
            self.save(img, save)
        return img

    def save(self, img, name):
        """Write img into the artifacts folder; returns the path."""
        self._shot_no += 1
        path = os.path.join(self.artifacts, f"{self._shot_no:02d}-{re.sub(r'[^A-Za-z0-9_.-]+', '_', name)}.png")
        img.save(path)
        log(f"screenshot {path}")
        return path

    def wait_until(self, predicate, timeout=DEFAULT_TIMEOUT, interval=0.2, what=None, shot=True):
        """wait_until, saving a screenshot named 'timeout' when it fails."""
        try:
            return wait_until(predicate, timeout, interval, what)
        except TimeoutError:
            if shot:
                with contextlib.suppress(Exception):
                    self.screenshot(save="timeout")
            raise

    def wait_for_colour(self, colour, fraction=0.9, box=None, tol=16, timeout=DEFAULT_TIMEOUT):
        """Wait until at least `fraction` of box is near colour; returns that screenshot."""
        last = {}

        def probe():
            img = self.screenshot()
            last["img"], last["f"] = img, fraction_near(img, colour, box, tol)
            return img if last["f"] >= fraction else None
        try:
            return self.wait_until(probe, timeout=timeout,
                                   what=f"{fraction:.0%} of {box or 'the screen'} near {colour}")
        except TimeoutError as e:
            if "img" not in last:
                raise
            dom, share = region_stats(last["img"], box)["dominant"]
            raise TimeoutError(f"{e}; last screenshot: {last['f']:.1%} near it, mostly "
                               f"{dom} ({share:.0%})") from None

    # Re-exported for short tests.
    fraction_near = staticmethod(fraction_near)
    is_uniform = staticmethod(is_uniform)
    pixel = staticmethod(pixel)
    region_stats = staticmethod(region_stats)


# ctypes XGetSelectionOwner: xprop cannot show selection owners.
_x11 = None


def _selection_owner(display_name, atom):
    global _x11
    if _x11 is None:
        _x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        _x11.XOpenDisplay.restype = ctypes.c_void_p
        _x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        _x11.XInternAtom.restype = ctypes.c_ulong
        _x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        _x11.XGetSelectionOwner.restype = ctypes.c_ulong
        _x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        _x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = _x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise HarnessError(f"cannot open display {display_name}")
    try:
        a = _x11.XInternAtom(dpy, atom.encode(), 0)
        return int(_x11.XGetSelectionOwner(dpy, a))
    finally:
        _x11.XCloseDisplay(dpy)


# ---------------------------------------------------------------------------------------------
# unittest fixture

class E2ETestCase(unittest.TestCase):
    """A fresh Session per test in self.session. Class attributes choose what it holds."""
    screen = DEFAULT_SCREEN
    wm = True
    tray = False
    dbus = False

    def setUp(self):
        name = f"{os.path.splitext(os.path.basename(sys.modules[type(self).__module__].__file__ or 'e2e'))[0]}" \
               f".{type(self).__name__}.{self._testMethodName}"
        self.session = Session(name, size=self.screen, wm=self.wm, tray=self.tray, dbus=self.dbus)
        log(f"artifacts: {self.session.artifacts}")
        self.addCleanup(self._finish)

    def _failed(self):
        outcome = getattr(self, "_outcome", None)
        return outcome is not None and not getattr(outcome, "success", True)

    def _finish(self):
        s = self.session
        failed = self._failed()
        if failed:
            with contextlib.suppress(Exception):
                s.screenshot(save="at-failure")
        s.close()
        if failed:
            for p in s.procs:
                for path in (p.stdout_path, p.stderr_path):
                    text = _read_text(path)
                    if text.strip():
                        print(f"----- {path} (last 4000 chars) -----\n{text[-4000:]}", file=sys.stderr)
            print(f"[harness] artifacts of the failed test: {s.artifacts}", file=sys.stderr)
        left = s.survivors()
        if left:
            raise HarnessError(f"processes survived tear-down: {left}")


def main():
    """unittest.main with verbose output, for `if __name__ == '__main__': harness.main()`."""
    unittest.main(verbosity=2)
