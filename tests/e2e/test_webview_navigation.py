#!/usr/bin/python3
# ctest-timeout: 400
"""The web view unit on its own (tests/gtk/web/web-view-driver): navigation and the address it
reports, after-navigation events, history commands, folder listings, new windows, the locale
pages see, and the unit's geometry."""

import os
import socket
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "gtk", "web"))
import harness  # noqa: E402
from driver_client import Driver, wait_quiet  # noqa: E402

# The colour of unvisited links in WebKit's folder listing.
LINK_BLUE = (0, 0, 238)


page = harness.titled_page


def whole_view_link(href, target="_blank", colour="#ffcc00"):
    """A page that is one big link, so a click anywhere in the view follows it."""
    return page("link", f"<a href='{href}' target='{target}' style='display:block;width:100vw;"
                        f"height:100vh;background:{colour}'>go</a>")


def free_port():
    """A loopback port nobody listens on (taken and given back at once)."""
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def first_link_row(img, box):
    """(x, y) of the first pixel of link blue inside box, scanning rows from the top."""
    left, top, right, bottom = box
    px = img.load()
    for y in range(top, bottom):
        for x in range(left, right):
            if harness.near(px[x, y], LINK_BLUE, 40):
                return x, y
    return None


class Navigation(harness.E2ETestCase):
    wm = False

    def test_addresses_are_requested_and_reported_decoded(self):
        s = self.session
        d = Driver(self)
        folder = os.path.join(s.tmp, "网页")
        os.makedirs(folder)
        harness.write_text(os.path.join(folder, "动画页.html"), page("本地页"))
        local_uri = "file://" + folder + "/动画页.html"
        escaped = "file://" + "/".join(
            "".join(c if c.isascii() else "".join(f"%{b:02X}" for b in c.encode()) for c in part)
            for part in (folder + "/动画页.html").split("/"))
        s.server.route("/plain", page("plain"))
        s.server.route("/nl", page("nl"))
        closed = f"http://127.0.0.1:{free_port()}/x"
        cases = [
            # (what, address given, address reported, request path or None, title or None)
            ("http address", s.server.url("/plain"), s.server.url("/plain"), "/plain", "plain"),
            ("trailing line break", s.server.url("/nl") + "\n", s.server.url("/nl"), "/nl", "nl"),
            ("local path with backslashes", folder + "\\动画页.html", local_uri, None, "本地页"),
            ("file URI with escapes", escaped, local_uri, None, "本地页"),
            ("empty address", "", "about:blank", None, None),
            ("missing file", folder + "/没有.html", "file://" + folder + "/没有.html", None, "找不到这个文件"),
            ("refused connection", closed, closed, None, "网站拒绝了连接"),
            ("a drive letter nobody has", "Y:\\", "file:///Y:/", None, "找不到这个文件"),
            ("unknown scheme", "zelmora-nothing:x", "zelmora-nothing:x", None, "无法打开这种地址"),
        ]
        for what, given, reported, request, title in cases:
            with self.subTest(what):
                start = time.monotonic()
                d.navigate("main", given)
                self.assertEqual(d.wait_after("main", reported), reported)
                self.assertEqual(d.address("main"), reported)
                if request:
                    s.server.wait_for_request(lambda r, p=request: r.path == p, after=start)
                if title:
                    d.wait_title("main", title)
        # The favorites view is a view of its own: none of this reached it.
        self.assertEqual(d.afters("fav"), [])
        self.assertEqual(d.address("fav"), "")

    def test_absurd_address_shows_an_error_page_and_the_next_works(self):
        s = self.session
        d = Driver(self)
        length = 50 * 1024 * 1024
        d.navigate_long("main", length)
        d.wait_line(lambda v: v[:2] == ["after", "main"], timeout=30)
        self.assertEqual(d.address_length("main"), len("http://127.0.0.1/") + length)
        self.assertEqual(d.title("main"), "无法打开此地址")
        self.assertEqual(s.server.recorded(), [])
        # Straight on to a page that takes its time: its after-navigation comes once it is
        # there, not when the error page finishes loading.
        answered = []

        def slow(req):
            time.sleep(2)
            answered.append(time.monotonic())
            return harness.Response(body=page("next"))
        s.server.route("/next", slow)
        # The next navigation starts the moment the error page is there, while it still loads.
        d.send("onafter main nav main " + s.server.url("/next").encode().hex())
        d.navigate_long("main", length)
        d.wait_after("main", s.server.url("/next"))
        self.assertTrue(answered, "after-navigation came before the page was answered")
        d.wait_title("main", "next")

    def test_history_commands(self):
        s = self.session
        d = Driver(self)
        a, b = s.server.url("/a"), s.server.url("/b")
        s.server.route("/a", page("A"))
        s.server.route("/b", page("B"))
        # Nothing to go back or forward to, nothing loaded to refresh: nothing happens.
        mark = d.mark()
        for name in ("back", "forward", "refresh", "stop"):
            d.command("main", name)
        wait_quiet(1.5)
        self.assertEqual(d.afters("main", mark), [])
        self.assertEqual(d.address("main"), "")

        d.navigate("main", a)
        d.wait_after("main", a)
        d.navigate("main", b)
        d.wait_after("main", b)
        d.command("main", "back")
        d.wait_after("main", a)
        self.assertEqual(d.address("main"), a)
        d.command("main", "forward")
        d.wait_after("main", b)
        self.assertEqual(d.address("main"), b)
        # At the end of the history forward does nothing.
        mark = d.mark()
        d.command("main", "forward")
        wait_quiet(1.5)
        self.assertEqual(d.afters("main", mark), [])

        before = time.monotonic()
        d.command("main", "refresh")
        s.server.wait_for_request(lambda r: r.path == "/b", after=before)
        d.wait_after("main", b)

        d.command("main", "home")
        d.wait_after("main", "about:blank")
        self.assertEqual(d.address("main"), "about:blank")
        d.command("main", "back")
        d.wait_after("main", b)

    def test_stop_ends_a_slow_load(self):
        s = self.session
        d = Driver(self)
        s.server.route("/quick", page("quick"))

        def slow(req):
            time.sleep(6)
            return harness.Response(body=page("slow"))
        s.server.route("/slow", slow)
        d.navigate("main", s.server.url("/quick"))
        d.wait_after("main", s.server.url("/quick"))
        mark = d.mark()
        start = time.monotonic()
        d.navigate("main", s.server.url("/slow"))
        s.server.wait_for_request(lambda r: r.path == "/slow", after=start)
        d.command("main", "stop")
        wait_quiet(7)
        self.assertNotIn(s.server.url("/slow"), d.afters("main", mark))
        self.assertEqual(d.title("main"), "quick")

    def test_same_document_moves_raise_after_navigation(self):
        s = self.session
        d = Driver(self)
        s.server.route("/spa", page("spa", "<script>setTimeout(function(){"
                                           "history.pushState({}, '', '/spa/moved');"
                                           "setTimeout(function(){location.hash='part';}, 300);"
                                           "}, 300);</script>"))
        d.navigate("main", s.server.url("/spa"))
        d.wait_after("main", s.server.url("/spa"))
        d.wait_after("main", s.server.url("/spa/moved"))
        d.wait_after("main", s.server.url("/spa/moved#part"))
        self.assertEqual(d.address("main"), s.server.url("/spa/moved#part"))

        # A move made while the page is still loading (a picture that takes its time).
        def slow_picture(req):
            time.sleep(3)
            return harness.Response(200, "image/png", b"")
        s.server.route("/slow.png", slow_picture)
        s.server.route("/early", page("early", "<img src='/slow.png'><script>"
                                               "history.pushState({}, '', '/early/moved')</script>"))
        d.navigate("main", s.server.url("/early"))
        d.wait_after("main", s.server.url("/early/moved"))
        self.assertEqual(d.address("main"), s.server.url("/early/moved"))

    def test_new_windows_open_in_the_same_view(self):
        s = self.session
        d = Driver(self)
        wid = s.wait_for_window(name="web view driver")
        x0, y0, _, _ = s.geometry(wid)
        secret = os.path.join(s.tmp, "secret.html")
        harness.write_text(secret, page("secret"))
        s.server.route("/opener", whole_view_link("/popup"))
        s.server.route("/popup", page("popup", colour="#00ff00"))
        s.server.route("/to-local", whole_view_link("file://" + secret))
        s.server.route("/scripted", page("scripted", "<button id=b style='width:100vw;height:100vh'"
                                                     " onclick=\"window.open('/by-script')\">open</button>"))
        s.server.route("/by-script", page("by-script"))

        cases = [
            # (what, the page clicked, its title, where the click leads, that page's title)
            ("target=_blank", "/opener", "link", s.server.url("/popup"), "popup"),
            ("window.open", "/scripted", "scripted", s.server.url("/by-script"), "by-script"),
        ]
        for what, start_path, start_title, reached, title in cases:
            with self.subTest(what):
                d.navigate("main", s.server.url(start_path))
                d.wait_after("main", s.server.url(start_path))
                d.wait_title("main", start_title)
                time.sleep(0.5)
                s.click(x0 + 300, y0 + 300)
                d.wait_after("main", reached)
                d.wait_title("main", title)
                self.assertEqual(s.find_windows(pid=d.proc.pid), [wid])

        with self.subTest("a remote page cannot open a local file in a new window"):
            d.navigate("main", s.server.url("/to-local"))
            d.wait_after("main", s.server.url("/to-local"))
            time.sleep(0.5)
            mark = d.mark()
            s.click(x0 + 300, y0 + 300)
            wait_quiet(2)
            self.assertEqual(d.afters("main", mark), [])
            self.assertEqual(d.address("main"), s.server.url("/to-local"))

    def test_folders_and_drive_roots_show_a_browsable_listing(self):
        s = self.session
        d = Driver(self)
        wid = s.wait_for_window(name="web view driver")
        x0, y0, _, _ = s.geometry(wid)
        main_box = (x0, y0, x0 + 700, y0 + 700)

        def listing(box):
            img = s.screenshot()
            return img if first_link_row(img, box) else None

        # D: is the home folder; the drive box appends ":\" to the letter.
        d.navigate("main", "D:\\")
        home_uri = "file://" + d.home + "/"
        d.wait_after("main", home_uri)
        self.assertEqual(d.address("main"), home_uri)
        s.save(s.wait_until(lambda: listing(main_box), what="the drive's listing"), "drive-root-listing")

        # A folder of one subfolder and one file: the subfolder is the first link. Open it as a
        # person would, then a file in it.
        folder = os.path.join(s.tmp, "列表")
        os.makedirs(os.path.join(folder, "子目录"))
        harness.write_text(os.path.join(folder, "说明.txt"), "x")
        harness.write_text(os.path.join(folder, "子目录", "页.html"), page("子目录里的页", colour="#00ff00"))
        d.navigate("main", folder)
        d.wait_after("main", "file://" + folder)
        img = s.wait_until(lambda: listing(main_box), what="the folder's listing")
        s.save(img, "folder-listing")
        x, y = first_link_row(img, main_box)
        s.click(x + 4, y + 4)
        reached = d.wait_after("main")
        self.assertEqual(reached.rstrip("/"), "file://" + folder + "/子目录")
        img = s.wait_until(lambda: listing(main_box), what="the subfolder's listing")
        x, y = first_link_row(img, main_box)
        s.click(x + 4, y + 4)
        d.wait_after("main", "file://" + folder + "/子目录/页.html")
        d.wait_title("main", "子目录里的页")

        with self.subTest("the favorites view lists a folder too"):
            d.navigate("fav", folder)
            d.wait_after("fav", "file://" + folder)
            s.wait_until(lambda: listing((x0 + 700, y0, x0 + 1000, y0 + 700)),
                         what="the favorites view's listing")


