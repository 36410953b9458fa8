#!/usr/bin/python3
# ctest-timeout: 900
# The portable folder in a Debian 13 desktop session (tools/portable/desktop-root.sh, run as an
# ordinary user): the root's own session bus, which starts the root's services when asked, and
# the desktop's own input method daemon with a Chinese engine, driven with real X keys. A
# learner focuses the address box (Ctrl+L), types n-i-h-a-o, takes the first candidate with the
# space bar and sends the box with Enter: the search the box sends must carry 你好, read where it
# lands (search-hosts.txt points the web search at the recording server). Once with ibus and
# libpinyin, once with fcitx 5 and its pinyin; the program once in that root and once in the
# bare Debian 12 root, the module named in GTK_IM_MODULE, and for ibus also only in the
# desktop's XSETTINGS. Then the desktop's portals (xdg-desktop-portal with its GTK backend) on
# that bus: the program shows its page with the engine's sandbox on, its file dialog opens and
# loads a list, no warning line; what it asks the portals is logged.
import os
import re
import subprocess
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_portable as portable  # noqa: E402
import viewer  # noqa: E402

SOURCE = portable.SOURCE
DESKTOP_ROOT = portable.DESKTOP_ROOT
HOME_IN = portable.HOME_IN
INSIDE = "/home/学生/桌面/我的 教程/zelmora"
TYPED, WANTED = "nihao", "你好"
# What a warning or error of GLib, GTK, GDK, GIO or an input method module looks like.
WARNING_LINE = re.compile(r"(WARNING|CRITICAL|ERROR) \*\*|Gtk-Message|Failed to load module|"
                          r"Loading IM context type|undefined symbol|cannot open shared object", re.M)


def page_painted(s):
    """Something drawn where the page goes (the X screen is black, an unpainted view white)."""
    return not harness.is_uniform(s.screenshot(), (255, 255, 255), (100, 40, 900, 300), 40)


def assert_sandboxed(test, box):
    """The engine's sandbox ran the web process, on the root's bubblewrap and xdg-dbus-proxy:
    nothing of the folder's leaked into them."""
    out = box.proc.stdout()
    test.assertIn("sandbox on", out)
    test.assertNotIn("without the engine's sandbox", out)


class Desktop:
    """The user's own session inside the root, as a login starts it: programs of the root in
    boxes sharing the user's HOME, runtime folder, session bus and user namespace (the portal
    opens each caller's /proc/PID/root, which another namespace's process may not). No box has a
    PID namespace of its own: ibus refuses a peer it cannot see."""

    def __init__(self, test, root, env=None):
        self.s, self.root = test.session, root
        s = self.s
        self.env = dict(env or {})
        self.home = os.path.join(s.tmp, "home")       # the program's box uses the same
        self.run = os.path.join(s.tmp, "run-user")
        os.makedirs(self.home, exist_ok=True)
        os.makedirs(self.run, exist_ok=True)
        # The user the session runs as, known to the root's user database (dbus-daemon asks).
        self.etc = os.path.join(s.tmp, "etc")
        os.makedirs(self.etc, exist_ok=True)
        for name, line in (("passwd", f"learner:x:1000:1000::{HOME_IN}:/bin/sh\n"), ("group", "learner:x:1000:\n")):
            with open(os.path.join(root, "etc", name)) as f:
                harness.write_text(os.path.join(self.etc, name), f.read() + line)
        self.user_db = [(os.path.join(self.etc, n), "/etc/" + n) for n in ("passwd", "group")]
        self.userns = None
        bus = self.start("session-bus", "dbus-daemon", "--session", "--nofork", "--nosyslog",
                         "--address=unix:path=/run/user/bus")
        self.bus = os.path.join(self.run, "bus")
        s.wait_until(lambda: os.path.exists(self.bus), timeout=20, what="the session bus")
        # Every later box joins the first box's user namespace.
        inner = [p for p in harness.descendants(bus.pid)
                 if os.readlink(f"/proc/{p}/ns/user") != os.readlink("/proc/self/ns/user")]
        self.userns = f"/proc/{inner[0]}/ns/user"
        s.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + self.bus

    def argv(self, *command):
        display = self.s.display.name.lstrip(":")
        sock = f"/tmp/.X11-unix/X{display}"
        env = {"PATH": "/usr/bin:/bin", "HOME": HOME_IN, "XDG_RUNTIME_DIR": "/run/user", "DISPLAY": ":" + display,
               "DBUS_SESSION_BUS_ADDRESS": "unix:path=/run/user/bus", "LANG": "C.UTF-8", **self.env}
        return [*self.user_namespace(), "--ro-bind", self.root, "/", "--dev", "/dev", "--proc", "/proc",
                *[w for src, dest in self.user_db for w in ("--ro-bind", src, dest)],
                "--tmpfs", "/tmp", "--dir", "/tmp/.X11-unix", "--ro-bind", sock, sock,
                "--tmpfs", "/run", "--bind", self.run, "/run/user",
                "--tmpfs", "/home", "--bind", self.home, HOME_IN,
                "--die-with-parent", "--clearenv", *[w for k, v in env.items() for w in ("--setenv", k, v)],
                "--", *command]

    def user_namespace(self):
        """bwrap and its options that put a box in the session's user namespace, as uid 1000."""
        if self.userns is None:
            return ["bwrap", "--unshare-user", "--uid", "1000", "--gid", "1000"]
        return ["sh", "-c", f'exec "$0" "$@" 3<{self.userns}', "bwrap", "--userns", "3"]

    def start(self, name, *command):
        return self.s.start(name, self.argv(*command))

    def run_(self, *command):
        return self.s.run(self.argv(*command), check=False)


