#!/usr/bin/python3
# ctest-timeout: 300
"""Windows Internet Shortcuts (.url) in the web view unit: opened from the program or clicked in
a folder listing, they go to the address they hold; one without a usable address shows an
error page in the view and nothing else."""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "gtk", "web"))
import harness  # noqa: E402
from driver_client import Driver, wait_quiet  # noqa: E402

LINK_BLUE = (0, 0, 238)
ERROR_TITLE = "无法打开此快捷方式"


page = harness.titled_page


def link_rows(img, box):
    """(x, y) in each row of link-blue text inside box, top to bottom. A row ends after 8
    lines without any blue (glyphs have gaps of their own)."""
    left, top, right, bottom = box
    px = img.load()
    rows, last = [], None
    for y in range(top, bottom):
        xs = [x for x in range(left, right) if harness.near(px[x, y], LINK_BLUE, 40)]
        if xs:
            if last is None or y - last > 8:
                rows.append((xs[0], y))
            last = y
    return rows


def shortcut(url, line_end="\r\n"):
    return f"[InternetShortcut]{line_end}URL={url}{line_end}".encode()


class Shortcuts(harness.E2ETestCase):
    wm = False

    def test_shortcuts_opened_by_the_program(self):
        s = self.session
        d = Driver(self)
        folder = os.path.join(s.tmp, "收藏")
        os.makedirs(os.path.join(folder, "dir.url"))
        s.server.route("/from-shortcut", page("from shortcut"))
        s.server.route("/upper", page("upper"))
        s.server.route("/gbk", page("gbk"))
        files = {
            "good.url": b"[{000214A0-0000-0000-C000-000000000046}]\r\nProp3=19,11\r\n"
                        b"[internetshortcut]\r\nIDList=\r\nurl=" + s.server.url("/from-shortcut").encode() +
                        b"\r\nIconIndex=0\r\n",
            "大写.URL": b"\xef\xbb\xbf" + shortcut(s.server.url("/upper"), "\n"),
            "no-url.url": b"[InternetShortcut]\r\nIconIndex=0\r\n",
            "empty.url": shortcut(""),
            "script.url": shortcut("javascript:fetch('/script-ran')"),
            "data.url": shortcut("data:text/html,<title>x</title>"),
            "scheme-only.url": shortcut("http://"),
            "not-ini.url": b"this is no shortcut\r\nURL=" + s.server.url("/from-shortcut").encode(),
            "binary.url": bytes(range(256)) * 8,
            "huge.url": shortcut(s.server.url("/from-shortcut")) + b";" * (1024 * 1024),
            "loop.url": shortcut("file://" + folder + "/loop.url"),
            # Made on Windows: the drive is looked up in the drive table (D: is home).
            "windows.url": shortcut("file:///D:/%E6%95%99%E7%A8%8B/%E9%A1%B5.html"),
            "backslash.url": shortcut("file:///D:\\教程\\页.html"),
        }
        for name, data in files.items():
            harness.write_text(os.path.join(folder, name), data)
        os.mkfifo(os.path.join(folder, "pipe.url"))

        os.makedirs(os.path.join(d.home, "教程"))
        harness.write_text(os.path.join(d.home, "教程", "页.html"), page("本机页"))
        on_d = "file://" + d.home + "/教程/页.html"
        good = [
            # (file, where it leads, that page's title)
            ("good.url", s.server.url("/from-shortcut"), "from shortcut"),
            ("大写.URL", s.server.url("/upper"), "upper"),
            ("windows.url", on_d, "本机页"),
            ("backslash.url", on_d, "本机页"),
        ]
        for name, target, title in good:
            with self.subTest(name):
                start = time.monotonic()
                d.navigate("fav", os.path.join(folder, name))
                self.assertEqual(d.wait_after("fav"), target)
                if target.startswith("http"):
                    s.server.wait_for_request(lambda r, t=target: s.server.url(r.path) == t, after=start)
                d.wait_title("fav", title)
                self.assertEqual(d.address("fav"), target)

        bad = ["no-url.url", "empty.url", "script.url", "data.url", "scheme-only.url", "not-ini.url",
               "binary.url", "huge.url", "loop.url", "pipe.url", "missing.url"]
        for name in bad:
            with self.subTest(name):
                s.server.clear()
                d.navigate("fav", os.path.join(folder, name))
                shown = "file://" + folder + "/" + name
                self.assertEqual(d.wait_after("fav", shown, timeout=30), shown)
                d.wait_title("fav", ERROR_TITLE, timeout=30)
                self.assertEqual(d.address("fav"), shown)
                self.assertEqual([r.path for r in s.server.recorded()], [])
        # The main view saw none of it.
        self.assertEqual(d.afters("main"), [])

        with self.subTest("a folder named like a shortcut is listed"):
            d.navigate("fav", os.path.join(folder, "dir.url"))
            d.wait_after("fav", "file://" + folder + "/dir.url")
            wait_quiet(1)
            self.assertNotEqual(d.title("fav"), ERROR_TITLE)

        with self.subTest("the next navigation after a broken shortcut works"):
            d.navigate("fav", s.server.url("/upper"))
            d.wait_after("fav", s.server.url("/upper"))
            d.wait_title("fav", "upper")

    def test_a_shortcut_clicked_in_the_favorites_listing(self):
        s = self.session
        d = Driver(self)
        wid = s.wait_for_window(name="web view driver")
        x0, y0, _, _ = s.geometry(wid)
        fav_box = (x0 + 700, y0, x0 + 1000, y0 + 700)
        s.server.route("/clicked", page("clicked", colour="#00ff00"))
        favorites = os.path.join(d.home, "Favorites")
        os.makedirs(os.path.join(favorites, "子文件夹"))
        harness.write_text(os.path.join(favorites, "链接.url"), shortcut(s.server.url("/clicked")))
        harness.write_text(os.path.join(favorites, "坏.url"), b"[InternetShortcut]\r\n")

        def rows():
            r = link_rows(s.screenshot(), fav_box)
            return r if len(r) >= 3 else None

        d.navigate("fav", favorites)
        d.wait_after("fav", "file://" + favorites)
        found = s.wait_until(rows, what="the Favorites listing")
        s.save(s.screenshot(), "favorites-listing")
        # Folders first, then the files by name: 坏.url (U+574F) before 链接.url (U+94FE).
        (fx, fy), (bx, by), (gx, gy) = found[:3]
        start = time.monotonic()
        s.click(gx + 4, gy + 4)
        d.wait_after("fav", s.server.url("/clicked"))
        s.server.wait_for_request(lambda r: r.path == "/clicked", after=start)
        d.wait_title("fav", "clicked")

        d.command("fav", "back")
        d.wait_after("fav", "file://" + favorites)
        s.wait_until(rows, what="the Favorites listing again")
        s.server.clear()
        s.click(bx + 4, by + 4)
        d.wait_after("fav", "file://" + favorites + "/坏.url")
        d.wait_title("fav", ERROR_TITLE)
        s.save(s.screenshot(), "broken-shortcut")
        self.assertEqual(s.server.recorded(), [])

    def test_a_remote_page_cannot_open_a_local_shortcut(self):
        s = self.session
        d = Driver(self)
        wid = s.wait_for_window(name="web view driver")
        x0, y0, _, _ = s.geometry(wid)
        local = os.path.join(s.tmp, "local.url")
        harness.write_text(local, shortcut(s.server.url("/reached")))
        for target in ("_self", "_blank"):
            with self.subTest(target):
                s.server.route("/remote", page("remote", f"<a href='file://{local}' target='{target}' "
                                                         "style='display:block;width:100vw;height:100vh'>x</a>"))
                d.navigate("main", s.server.url("/remote"))
                d.wait_after("main", s.server.url("/remote"))
                d.wait_title("main", "remote")
                time.sleep(0.5)
                mark = d.mark()
                s.click(x0 + 300, y0 + 300)
                wait_quiet(2)
                self.assertEqual(d.afters("main", mark), [])
                self.assertEqual(s.server.recorded(lambda r: r.path == "/reached"), [])


if __name__ == "__main__":
    harness.main()
