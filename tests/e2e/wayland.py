# A headless Wayland desktop for e2e tests: sway with its headless backend and the pixman
# renderer, run as an unprivileged user (sway refuses root), a virtual pointer (the headless
# backend has no input devices, so without one no client ever sees the pointer), keys through
# wtype and screenshots through grim. Not a test itself.
import io
import os
import pwd
import shutil
import subprocess
import tempfile
import time

from PIL import Image

import harness

USER = "zelmora-e2e"
BINARY_DIR = os.environ.get("ZELMORA_BINARY_DIR") or os.path.join(harness.SOURCE_DIR, "build")


def pointer_tool():
    return os.path.join(BINARY_DIR, "tests", "e2e", "zelmora-wl-pointer")


def unavailable():
    """Why no headless Wayland session can be had here, or None."""
    for tool in ("sway", "swaymsg", "grim", "wtype", "setpriv"):
        if not shutil.which(tool):
            return f"{tool} is not installed"
    if not os.access(pointer_tool(), os.X_OK):
        return f"no pointer tool at {pointer_tool()}: build the tests first"
    try:
        pwd.getpwnam(USER)
    except KeyError:
        if os.geteuid() != 0:
            return f"no user {USER} to run the compositor as, and no root to add one"
    return None


def ensure_user():
    try:
        return pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--create-home", "--shell", "/usr/sbin/nologin",
                        USER], check=True, capture_output=True)
        return pwd.getpwnam(USER)


class Desktop:
    """sway on a headless output of size (w, h), everything under one temp folder."""

    def __init__(self, name, size=(1024, 768)):
        self.size = size
        self.user = ensure_user()
        # Short: sway puts its IPC socket in the runtime folder, and socket paths have 108 bytes.
        self.tmp = tempfile.mkdtemp(prefix="zwl-")
        os.chmod(self.tmp, 0o755)
        self.artifacts = os.path.join(
            os.environ.get("ZELMORA_E2E_ARTIFACTS", "/tmp/zelmora-e2e-artifacts"), name)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        self.runtime = os.path.join(self.tmp, "r")
        os.mkdir(self.runtime, 0o700)
        os.chown(self.runtime, self.user.pw_uid, self.user.pw_gid)
        self.home = os.path.join(self.tmp, "home")
        os.mkdir(self.home, 0o700)
        os.chown(self.home, self.user.pw_uid, self.user.pw_gid)
        config = os.path.join(self.tmp, "sway.conf")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {size[0]}x{size[1]} position 0,0\n"
                    "default_border none\ndefault_floating_border none\n"
                    "focus_follows_mouse no\nxwayland disable\n")
        os.chmod(config, 0o644)
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
                    "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman",
                    "WLR_LIBINPUT_NO_DEVICES": "1", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                    # No session bus, as on the harness's X displays: nothing waits for one.
                    "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.tmp}/no-bus",
                    "NO_AT_BRIDGE": "1"}
        self.procs = []
        self.shots = 0
        self.sway = self.start("sway", ["sway", "-c", config])
        harness.wait_until(self._sockets, timeout=30, what="sway's sockets")
        self.env["WAYLAND_DISPLAY"], self.env["SWAYSOCK"] = self._sockets()
        # A copy the desktop's user can run: the build folder may lie where only its owner
        # reaches (a clone in root's home).
        pointer = os.path.join(self.tmp, "zelmora-wl-pointer")
        shutil.copy(pointer_tool(), pointer)
        os.chmod(pointer, 0o755)
        self.pointer = self.start("pointer", [pointer, str(size[0]), str(size[1])],
                                  stdin=subprocess.PIPE)
        harness.wait_until(lambda: "ready" in self.pointer.stdout(), timeout=15,
                           what="the virtual pointer")

    def _sockets(self):
        names = os.listdir(self.runtime)
        display = next((n for n in names if n.startswith("wayland-") and not n.endswith(".lock")),
                       None)
        ipc = next((os.path.join(self.runtime, n) for n in names if n.startswith("sway-ipc")), None)
        return (display, ipc) if display and ipc else None

    def as_user(self, argv):
        u = self.user
        return ["setpriv", f"--reuid={u.pw_uid}", f"--regid={u.pw_gid}", "--init-groups",
                "--reset-env", "env", *(f"{k}={v}" for k, v in self.env.items()), *argv]

    def start(self, name, argv, env=None, cwd=None, stdin=subprocess.DEVNULL):
        extra = ["env", *(f"{k}={v}" for k, v in env.items())] if env else []
        p = harness.Proc(name, self.as_user(extra + list(argv)), cwd=cwd or self.tmp,
                         log_dir=self.artifacts, stdin=stdin)
        self.procs.append(p)
        return p

    def run(self, argv, timeout=30):
        return subprocess.run(self.as_user(argv), capture_output=True, timeout=timeout,
                              cwd=self.tmp)

    def close(self):
        for p in reversed(self.procs):
            p.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # -- input and pixels

    def move(self, x, y):
        self._pointer(f"move {x} {y}")

    def click(self, x=None, y=None):
        if x is not None:
            self.move(x, y)
        self._pointer("click")

    def _pointer(self, line):
        before = self.pointer.stdout().count("ok")
        self.pointer.popen.stdin.write((line + "\n").encode())
        self.pointer.popen.stdin.flush()
        harness.wait_until(lambda: self.pointer.stdout().count("ok") > before, timeout=10,
                           what=f"pointer: {line}")

    def key(self, *keys):
        """Key names as xdotool spells them (Up, Return, Escape)."""
        for k in keys:
            r = self.run(["wtype", "-k", k])
            if r.returncode != 0:
                raise harness.HarnessError(f"wtype -k {k}: {r.stderr.decode()[-300:]}")
            time.sleep(0.1)

    def screenshot(self, save=None):
        r = self.run(["grim", "-t", "png", "-"])
        if r.returncode != 0:
            raise harness.HarnessError(f"grim: {r.stderr.decode()[-300:]}")
        img = Image.open(io.BytesIO(r.stdout)).convert("RGB")
        if save:
            self.shots += 1
            img.save(os.path.join(self.artifacts, f"{self.shots:02d}-{save}.png"))
        return img

    def wait_for(self, probe, timeout=30, what=None):
        """Screenshots until probe(img) is true; answers that screenshot."""
        try:
            return harness.wait_until(lambda: (lambda i: i if probe(i) else None)(self.screenshot()),
                                      timeout=timeout, what=what)
        except TimeoutError:
            self.screenshot(save="timeout")
            raise

    def start_zelmora(self, one_txt, files=None, debug=False):
        """A copy of the program folder readable by the desktop's user, with that 1.txt and
        files; the program started there as that user."""
        folder = os.path.join(self.tmp, "zelmora-dist")
        shutil.copytree(harness.dist_dir(), folder, symlinks=True)
        harness.write_text(os.path.join(folder, "1.txt"), one_txt)
        for rel, data in (files or {}).items():
            harness.write_text(os.path.join(folder, rel), data)
        subprocess.run(["chmod", "-R", "a+rX", folder], check=True)
        env = {"G_MESSAGES_DEBUG": "zelmora"} if debug else {}
        app = self.start("zelmora", [os.path.join(folder, "zelmora")], env=env, cwd=folder)
        app.folder = folder
        return app
