"""e2e harness: X queries (windows, properties, selection owners, tray icons)."""

import ctypes
import ctypes.util
import re

from harness_procs import DEFAULT_TIMEOUT, HarnessError, wait_until  # noqa: F401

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


class XQueries:
    """Windows, their properties, selections and tray icons on the display; a Session
    mixin (uses self.display)."""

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
