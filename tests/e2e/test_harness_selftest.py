#!/usr/bin/python3
# The harness proved against programs that exist everywhere the tests run: surf (WebKitGTK,
# the engine the program embeds), openbox, trayer and a tiny GTK tray client. Needs no zelmora.
# ctest-timeout: 400
import http.client
import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from PIL import Image  # noqa: E402

ORANGE = (255, 136, 0)


def surf_argv(url):
    # -F full screen, -b no scroll bars, -d no disk cache, -N no inspector.
    return ["surf", "-F", "-b", "-d", "-N", url]


def surf_env(session):
    home, env = session.make_home("surf-home")
    return env


class DisplayAndBrowser(unittest.TestCase):
    def test_surf_on_recorded_colour_page_then_full_teardown(self):
        with harness.Session("selftest.surf_colour", wm=True) as s:
            s.server.route("/orange", harness.solid_page(ORANGE))
            surf = s.start("surf", surf_argv(s.server.url("/orange?x=%E4%B8%AD")), env=surf_env(s))
            req = s.server.wait_for_request(lambda r: r.route == "/orange")
            self.assertEqual(req.method, "GET")
            self.assertEqual(req.path, "/orange?x=%E4%B8%AD", "path must be kept as received")
            self.assertTrue(req.header("User-Agent"))
            img = s.wait_for_colour(ORANGE, fraction=0.95)
            s.save(img, "surf-orange")
            self.assertTrue(harness.is_uniform(img, ORANGE, box=(100, 100, 900, 700)))
            self.assertEqual(harness.pixel(img, 512, 384), ORANGE)

            with self.assertRaises(TimeoutError) as cm:
                s.wait_for_colour((0, 0, 255), fraction=0.5, timeout=1)
            self.assertIn("mostly (255, 136, 0)", str(cm.exception))

            wid = s.wait_for_window(pid=surf.pid)
            self.assertTrue(s.is_viewable(wid))
            self.assertIn("_NET_WM_STATE_FULLSCREEN", s.wm_state(wid))
            x, y, w, h = s.geometry(wid)
            self.assertEqual((w, h), (1024, 768))

            # the same place twice, and off the screen (kept on it)
            for target, expected in [((0, 0), (0, 0)), ((123, 456), (123, 456)),
                                     ((123, 456), (123, 456)), ((1023, 767), (1023, 767)),
                                     ((512, 10), (512, 10)), ((2000, -5), (1023, 0))]:
                with self.subTest(pointer=target):
                    t0 = time.monotonic()
                    s.move(*target)
                    self.assertEqual(s.pointer(), expected)
                    self.assertLess(time.monotonic() - t0, 5)

            trees = {p.name: p.tree() for p in s.procs}
            self.assertGreaterEqual(len(trees["surf"]), 2, "WebKit child processes expected")
            owned = [p for p in s.procs]
        for p in owned:
            with self.subTest(proc=p.name):
                self.assertFalse(p.running())
                self.assertEqual(p.survivors(), [])
        for pid in [pid for t in trees.values() for pid in t]:
            self.assertFalse(harness.pid_alive(pid), f"pid {pid} survived")

    def test_keys_and_chinese_typing_reach_the_page(self):
        page = textwrap.dedent("""\
            <!DOCTYPE html><html><head><meta charset="utf-8"></head>
            <body style="margin:0;background:#00ff00">
            <input id="t" style="position:absolute;left:100px;top:100px;width:600px;font-size:24px">
            <script>
            const t = document.getElementById('t');
            t.addEventListener('keydown', e => {
              if (e.key === 'Enter') fetch('/typed?v=' + encodeURIComponent(t.value));
              if (e.key === 'F5') { e.preventDefault(); fetch('/key?k=F5&shift=' + e.shiftKey); }
            });
            document.addEventListener('mousedown', e =>
              fetch('/mouse?b=' + e.button + '&x=' + e.clientX + '&y=' + e.clientY));
            document.addEventListener('dblclick', e => fetch('/dbl'));
            </script></body></html>""").encode()
        with harness.Session("selftest.typing", wm=True) as s:
            s.server.route("/form", page)
            surf = s.start("surf", surf_argv(s.server.url("/form")), env=surf_env(s))
            s.wait_for_colour((0, 255, 0), fraction=0.5)
            wid = s.wait_for_window(pid=surf.pid)

            cases = [((300, 112), 1), ((500, 500), 3)]
            for (x, y), button in cases:
                with self.subTest(button=button):
                    t0 = time.monotonic()
                    s.click(x, y, button=button)
                    r = s.server.wait_for_request(lambda r: r.route == "/mouse", after=t0, timeout=30)
                    q = urllib.parse.parse_qs(r.query)
                    self.assertEqual(q["b"], [str(button - 1)])
                    self.assertEqual((int(q["x"][0]), int(q["y"][0])), (x, y))
            s.key("Escape")  # the WebKit context menu from the right click
            t0 = time.monotonic()
            s.double_click(600, 600)
            s.server.wait_for_request(lambda r: r.route == "/dbl", after=t0, timeout=30)

            s.click(300, 112)
            s.key("ctrl+a", "BackSpace")
            texts = ["abc XYZ 中文输入 ok",
                     "打开文件、保存网页；复制文件。音乐面板收藏夹退出显示器计算器记事本音量控制注销重启关机",
                     "中文 again, €∑"]
            for text in texts:
                with self.subTest(text=text):
                    t0 = time.monotonic()
                    s.type(text)
                    s.screenshot(save="typed")
                    s.key("Return")
                    r = s.server.wait_for_request(lambda r: r.route == "/typed", after=t0, timeout=30)
                    self.assertEqual(urllib.parse.unquote(r.query[2:]), text)
                    s.key("ctrl+a", "BackSpace")
            s.key("shift+F5")
            r = s.server.wait_for_request(lambda r: r.route == "/key", timeout=30)
            self.assertEqual(r.query, "k=F5&shift=true")

            # keep-above as the window manager reports it
            self.assertFalse(s.is_keep_above(wid))
            s.run(["wmctrl", "-i", "-r", hex(wid), "-b", "add,above"])
            s.wait_until(lambda: s.is_keep_above(wid), timeout=20, what="_NET_WM_STATE_ABOVE")

    def test_alt_f4_and_request_close_become_a_close_request_under_openbox(self):
        ways = {"alt+F4": lambda s, wid: (s.activate(wid), s.key("alt+F4")),
                "request_close": lambda s, wid: s.request_close(wid)}
        with harness.Session("selftest.close", wm=True) as s:
            for way, close in ways.items():
                with self.subTest(way=way):
                    surf = s.start("surf", surf_argv(s.server.url("/")), env=surf_env(s))
                    wid = s.wait_for_window(pid=surf.pid)
                    s.wait_for_colour("#3366cc", fraction=0.9)
                    close(s, wid)
                    # surf quits on a close request; without openbox Alt+F4 is a plain key.
                    try:
                        code = surf.wait(timeout=15)
                    except harness.HarnessError:
                        # On a loaded machine the first chord now and then goes nowhere.
                        close(s, wid)
                        code = surf.wait(timeout=30)
                    self.assertEqual(code, 0)
                    s.wait_until(lambda: not surf.survivors(), timeout=30, what="surf's helpers to end")

    def test_close_request_pops_a_menu_that_is_found_and_clicked(self):
        client = textwrap.dedent("""\
            import gi
            gi.require_version('Gtk', '3.0')
            from gi.repository import Gtk
            w = Gtk.Window(title='menu host')
            w.set_default_size(400, 300)
            m = Gtk.Menu()
            for text in ['打开', '退出']:
                item = Gtk.MenuItem(label=text)
                item.connect('activate', lambda i: print('activated', i.get_label(), flush=True))
                m.append(item)
            m.show_all()
            w.connect('delete-event', lambda *a: (m.popup_at_pointer(None), True)[1])
            w.show_all()
            Gtk.main()
            """)
        with harness.Session("selftest.menu", wm=True) as s:
            host = s.start("menu-host", ["/usr/bin/python3", "-c", client])
            wid = s.wait_for_window(pid=host.pid)
            known = s.find_windows(pid=host.pid, only_visible=False)
            s.move(200, 200)
            s.request_close(wid)
            menu = s.wait_for_new_window(host.pid, known)
            self.assertTrue(s.override_redirect(menu))
            mx, my, mw, mh = s.geometry(menu)
            self.assertLessEqual(max(abs(mx - 200), abs(my - 200)), 4, "menu at the pointer")
            s.screenshot(save="menu")
            s.click(mx + mw // 2, my + mh * 3 // 4)      # the second item
            s.wait_until(lambda: "activated 退出" in host.stdout(), timeout=30, what="退出")
            s.wait_until(lambda: not s.is_viewable(menu), timeout=30, what="the menu to close")

    def test_tray_icon_is_found_and_clicked_under_a_window_covering_the_screen(self):
        icon_client = textwrap.dedent("""\
            import gi
            gi.require_version('Gtk', '3.0')
            from gi.repository import Gtk
            icon = Gtk.StatusIcon.new_from_icon_name('dialog-information')
            icon.connect('button-press-event', lambda i, e: print('press', e.button, flush=True))
            Gtk.main()
            """)
        # Undecorated and the size of the screen, as the viewer's main window is.
        cover_client = textwrap.dedent("""\
            import gi
            gi.require_version('Gtk', '3.0')
            from gi.repository import Gtk, Gdk
            w = Gtk.Window(title='cover')
            w.set_decorated(False)
            w.move(0, 0)
            w.resize(1024, 768)
            w.override_background_color(Gtk.StateFlags.NORMAL, Gdk.RGBA(0, 0, 1, 1))
            w.show_all()
            Gtk.main()
            """)
        with harness.Session("selftest.tray", wm=True, tray=True) as s:
            self.assertNotEqual(s.selection_owner("_NET_SYSTEM_TRAY_S0"), 0)
            icon = s.start("tray-client", ["/usr/bin/python3", "-c", icon_client])
            other = s.start("other-tray-client", ["/usr/bin/python3", "-c", icon_client])
            icons = s.wait_until(lambda: len(s.tray_icons()) == 2 and s.tray_icons(),
                                 timeout=60, what="two icons in trayer")
            self.assertEqual(len(s.tray_icons(pid=icon.pid)), 1)
            self.assertEqual(len({g for _, g in icons}), 2, "one place per icon")
            for _, (x, y, w, h) in icons:
                self.assertGreater(y, 768 - 60, "trayer sits at the bottom edge")
            cover = s.start("cover", ["/usr/bin/python3", "-c", cover_client])
            s.wait_for_window(pid=cover.pid)
            s.wait_for_colour((0, 0, 255), fraction=0.99)   # the tray is hidden now
            for button in (3, 1):
                with self.subTest(button=button):
                    s.activate(s.wait_for_window(pid=cover.pid))
                    s.click_tray_icon(button=button, pid=icon.pid)
                    s.wait_until(lambda: f"press {button}" in icon.stdout(), timeout=30,
                                 what="the icon's click")
            s.screenshot(save="tray")
            self.assertEqual(other.stdout(), "", "the other icon got no click")


STAND_IN = """#!/bin/sh
# Stands in for the program: records what it was given, then shows 1.txt's address.
pwd > seen-cwd.txt
env > seen-env.txt
exec surf -F -b -d -N "$(cat 1.txt)"
"""


class StartProgramWithAStandIn(harness.E2ETestCase):
    """start_zelmora's folder copy, 1.txt, HOME and environment, through a shell script in the
    program's place (the real program is not needed for the harness's own tests)."""

    def setUp(self):
        self.dist = tempfile.mkdtemp(prefix="zelmora-stand-in-")
        self.addCleanup(lambda: __import__("shutil").rmtree(self.dist, ignore_errors=True))
        harness.write_text(os.path.join(self.dist, "zelmora"), STAND_IN)
        os.chmod(os.path.join(self.dist, "zelmora"), 0o755)
        harness.write_text(os.path.join(self.dist, "1.txt"), "http://127.0.0.1:9/never")
        harness.write_text(os.path.join(self.dist, "resources", "r.css"), "x")
        old = os.environ.get("ZELMORA_DIST")
        os.environ["ZELMORA_DIST"] = self.dist
        self.addCleanup(lambda: os.environ.__setitem__("ZELMORA_DIST", old) if old is not None
                        else os.environ.pop("ZELMORA_DIST", None))
        super().setUp()

    def test_folder_copy_1txt_home_and_env(self):
        s = self.session
        s.server.route("/start", harness.solid_page("#ff00ff"))
        url = s.server.url("/start?q=%E4%B8%AD")
        app = s.start_zelmora(one_txt=url.encode() + b"", favorites={"a.url": "[InternetShortcut]\r\nURL=http://x/\r\n"},
                              files={"search-hosts.txt": "中=文".encode("cp936")}, debug=True)
        wid = app.wait_for_window()
        r = s.server.wait_for_request(lambda r: r.route == "/start")
        self.assertEqual(r.path, "/start?q=%E4%B8%AD")
        s.wait_for_colour("#ff00ff", fraction=0.95)
        self.assertEqual(s.geometry(wid), (0, 0, 1024, 768))

        self.assertNotEqual(os.path.realpath(app.dir), os.path.realpath(self.dist))
        self.assertEqual(harness.read_bytes(os.path.join(app.dir, "1.txt")), url.encode())
        self.assertEqual(harness.read_bytes(os.path.join(self.dist, "1.txt")), b"http://127.0.0.1:9/never")
        self.assertTrue(os.path.isfile(os.path.join(app.dir, "resources", "r.css")))
        self.assertEqual(harness.read_bytes(os.path.join(app.dir, "search-hosts.txt")), b"\xd6\xd0=\xce\xc4")
        self.assertEqual(harness.read_bytes(os.path.join(app.dir, "seen-cwd.txt")).decode().strip(),
                         os.path.realpath(app.dir))
        env = dict(line.split("=", 1) for line in
                   harness.read_bytes(os.path.join(app.dir, "seen-env.txt")).decode().splitlines()
                   if "=" in line)
        for key, expected in [("HOME", app.home), ("LANG", "C.UTF-8"), ("LC_ALL", "C.UTF-8"),
                              ("DISPLAY", s.display.name), ("G_MESSAGES_DEBUG", "zelmora"),
                              ("XDG_CONFIG_HOME", os.path.join(app.home, ".config")),
                              ("GDK_BACKEND", "x11")]:
            with self.subTest(env=key):
                self.assertEqual(env.get(key), expected)
        self.assertNotIn("WAYLAND_DISPLAY", env)
        self.assertTrue(env["DBUS_SESSION_BUS_ADDRESS"].startswith("unix:path="))
        self.assertTrue(os.path.isfile(os.path.join(app.home, "Favorites", "a.url")))
        self.assertNotEqual(os.path.realpath(app.home), os.path.realpath(os.path.expanduser("~")))
        self.assertIsNone(app.exit_code)

    def test_a_second_start_gets_its_own_folder_and_home(self):
        s = self.session
        first = s.start_zelmora(one_txt=s.server.url("/1"))
        second = s.start_zelmora(one_txt=s.server.url("/2"))
        for path in ("/1", "/2"):
            s.server.wait_for_request(lambda r: r.path == path)
        self.assertNotEqual(first.dir, second.dir)
        self.assertNotEqual(first.home, second.home)
        self.assertNotEqual(first.stdout_path, second.stdout_path)
        self.assertEqual(harness.read_bytes(os.path.join(first.dir, "1.txt")), s.server.url("/1").encode())

    def test_a_program_that_dies_early_fails_wait_for_window_at_once(self):
        harness.write_text(os.path.join(self.dist, "zelmora"), "#!/bin/sh\necho broken >&2\nexit 3\n")
        app = self.session.start_zelmora()
        t0 = time.monotonic()
        with self.assertRaises(harness.HarnessError) as cm:
            app.wait_for_window(timeout=60)
        self.assertLess(time.monotonic() - t0, 30)
        self.assertIn("exited with 3", str(cm.exception))
        self.assertEqual(app.stderr().strip(), "broken")


class SessionBus(unittest.TestCase):
    def test_private_bus_answers_and_ends_with_the_session(self):
        with harness.Session("selftest.dbus", wm=False, server=False, dbus=True) as s:
            addr = s.env["DBUS_SESSION_BUS_ADDRESS"]
            self.assertIn(s.tmp, addr)
            r = s.run(["dbus-send", "--session", "--print-reply",
                               "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.ListNames"])
            self.assertIn("org.freedesktop.DBus", r.stdout)
            bus = s.dbus
        self.assertFalse(bus.running())
        self.assertEqual(bus.survivors(), [])


class Teardown(unittest.TestCase):
    def test_failure_inside_a_session_still_stops_everything(self):
        procs = []
        with self.assertRaises(ZeroDivisionError):
            with harness.Session("selftest.failing", wm=True) as s:
                procs = list(s.procs)
                s.start("sleeper", ["sleep", "600"])
                procs = list(s.procs)
                1 / 0
        self.assertEqual([p.name for p in procs], ["Xvfb", "openbox", "sleeper"])
        for p in procs:
            self.assertFalse(p.running(), p.name)
            self.assertEqual(p.survivors(), [], p.name)

    def test_harness_killed_hard_takes_everything_along(self):
        # A ctest timeout kills the script outright: its Xvfb, openbox and a browser with its
        # WebKit processes must not outlive it.
        script = textwrap.dedent(f"""\
            import sys, time
            sys.path.insert(0, {os.path.dirname(os.path.abspath(__file__))!r})
            import harness
            s = harness.Session("selftest.killed", wm=True)
            surf = s.start("surf", ["surf", "-F", s.server.url("/")])
            harness.wait_until(lambda: len(surf.tree()) >= 3, timeout=60)
            print(" ".join(str(p) for proc in s.procs for p in proc.tree()), flush=True)
            time.sleep(600)
            """)
        child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True,
                                 start_new_session=True)
        try:
            pids = [int(p) for p in child.stdout.readline().split()]
            self.assertGreaterEqual(len(pids), 5, "Xvfb, openbox, surf and its WebKit helpers")
            os.kill(child.pid, signal.SIGKILL)
            child.wait(timeout=30)
            harness.wait_until(lambda: not [p for p in pids if harness.pid_alive(p)], timeout=30,
                               what="every process of the killed harness to end")
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
            child.stdout.close()

    def test_missing_program_is_an_error_not_a_skip(self):
        with tempfile.TemporaryDirectory() as empty:
            old = os.environ.get("ZELMORA_DIST")
            os.environ["ZELMORA_DIST"] = empty
            try:
                with self.assertRaises(harness.HarnessError):
                    harness.dist_dir()
            finally:
                if old is None:
                    del os.environ["ZELMORA_DIST"]
                else:
                    os.environ["ZELMORA_DIST"] = old


