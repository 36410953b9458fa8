"""The web view driver (web-view-driver) as the e2e tests talk to it: commands on its stdin,
answers and events read back from its stdout log."""

import os
import signal
import subprocess
import time

import harness

VIEWS = {"main": "超文本浏览框1", "fav": "收藏夹浏览框"}


def driver_path():
    """The driver program of this build; raises HarnessError when it is not built."""
    build = os.environ.get("ZELMORA_BINARY_DIR") or os.path.join(harness.SOURCE_DIR, "build")
    path = os.path.join(build, "tests", "gtk", "web", "web-view-driver")
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        raise harness.HarnessError(f"no web view driver at {path}: build it first "
                                   f"(ZELMORA_BINARY_DIR={build!r})")
    return path


def _decode_address(fields):
    """fields after '<verb> <view>': hex [length]; returns (text, full length)."""
    if not fields:
        return "", 0
    text = bytes.fromhex(fields[0]).decode("utf-8", "replace")
    length = int(fields[1]) if len(fields) > 1 else len(bytes.fromhex(fields[0]))
    return text, length


class Driver:
    """One driver process with its two views, owned by the test's session."""

    def __init__(self, test, lang="C.UTF-8", env=None, name="web-view-driver"):
        s = test.session
        self.session = s
        self.home, home_env = s.make_home(f"{name}-home", favorites={})
        e = dict(s.env)
        e.update(home_env)
        e.pop("LC_MESSAGES", None)
        e["LANG"] = lang
        e["LC_ALL"] = lang
        e["LANGUAGE"] = ""
        e["NO_AT_BRIDGE"] = "1"
        e.update(env or {})
        self.proc = harness.Proc(name, [driver_path()], env=e, cwd=s.tmp, log_dir=s.artifacts,
                                 stdin=subprocess.PIPE)
        s._own(self.proc)          # the session ends it, by its id, with everything else
        test.addCleanup(self.close)
        self._seen = 0             # lines of the log already handed out by wait_line
        self.wait_line(lambda v: v[0] == "ready", timeout=60, what="the driver to start")

    # -- protocol

    def send(self, line):
        if not self.proc.running():
            raise harness.HarnessError(f"driver exited with {self.proc.exit_code}")
        self.proc.popen.stdin.write((line + "\n").encode())
        self.proc.popen.stdin.flush()

    def lines(self):
        """Every protocol line so far, split in fields (debug output left out)."""
        try:
            with open(self.proc.stdout_path, "rb") as f:
                data = f.read()
        except OSError:
            return []
        out = []
        for raw in data.decode("utf-8", "replace").split("\n")[:-1]:
            fields = raw.split(" ")
            if fields and fields[0] in ("ready", "after", "addr", "title", "geom", "done", "error"):
                out.append(fields)
        return out

    def mark(self):
        """A position in the event stream: events after it are new."""
        self._seen = len(self.lines())
        return self._seen

    def wait_line(self, predicate, timeout=harness.DEFAULT_TIMEOUT, what=None):
        """First protocol line after the last one handed out that matches; returns its fields."""
        def probe():
            if not self.proc.running():
                raise harness.HarnessError(f"driver exited with {self.proc.exit_code}")
            lines = self.lines()
            for i in range(self._seen, len(lines)):
                if predicate(lines[i]):
                    self._seen = i + 1
                    return lines[i]
            return None
        return self.session.wait_until(probe, timeout=timeout, what=what or "a driver line")

    # -- the WebView interface

    def navigate(self, view, address):
        data = address if isinstance(address, bytes) else address.encode("utf-8")
        self.send(f"nav {view} {data.hex()}")

    def navigate_long(self, view, length):
        self.send(f"navlong {view} {length}")

    def command(self, view, name, wait=True):
        self.send(f"cmd {view} {name}")
        if wait:
            self.wait_line(lambda v: v[:4] == ["done", "cmd", view, name], what=f"cmd {name}")

    def address(self, view):
        self.send(f"addr {view}")
        v = self.wait_line(lambda v: v[:2] == ["addr", view], what=f"addr {view}")
        return _decode_address(v[2:])[0]

    def address_length(self, view):
        self.send(f"addr {view}")
        v = self.wait_line(lambda v: v[:2] == ["addr", view], what=f"addr {view}")
        return _decode_address(v[2:])[1]

    def title(self, view):
        self.send(f"title {view}")
        v = self.wait_line(lambda v: v[:2] == ["title", view], what=f"title {view}")
        return _decode_address(v[2:])[0]

    def geometry(self, view):
        """(x, y, w, h, mapped, allocations, sensitive) of the view's widget."""
        self.send(f"geom {view}")
        v = self.wait_line(lambda v: v[:2] == ["geom", view], what=f"geom {view}")
        return tuple(int(x) for x in v[2:9])

    def afters(self, view, since=0):
        """Addresses of the after-navigation events of a view from line `since` on."""
        return [_decode_address(v[2:])[0] for v in self.lines()[since:]
                if v[:2] == ["after", view]]

    def wait_after(self, view, address=None, timeout=harness.DEFAULT_TIMEOUT):
        """The next after-navigation event of the view (with that address, if given); returns
        the address it reported."""
        def match(v):
            return v[:2] == ["after", view] and (address is None or _decode_address(v[2:])[0] == address)
        v = self.wait_line(match, timeout=timeout, what=f"after-navigation of {view} to {address}")
        return _decode_address(v[2:])[0]

    def wait_title(self, view, title, timeout=harness.DEFAULT_TIMEOUT):
        return self.session.wait_until(lambda: self.title(view) == title, timeout=timeout,
                                       what=f"title of {view} to become {title!r}")

    # -- its processes

    def web_processes(self):
        """Pids of the living WebKit web processes the driver started."""
        out = []
        for pid in harness.descendants(self.proc.pid):
            try:
                with open(f"/proc/{pid}/comm") as f:
                    if f.read().startswith("WebKitWebProces") and harness.pid_alive(pid):
                        out.append(pid)
            except OSError:
                pass
        return out

    def kill_web_processes(self, pids):
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def close(self):
        if self.proc.running():
            try:
                self.send("quit")
                self.proc.wait(timeout=15)
            except (harness.HarnessError, BrokenPipeError, OSError):
                pass
        try:
            self.proc.popen.stdin.close()
        except OSError:
            pass


def wait_quiet(seconds):
    """For checks that something does NOT happen: watch for a while."""
    time.sleep(seconds)
