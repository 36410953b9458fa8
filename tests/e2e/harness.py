"""End-to-end harness: a private X display, the program in a copy of its folder, real input
through xdotool, screenshots read for pixels and a recording HTTP server on 127.0.0.1.

Standard library and PIL only. Every process is started by us, in its own process group, and
ended by its id; nothing else on the machine is touched.

The pieces live in modules by concern: harness_procs (processes, waiting, files),
harness_display (the X server and real input), harness_server (the recording server),
harness_xquery (windows, properties, tray icons) and harness_images (colours, screenshots);
this module holds the program under test, the Session that brings them together and the
unittest fixture, and answers every name of the others, so a script imports harness alone.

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

import contextlib
import io
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import unittest

from PIL import Image


# The harness lives in modules by concern; every name they define is a name of this module too,
# so scripts keep writing harness.X.
import harness_display as _display
import harness_images as _images
import harness_procs as _procs
import harness_server as _server
import harness_xquery as _xquery

for _module in (_procs, _images, _display, _server, _xquery):
    globals().update({k: v for k, v in vars(_module).items()
                      if not (k.startswith("__") and k.endswith("__"))})
del _module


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

class Session(XQueries, Input):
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
                      env=None, cwd=None, lang="C.UTF-8", debug=False, name="zelmora", args=(),
                      wrapper=()):
        """Copy the portable folder into a fresh folder and start the program there.
        one_txt: text (encoded with one_txt_encoding) or bytes written exactly as 1.txt;
        None keeps the folder's own 1.txt. files: {relative path: bytes|str} written into
        the folder. favorites: see make_home. env: added last; None removes a variable.
        cwd: defaults to the folder. debug: sets
        G_MESSAGES_DEBUG=zelmora. args: command-line arguments after the program's name.
        wrapper: a command put before the program that ends by exec'ing it (so the pid stays).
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
        # A value of None takes the variable out (NO_AT_BRIDGE, for a start as desktops run it).
        for k, v in (env or {}).items():
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
        app = App(self, name, [*wrapper, os.path.join(folder, "zelmora"), *args], e, cwd or folder,
                  folder, home)
        self._own(app)
        log(f"started {name} pid {app.pid} in {folder}; logs {app.stdout_path}, {app.stderr_path}")
        return app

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