class ProgramBox(portable.Sandbox):
    """The folder run by the session's user in root (the session's own by default), on the
    host's network (to reach the recording server on 127.0.0.1), with the machine's /sys and
    the session's runtime folder."""

    def __init__(self, test, desktop, folder, root=None):
        binds = list(desktop.user_db)
        if root and root != desktop.root:
            # One machine, one machine id: ibus names its address file after it.
            binds.append((os.path.join(desktop.root, "var/lib/dbus/machine-id"), "/etc/machine-id"))
        super().__init__(test, folder, INSIDE, read_only=True, root=root or desktop.root, uid=1000, binds=binds)
        self.desktop = desktop

    def argv(self):
        options, command = super().argv()
        options = [w for w in options if w != "--unshare-net"]
        # The whole runtime folder, as a login gives it: the session's other sockets are there
        # (the accessibility bus's, for one).
        at = options.index("/run/user/bus") - 2
        assert options[at] == "--bind"
        options[at:at + 3] = ["--bind", self.desktop.run, "/run/user"]
        own = ["bwrap", "--unshare-user", "--uid", "1000", "--gid", "1000"]
        assert options[:len(own)] == own
        options = self.desktop.user_namespace() + options[len(own):]
        at = options.index("--proc")
        return options[:at] + ["--ro-bind", "/sys", "/sys"] + options[at:], command


_ROOTS = {}


def make_root(script, root, what):
    """The root, or a skip where it cannot be made here (no Debian registry); tried once."""
    if root not in _ROOTS:
        done = subprocess.run(["bash", os.path.join(SOURCE, "tools/portable", script), root],
                              capture_output=True, text=True)
        _ROOTS[root] = done.returncode == 0, done.stderr.strip()[-600:]
    made, why = _ROOTS[root]
    if not made:
        raise unittest.SkipTest(f"no {what} at {root}, and it cannot be made here: {why}")


