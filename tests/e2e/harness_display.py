"""e2e harness: the private X server and real input on it."""

import os
import re
import select
import signal
import subprocess
import time

from harness_procs import DEFAULT_SCREEN, HarnessError, Proc, wait_until  # noqa: F401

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


class Input:
    """Real X input through xdotool (XTEST events) and window activation; a Session
    mixin (uses self.display)."""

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
