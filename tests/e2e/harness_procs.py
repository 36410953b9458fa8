"""e2e harness: processes started and swept, waiting, files."""

import atexit
import contextlib
import ctypes
import ctypes.util
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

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