class InputMethodsOnADebian13Desktop(harness.E2ETestCase):
    """The daemons and engines are the Debian 13 root's; the program runs once in that root
    (whose own GTK modules need a newer GLib than the folder's) and once in the bare Debian 12
    root (no GTK there at all): the folder's own module must serve both."""
    wm = True
    dbus = False    # the root's own

    @classmethod
    def setUpClass(cls):
        make_root("desktop-root.sh", DESKTOP_ROOT, "Debian 13 desktop root")
        make_root("minimal-root.sh", portable.ROOT, "bare Debian 12 root")

    copy_folder = portable.PortableChecks.copy_folder

    def type_chinese(self, module, start_daemon, switch_on=None, engaged=None, by_xsettings=False):
        """start_daemon(desktop) starts the input method; switch_on, the keys that engage it
        in the focused box; engaged(desktop), true once it is. The desktop names the module in
        GTK_IM_MODULE, as im-config does; by_xsettings, also once only in its XSETTINGS
        (Gtk/IMModule, as GNOME's settings daemon does)."""
        s = self.session
        desktop = Desktop(self, DESKTOP_ROOT)
        start_daemon(desktop)
        cases = [("debian13", DESKTOP_ROOT, {"GTK_IM_MODULE": module}),
                 ("debian12-bare", portable.ROOT, {"GTK_IM_MODULE": module})]
        if by_xsettings:
            harness.write_text(os.path.join(desktop.home, "xsettingsd.conf"), f'Gtk/IMModule "{module}"\n')
            xsettings = desktop.start("xsettingsd", "xsettingsd", "-c", HOME_IN + "/xsettingsd.conf")
            # It takes the display's XSETTINGS selection right after reading its settings.
            s.wait_until(lambda: "Loaded 1 setting" in xsettings.stderr(), timeout=20, what="the XSETTINGS daemon")
            cases.append(("debian13-xsettings", DESKTOP_ROOT, {}))
        hosts = f"百度 web search = 127.0.0.1:{s.server.port}\n"
        for name, root, env in cases:
            with self.subTest(root=name):
                box = ProgramBox(self, desktop, self.copy_folder(f"我的 教程 ({module} {name})"), root)
                box.start(env=env, files={"search-hosts.txt": hosts})
                s.wait_until(lambda: page_painted(s), timeout=60, what="the welcome page painted")
                s.activate(box.wid)
                s.key("ctrl+l")
                time.sleep(1.0)      # the box's input context reaches the daemon
                if switch_on:
                    s.key(switch_on)
                if engaged:
                    s.wait_until(lambda: engaged(desktop), timeout=10, what=f"{module} engaged in the box")
                t = time.monotonic()
                s.type(TYPED)
                time.sleep(0.5)
                s.save(s.screenshot(), f"candidate-{name}")
                s.key("space")
                time.sleep(0.5)
                s.key("Return")
                sent = s.server.wait_for_request(lambda r: r.route == "/s", after=t, timeout=20)
                harness.log(f"{module} in {name}: the box sent {sent.path}")
                box.sample_maps()
                self.assertEqual(box.quit(), 0)
                self.assertEqual(urllib.parse.parse_qs(sent.query).get("wd"), [WANTED],
                                 "the address box did not hold what the input method gave")
                inside = INSIDE + "/"
                modules = {p for p in box.maps if "/gtk-3.0/" in p}
                self.assertIn(inside + f"lib/gtk-3.0/3.0.0/immodules/im-{'fcitx5' if module == 'fcitx' else module}.so",
                              modules)
                self.assertEqual({p for p in modules if not p.startswith(inside)}, set())
                self.assertNotRegex(box.proc.stderr(), WARNING_LINE)
                if root == DESKTOP_ROOT:    # the bare root has no bubblewrap
                    assert_sandboxed(self, box)

    def test_ibus_with_libpinyin(self):
        def start(desktop):
            desktop.start("ibus-daemon", "ibus-daemon", "--panel=disable", "--emoji-extension=disable")

            def engine_set():
                # Sets the global engine, but answers 1 while no window has the focus.
                desktop.run_("ibus", "engine", "libpinyin")
                return desktop.run_("ibus", "engine").stdout.strip() == "libpinyin"
            self.session.wait_until(engine_set, timeout=30, what="ibus running with libpinyin")
        self.type_chinese("ibus", start, by_xsettings=True)

    def test_fcitx5_with_pinyin(self):
        def start(desktop):
            harness.write_text(os.path.join(desktop.home, ".config/fcitx5/profile"),
                               "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                               "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                               "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n[GroupOrder]\n0=Default\n")
            desktop.start("fcitx5", "fcitx5")
            # Asked without starting it: fcitx5-remote would have the bus start a second one.
            self.session.wait_until(
                lambda: "true" in desktop.run_("dbus-send", "--session", "--print-reply",
                                               "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus.NameHasOwner", "string:org.fcitx.Fcitx5").stdout,
                timeout=30, what="fcitx 5 on the session bus")
        # fcitx 5 starts with its keyboard layout; Ctrl+Space switches to the first input method
        # (fcitx5-remote: 2 while the focused window's is active).
        self.type_chinese("fcitx", start, "ctrl+space",
                          lambda desktop: desktop.run_("fcitx5-remote").stdout.strip() == "2")