class FlashAddresses(harness.E2ETestCase):
    wm = False

    def test_a_movie_shows_under_its_own_address(self):
        s = self.session
        d = Driver(self)
        import swfgen
        movie = swfgen.Movie().build()
        folder = os.path.join(s.tmp, "教程")
        os.makedirs(folder)
        harness.write_text(os.path.join(folder, "动画.swf"), movie)
        s.server.route("/page", page("page"))
        s.server.route("/movie.SWF", harness.Response(200, "application/x-shockwave-flash", movie))
        local = "file://" + folder + "/动画.swf"
        cases = [
            # (what, address given, address reported)
            ("a local movie by path", folder + "\\动画.swf", local),
            ("an http movie", s.server.url("/movie.SWF"), s.server.url("/movie.SWF")),
        ]
        for what, given, reported in cases:
            with self.subTest(what):
                d.navigate("main", s.server.url("/page"))
                d.wait_after("main", s.server.url("/page"))
                d.navigate("main", given)
                self.assertEqual(d.wait_after("main"), reported)
                self.assertEqual(d.address("main"), reported)
                d.command("main", "back")
                d.wait_after("main", s.server.url("/page"))
                d.command("main", "forward")
                d.wait_after("main", reported)
                self.assertEqual(d.address("main"), reported)


