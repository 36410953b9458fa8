"""The Flash tests' own window: tests/gtk/flash/flash-driver, one web view wired to the Flash
piece as the program's web view is, told what to do on stdin. Plus where a movie lands on the
screen, so the tests can look for it."""

import json
import os
import subprocess
import time

import harness
import swfgen

BINARY_DIR = os.environ.get("ZELMORA_BINARY_DIR") or os.path.join(harness.SOURCE_DIR, "build")


def driver_path():
    path = os.path.join(BINARY_DIR, "tests", "gtk", "flash", "flash-driver")
    if not os.access(path, os.X_OK):
        raise harness.HarnessError(f"no flash driver at {path}: build the tests first")
    return path


def resources_dir():
    d = os.environ.get("ZELMORA_DIST") or os.path.join(BINARY_DIR, "dist")
    if not os.path.isfile(os.path.join(d, "ruffle", "ruffle.js")):
        raise harness.HarnessError(f"no Ruffle in {d}/ruffle: build first")
    return d


class Driver:
    def __init__(self, session, start=None, lang="C.UTF-8", extra_env=None, resources=None):
        """resources: a program folder to take Ruffle and the player page from instead of the
        build's (a copy with a fault planted in it)."""
        self.session = session
        home, env = session.make_home("driver-home")
        e = dict(session.env)
        e.update(env)
        e.update({"LANG": lang, "LC_ALL": lang, "LANGUAGE": "", "NO_AT_BRIDGE": "1",
                  "G_MESSAGES_DEBUG": "zelmora"})
        e.update(extra_env or {})
        argv = [driver_path(), "--resources", resources or resources_dir()]
        if start:
            argv.append(start)
        self.proc = harness.Proc("flash-driver", argv, env=e, cwd=session.tmp,
                                 log_dir=session.artifacts, stdin=subprocess.PIPE)
        session._stack.append(self.proc.popen.stdin.close)  # after the stop below
        session._own(self.proc)
        self._read = 0

    def send(self, line):
        self.proc.popen.stdin.write((line + "\n").encode())
        self.proc.popen.stdin.flush()

    def lines(self):
        return self.proc.stdout().splitlines()

    def mark(self):
        """Where the output stands, so a wait can look only at what comes after."""
        return len(self.lines())

    def wait_line(self, prefix, after=0, timeout=harness.DEFAULT_TIMEOUT):
        def probe():
            if not self.proc.running():
                raise harness.HarnessError(f"flash-driver exited with {self.proc.exit_code}")
            for line in self.lines()[after:]:
                if line.startswith(prefix):
                    return line
            return None
        return harness.wait_until(probe, timeout=timeout, what=f"driver output {prefix!r}")

    def navigate(self, uri):
        self.send("navigate " + uri)

    def stop(self):
        self.send("stop")

    def rss_kb(self):
        """The resident memory of the driver's own process (the fetcher runs there), in KiB."""
        with open(f"/proc/{self.proc.popen.pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def address(self):
        m = self.mark()
        self.send("address")
        return self.wait_line("address ", after=m)[len("address "):]

    def eval(self, script, timeout=30):
        """Runs script (an expression, or the body of an async function when it starts with
        "return" or holds a ";") in the page and returns its value, JSON-decoded."""
        body = script if script.lstrip().startswith("return") or ";" in script else \
            f"return ({script});"
        m = self.mark()
        self.send("eval " + body.replace("\n", " "))
        line = self.wait_line("result ", after=m, timeout=timeout)[len("result "):]
        if line.startswith("error "):
            raise harness.HarnessError(f"script failed: {line}")
        return json.loads(line)

    def wait_eval(self, script, timeout=harness.DEFAULT_TIMEOUT, what=None):
        """Waits until script returns something truthy in the page, and returns it."""
        def probe():
            try:
                return self.eval(script, timeout=10)
            except harness.HarnessError:
                if not self.proc.running():
                    raise
                return None
        return harness.wait_until(probe, timeout=timeout, interval=0.3, what=what or script)


def stage_box(movie, view_w, view_h):
    """The stage on screen (left, top, right, bottom) under "show all" in a view at (0, 0)."""
    scale, left, top = swfgen.fit(movie, view_w, view_h)
    return (left, top, left + movie.width * scale, top + movie.height * scale)


def rect_box(movie, frame, view, inset=4):
    """The rectangle of a frame on screen, shrunk by inset pixels against edge smoothing.
    view: (left, top, width, height) of the view or embed the movie is shown in."""
    vx, vy, vw, vh = view
    scale, left, top = swfgen.fit(movie, vw, vh)
    x, y, w, h = movie.rect_on_frame(frame)
    return (int(vx + left + x * scale + inset), int(vy + top + y * scale + inset),
            int(vx + left + (x + w) * scale - inset), int(vy + top + (y + h) * scale - inset))


def colour_of(value):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


def frame_shown(img, movie, view, tol=24):
    """1 or 2 when the rectangle is seen where that frame puts it (and not where the other
    does), else None."""
    colour = colour_of(movie.colour)
    seen = {}
    for frame in (1, 2):
        seen[frame] = harness.fraction_near(img, colour, rect_box(movie, frame, view), tol)
    if seen[1] > 0.95 and seen[2] < 0.05:
        return 1
    if seen[2] > 0.95 and seen[1] < 0.05:
        return 2
    return None


def wait_for_frames(session, movie, view, frames=(1, 2), timeout=60):
    """Screenshots until each of frames has been seen in turn; returns {frame: screenshot}."""
    shots = {}
    deadline = time.monotonic() + timeout
    wanted = list(frames)
    while wanted:
        if time.monotonic() > deadline:
            session.screenshot(save="frames-timeout")
            raise TimeoutError(f"frames {wanted} of the movie not seen (saw {sorted(shots)})")
        img = session.screenshot()
        f = frame_shown(img, movie, view)
        if f == wanted[0]:
            shots[f] = img
            wanted.pop(0)
        time.sleep(0.1)
    return shots


def moved(session, movie, view, seconds):
    """Whether the movie, once seen running, reached its second place (its rectangle moves when
    it has read what it waited for) within seconds. A quick read may move it before the first
    screenshot: either place shows it runs."""
    seen = harness.wait_until(lambda: frame_shown(session.screenshot(), movie, view),
                              timeout=60, interval=0.1, what="the movie")
    if seen == 2:
        return True
    try:
        wait_for_frames(session, movie, view, frames=(2,), timeout=seconds)
        return True
    except TimeoutError:
        return False