class PortalsOnADebian13Desktop(harness.E2ETestCase):
    """GTK 3 on X11 asks the portals nothing unless GTK_USE_PORTAL is set (some desktops set it
    to get their own file dialogs); then GIO's network monitor and proxy resolver go through
    them. The sandboxed web process asks the realtime portal for its threads. Both ways the
    program must run as it does without them."""
    wm = True
    dbus = False

    @classmethod
    def setUpClass(cls):
        make_root("desktop-root.sh", DESKTOP_ROOT, "Debian 13 desktop root")

    copy_folder = portable.PortableChecks.copy_folder

    def test_the_program_runs_beside_the_desktops_portals(self):
        s = self.session
        desktop = Desktop(self, DESKTOP_ROOT, env={"XDG_CURRENT_DESKTOP": "GNOME"})
        monitor = desktop.start("bus-monitor", "dbus-monitor", "--session", "type='method_call'")
        # The portal is there and answers, as on the desktop: its settings through the GTK backend.
        read = desktop.run_("dbus-send", "--session", "--print-reply", "--reply-timeout=20000",
                            "--dest=org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                            "org.freedesktop.portal.Settings.ReadOne",
                            "string:org.gnome.desktop.interface", "string:font-name")
        self.assertEqual(read.returncode, 0, read.stderr)
        harness.log("the portal's font-name: " + " ".join(read.stdout.split()[-2:]))
        rows = [os.path.join(s.tmp, "home", "媒体", n) for n in ("一.wav", "二.wav")]
        os.makedirs(os.path.dirname(rows[0]), exist_ok=True)
        for r in rows:
            viewer.make_wav(r, 0.5)
        inside = [HOME_IN + r[len(os.path.join(s.tmp, "home")):] for r in rows]
        listfile = os.path.join(s.tmp, "home", "媒体", "歌单.txt")
        with open(listfile, "wb") as f:
            f.write(b"".join(r.encode("gbk") + b"\r\n" for r in inside))
        s.server.route("/page", harness.solid_page("#336699"))
        for use_portal in ("", "1"):
            with self.subTest(GTK_USE_PORTAL=use_portal):
                folder = self.copy_folder("portal-" + (use_portal or "unset"))
                box = ProgramBox(self, desktop, folder)
                env = {"XDG_CURRENT_DESKTOP": "GNOME"}
                if use_portal:
                    env["GTK_USE_PORTAL"] = use_portal
                t, mark = time.monotonic(), len(monitor.stdout())
                box.start(env=env, one_txt=s.server.url("/page"))
                s.server.wait_for_request(lambda r: r.route == "/page", after=t, timeout=60)
                s.wait_until(lambda: page_painted(s), timeout=60, what="the page painted")
                viewer.show_music_panel(s)
                viewer.choose_music_list(s, HOME_IN + listfile[len(os.path.join(s.tmp, "home")):])
                left, top = viewer.MUSIC_LIST_LEFT, viewer.MUSIC_LIST_TOP
                s.wait_until(lambda: not harness.is_uniform(s.screenshot(), (255, 255, 255),
                                                            (left + 4, top + 22, left + 300, top + 62), tol=40),
                             timeout=20, what="the list's rows shown")
                s.save(s.screenshot(), "list-" + (use_portal or "unset"))
                self.assertEqual(box.quit(), 0)
                self.assertNotRegex(box.proc.stderr(), WARNING_LINE)
                assert_sandboxed(self, box)
                calls = sorted(set(re.findall(r"interface=(org\.freedesktop\.portal\.[A-Za-z]+); member=(\w+)",
                                              monitor.stdout()[mark:])))
                harness.log(f"GTK_USE_PORTAL={use_portal!r}: portal calls while the program ran: {calls}")


if __name__ == "__main__":
    harness.main()