class Locale(harness.E2ETestCase):
    wm = False

    def test_pages_see_the_language_of_the_locale(self):
        s = self.session
        report = ("<script>var r;try{r='lang='+encodeURIComponent(navigator.language)+'&date='+"
                  "encodeURIComponent(new Intl.DateTimeFormat().format(new Date(2020,0,31)))}"
                  "catch(e){r='error='+encodeURIComponent(String(e))}"
                  "fetch('/report?'+r)</script>")
        s.server.route("/intl", page("intl", report))
        cases = [
            # (LANG and LC_ALL, navigator.language, the default Intl date of 31 January 2020)
            ("C.UTF-8", "en-US", "1/31/2020"),
            ("POSIX", "en-US", "1/31/2020"),
            ("zh_CN.UTF-8", "zh-CN", "2020/1/31"),
            ("de_DE.UTF-8", "de-DE", "31.1.2020"),
        ]
        for lang, language, date in cases:
            with self.subTest(lang):
                d = Driver(self, lang=lang, name=f"driver-{lang.replace('.', '-')}")
                start = time.monotonic()
                d.navigate("main", s.server.url("/intl"))
                r = s.server.wait_for_request(lambda r: r.route == "/report", after=start)
                from urllib.parse import parse_qs
                q = parse_qs(r.query)
                self.assertNotIn("error", q)
                self.assertEqual(q["lang"], [language])
                self.assertEqual(q["date"], [date])
                self.assertTrue((r.header("Accept-Language") or "").startswith(language),
                                r.header("Accept-Language"))
                d.close()