class RecordingServer(unittest.TestCase):
    def setUp(self):
        self.server = harness.RecordingServer(default_colour="#010203")
        self.addCleanup(self.server.stop)

    def request(self, method, path, body=None, headers=None):
        c = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=10)
        c.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        c.putheader("Host", f"127.0.0.1:{self.server.port}")
        for k, v in (headers or {}).items():
            c.putheader(k, v)
        if body is not None:
            c.putheader("Content-Length", str(len(body)))
        c.endheaders(body)
        r = c.getresponse()
        data = r.read()
        c.close()
        return r.status, r.getheader("Content-Type"), data

    def test_bound_to_loopback_only(self):
        self.assertEqual(self.server.httpd.server_address[0], "127.0.0.1")
        self.assertTrue(self.server.url("/a").startswith("http://127.0.0.1:"))

    def test_raw_paths_methods_and_bodies_are_recorded(self):
        cases = [
            ("GET", "/s?wd=%D6%D0%CE%C4&x=a+b", None),
            ("GET", "/%E4%B8%AD/..%2F?q=%", None),
            ("HEAD", "/page", None),
            ("POST", "/form", b"a=1&b=%E4%B8%AD"),
        ]
        for method, path, body in cases:
            with self.subTest(method=method, path=path):
                status, ctype, data = self.request(method, path, body,
                                                   {"X-Test": "1"})
                self.assertEqual(status, 200)
                r = self.server.wait_for_request(lambda r: r.path == path and r.method == method,
                                                 timeout=5)
                self.assertEqual(r.body, body or b"")
                self.assertEqual(r.header("x-test"), "1")
                self.assertEqual(data, b"" if method == "HEAD" else harness.solid_page("#010203"))
        self.assertEqual([r.method for r in self.server.recorded()], [c[0] for c in cases])

    def test_routes_by_raw_path_then_route_then_callable(self):
        self.server.route("/exact?x=1", (201, "text/plain", b"exact"))
        self.server.route("/exact", harness.Response(404, "text/plain", b"route"))
        self.server.route("/fn", lambda req: harness.Response(200, "application/json",
                                                              req.query.encode()))
        self.assertEqual(self.request("GET", "/exact?x=1"), (201, "text/plain", b"exact"))
        self.assertEqual(self.request("GET", "/exact?x=2"), (404, "text/plain", b"route"))
        self.assertEqual(self.request("GET", "/fn?k=v%20w"), (200, "application/json", b"k=v%20w"))

    def test_file_response_and_delay(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "song.mp3")
            harness.write_text(path, b"ID3\x00data")
            self.server.route("/song.mp3", harness.file_response(path))
            r = harness.file_response(path)
            r.delay = 0.5
            self.server.route("/slow.mp3", r)
            self.assertEqual(self.request("GET", "/song.mp3"), (200, "audio/mpeg", b"ID3\x00data"))
            t0 = time.monotonic()
            self.assertEqual(self.request("GET", "/slow.mp3")[2], b"ID3\x00data")
            answered = time.monotonic()
            self.assertGreaterEqual(answered - t0, 0.5)
            # the request is recorded on arrival, the delay before the slow answer
            arrived = self.server.recorded(lambda r: r.path == "/slow.mp3")[0].time
            self.assertLessEqual(arrived + 0.5, answered + 0.01)

    def test_wait_for_request_times_out_naming_what_came(self):
        self.request("GET", "/only")
        with self.assertRaises(TimeoutError) as cm:
            self.server.wait_for_request(lambda r: r.path == "/never", timeout=0.5)
        self.assertIn("GET /only", str(cm.exception))


class PixelsAndFiles(unittest.TestCase):
    def test_fraction_near_and_uniform(self):
        img = Image.new("RGB", (100, 50), (255, 0, 0))
        img.paste((0, 0, 255), (0, 0, 25, 50))          # left quarter blue
        img.putpixel((99, 49), (250, 6, 3))             # within tolerance of red
        cases = [
            ((255, 0, 0), None, 16, 0.75),
            ("#0000ff", None, 16, 0.25),
            ((255, 0, 0), (25, 0, 100, 50), 16, 1.0),
            ((255, 0, 0), (25, 0, 100, 50), 0, 1 - 1 / (75 * 50)),
            ((0, 255, 0), None, 16, 0.0),
        ]
        for colour, box, tol, expected in cases:
            with self.subTest(colour=colour, box=box, tol=tol):
                self.assertAlmostEqual(harness.fraction_near(img, colour, box, tol), expected)
        self.assertTrue(harness.is_uniform(img, "#00f", (0, 0, 25, 50)))
        self.assertFalse(harness.is_uniform(img, "#00f", (0, 0, 26, 50)))
        st = harness.region_stats(img)
        self.assertEqual(st["dominant"][0], (255, 0, 0))
        self.assertEqual(st["min"], (0, 0, 0))

    def test_write_text_writes_exact_bytes(self):
        with tempfile.TemporaryDirectory() as d:
            cases = [
                ("\\动画.swf", "cp936", b"\\\xb6\xaf\xbb\xad.swf"),
                ("\\动画.swf", "utf-8", b"\\\xe5\x8a\xa8\xe7\x94\xbb.swf"),
                ("http://a/\r\n", "ascii", b"http://a/\r\n"),
                (b"a\x00b\xff", None, b"a\x00b\xff"),
                ("中文𠀀", "gb18030", b"\xd6\xd0\xce\xc4\x95\x32\x82\x36"),
            ]
            for text, enc, expected in cases:
                with self.subTest(text=text, enc=enc):
                    p = os.path.join(d, "sub", "1.txt")
                    harness.write_text(p, text, enc or "utf-8")
                    self.assertEqual(harness.read_bytes(p), expected)

    def test_wait_until_returns_value_or_times_out(self):
        n = iter(range(100))
        self.assertEqual(harness.wait_until(lambda: next(n) >= 3 and "done", timeout=5,
                                            interval=0.01), "done")
        with self.assertRaises(TimeoutError) as cm:
            harness.wait_until(lambda: 1 / 0, timeout=0.2, interval=0.05, what="nothing")
        self.assertIn("ZeroDivisionError", str(cm.exception))

        def gone():
            raise harness.HarnessError("exited")
        t0 = time.monotonic()
        with self.assertRaises(harness.HarnessError):
            harness.wait_until(gone, timeout=30)
        self.assertLess(time.monotonic() - t0, 5)


if __name__ == "__main__":
    harness.main()