class Geometry(harness.E2ETestCase):
    wm = False

    def test_the_unit_moves_shows_and_hides(self):
        s = self.session
        d = Driver(self)
        s.wait_until(lambda: d.geometry("main")[4] == 1, what="the view to be mapped")
        x, y, w, h, mapped, allocations, sensitive = d.geometry("main")
        self.assertEqual((x, y, w, h, sensitive), (0, 0, 700, 700, 1))
        # The tick routine re-applies the same layout 60 times a second: nothing may happen.
        for _ in range(100):
            d.send("move main 0 0 700 700")
        d.send("move main - - - -")
        d.send("show main")
        wait_quiet(1)
        self.assertEqual(d.geometry("main")[5], allocations)

        d.send("move main 10 20 300 200")
        s.wait_until(lambda: d.geometry("main")[:4] == (10, 20, 300, 200), what="the move")
        d.send("move main - 40 - -")
        s.wait_until(lambda: d.geometry("main")[:4] == (10, 40, 300, 200), what="a move of the top")
        d.send("hide main")
        s.wait_until(lambda: d.geometry("main")[4] == 0, what="the view to hide")
        d.send("hide main")
        d.send("show main")
        s.wait_until(lambda: d.geometry("main")[4] == 1, what="the view to show again")
        self.assertEqual(d.geometry("main")[:4], (10, 40, 300, 200))

        # A disabled view takes no clicks; enabled again, it does.
        s.server.route("/target", page("target"))
        s.server.route("/clickable", page("clickable", "<a href='/target' style='display:block;"
                                                       "width:100vw;height:100vh'>x</a>"))
        d.navigate("main", s.server.url("/clickable"))
        d.wait_title("main", "clickable")
        d.send("disable main")
        s.wait_until(lambda: d.geometry("main")[6] == 0, what="the view to be disabled")
        wid = s.wait_for_window(name="web view driver")
        x0, y0, _, _ = s.geometry(wid)
        mark = d.mark()
        s.click(x0 + 100, y0 + 100)
        wait_quiet(1.5)
        self.assertEqual(d.afters("main", mark), [])
        d.send("enable main")
        s.wait_until(lambda: d.geometry("main")[6] == 1, what="the view to be enabled")
        s.click(x0 + 100, y0 + 100)
        d.wait_after("main", s.server.url("/target"))


if __name__ == "__main__":
    harness.main()
