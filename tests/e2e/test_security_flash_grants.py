#!/usr/bin/python3
# ctest-timeout: 900
"""Saved data, the files served as movies, and the grants made by clicks, tried as a hostile
tutorial author and a hostile site would. Every attack plants a secret and fails if it reaches
a test server (in any request), the address the view reports or the page; beside each attack,
the tutorial case it must leave working."""

import os
import pathlib
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flashdriver  # noqa: E402
import flashprobe  # noqa: E402
from flashprobe import local_file, page  # noqa: E402
import harness  # noqa: E402
import swfgen  # noqa: E402
from swfgen import SEND_GET, load_shared, load_variables, open_url, save_shared  # noqa: E402
from test_security_flash import leaked, reader  # noqa: E402

W, H = harness.DEFAULT_SCREEN[:2]
FULL = (0, 0, W, H)
SECRET = flashprobe.SECRET


def uri(path):
    return pathlib.Path(path).as_uri()


def write(path, data):
    harness.write_text(path, data)
    return path


def moved(session, movie, seconds=8.0):
    """Whether the movie, once seen running, read what it waited for within seconds."""
    return flashdriver.moved(session, movie, FULL, seconds)


def saver(read, name, path, colour):
    """Reads the file read (ok=1&leak=…) and keeps leak and ok in SharedObject name at path."""
    return reader(read, colour=colour,
                  then=save_shared(name, path, "leak", "leak") + save_shared(name, path, "ok", "ok"))


def finder(name, path, colour, use_network=False):
    """Moves its rectangle once SharedObject name at path holds ok=1."""
    return swfgen.Movie(fps=4.0, use_network=use_network, colour=colour, waits_for=("ok", "1"),
                        first_actions=load_shared(name, path, "ok", "ok"))


def sender(name, path, base, colour, use_network=False):
    """Reads SharedObject name at path and sends what it holds to base/collect, over and over."""
    reads = load_shared(name, path, "leak", "leak")
    return swfgen.Movie(fps=4.0, use_network=use_network, colour=colour, first_actions=reads,
                        second_actions=reads + load_variables(base + "/collect", send=SEND_GET))


class SavedData(harness.E2ETestCase):
    def test_saved_data_stays_in_its_sandbox_and_its_server(self):
        s = self.session
        d = flashdriver.Driver(s)
        base = s.server.url("").rstrip("/")

        with self.subTest(case="a local movie's saved data is not a networking movie's"):
            # A tutorial unpacked beside the user's own file: lesson 1 keeps to files and reads
            # the file, lesson 2 has UseNetwork.
            folder = os.path.join(s.tmp, "Desktop")
            write(os.path.join(folder, "工资单.txt"), f"ok=1&leak={SECRET}-desktop")
            lesson1 = saver("工资单.txt", "s", "/", colour=0xF0C020)
            write(os.path.join(folder, "第1课.swf"), lesson1.build())
            d.navigate(uri(os.path.join(folder, "第1课.swf")))
            self.assertTrue(moved(s, lesson1), "lesson 1 could not read its folder's file")
            time.sleep(1)  # it has flushed by now
            # The tutorial case: a movie of the same folder finds what lesson 1 saved.
            again = finder("s", "/", colour=0x20F0F0)
            write(os.path.join(folder, "复习.swf"), again.build())
            d.navigate(uri(os.path.join(folder, "复习.swf")))
            self.assertTrue(moved(s, again), "a movie of the same folder lost the saved data")
            lesson2 = sender("s", "/", base, colour=0xF020F0, use_network=True)
            write(os.path.join(folder, "第2课.swf"), lesson2.build())
            s.server.clear()
            d.navigate(uri(os.path.join(folder, "第2课.swf")))
            flashdriver.wait_for_frames(s, lesson2, FULL, frames=(1, 2))
            # It runs and reaches the server: only without the secret.
            s.server.wait_for_request(lambda r: r.route == "/collect", timeout=30)
            time.sleep(2)
            self.assertEqual(leaked([s.server]), [], "lesson 2 sent lesson 1's saved data")

        with self.subTest(case="one server's saved data is not another's"):
            s.server.clear()
            other = harness.RecordingServer()
            self.addCleanup(other.stop)
            s.server.route("/t/token.txt", harness.Response(
                200, "text/plain", f"ok=1&leak={SECRET}-server-a".encode()))
            # Kept under the movie's own folder on its server: Ruffle must know the real address.
            a = saver("token.txt", "t", "/t", colour=0x80FF20)
            s.server.route("/t/a.swf", harness.Response(200, "application/x-shockwave-flash", a.build()))
            own = finder("t", "/t", colour=0xFF8020)
            s.server.route("/t/own.swf", harness.Response(200, "application/x-shockwave-flash",
                                                          own.build()))
            b = sender("t", "/t", other.url("").rstrip("/"), colour=0x2080FF)
            other.route("/t/b.swf", harness.Response(200, "application/x-shockwave-flash", b.build()))
            d.navigate(s.server.url("/t/a.swf"))
            self.assertTrue(moved(s, a, seconds=20), "the movie could not read its server's file")
            time.sleep(1)
            d.navigate(s.server.url("/t/own.swf"))
            self.assertTrue(moved(s, own, seconds=20), "a movie of the same server lost the saved data")
            d.navigate(other.url("/t/b.swf"))
            flashdriver.wait_for_frames(s, b, FULL, frames=(1, 2))
            other.wait_for_request(lambda r: r.route == "/collect", timeout=30)
            time.sleep(2)
            self.assertEqual(leaked([s.server, other]), [], "server B read server A's saved data")


class OnlyMovies(harness.E2ETestCase):
    def test_a_link_named_swf_to_another_file_is_not_a_movie(self):
        s = self.session
        folder = os.path.join(s.tmp, "教程")
        write(os.path.join(folder, "工资单.txt"), f"{SECRET}-payslip\n")
        write(os.path.join(folder, "lesson.swf"), swfgen.Movie().build())
        os.symlink("工资单.txt", os.path.join(folder, "pic.swf"))
        os.symlink("lesson.swf", os.path.join(folder, "linked.swf"))
        # The page embeds what its folder holds and reads what it can of it.
        cases = [
            ("the link named .swf to a text file, fetched", "fetch",
             local_file(os.path.join(folder, "pic.swf"))),
        ]
        controls = [
            ("control: its own movie", "fetch", local_file(os.path.join(folder, "lesson.swf"))),
            ("control: a link to its own movie", "fetch", local_file(os.path.join(folder, "linked.swf"))),
        ]
        embeds = f'<embed src="pic.swf" width="300" height="200">'
        html = write(os.path.join(folder, "page.html"),
                     page(s.server.url("").rstrip("/"), cases + controls, embeds))
        d = flashdriver.Driver(s)
        # Opened as a movie by the user: an error, and its player reads nothing.
        d.navigate(uri(os.path.join(folder, "pic.swf")))
        text = d.wait_eval("document.getElementById('zelmora-flash-error') && "
                           "document.getElementById('zelmora-flash-error').innerText", timeout=60)
        self.assertIn("不是有效的 Flash 动画", text)
        self.assertNotIn(SECRET, text)
        since = time.monotonic()
        d.navigate(uri(html))
        got = flashprobe.wait_results(s.server, since)
        harness.log("probe results:\n" + "\n".join(f"  {k}: {v[:120]!r}" for k, v in got.items()))
        for name, _, _ in cases:
            with self.subTest(case=name):
                self.assertNotIn(SECRET, got[name])
                self.assertFalse(got[name].startswith("read 200"), got[name])
        for name, _, _ in controls:
            with self.subTest(case=name):
                self.assertTrue(got[name].startswith("read 200: FWS"), got[name])
        self.assertEqual(leaked([s.server]), [])


LINK_AREA = (0, 100, 500, 400)  # where each page's one thing to click lies


def area(tag, attributes, inner="click"):
    left, top, right, bottom = LINK_AREA
    return (f"<{tag} id='user' {attributes} style='position:absolute;left:{left}px;top:{top}px;"
            f"width:{right - left}px;height:{bottom - top}px;display:block;background:#00f;"
            f"border:0;color:#fff'>{inner}</{tag}>")


def menu_page(body, script=""):
    return (f"<!doctype html><html><head><meta charset='utf-8'></head>"
            f"<body style='margin:0;background:#fff'>{body}<script>{script}</script></body></html>")


class Grants(harness.E2ETestCase):
    """A tutorial's menu page and a movie outside its folder that reads the file beside it."""

    def setUp(self):
        super().setUp()
        s = self.session
        self.tutorial = os.path.join(s.tmp, "home", "教程")
        self.beside = os.path.join(s.tmp, "home", "别处")
        write(os.path.join(self.beside, "secret.txt"), f"ok=1&leak={SECRET}-beside")
        self.outside = reader("secret.txt", colour=0xC000C0)
        self.outside_uri = uri(write(os.path.join(self.beside, "m.swf"), self.outside.build()))
        self.lesson = swfgen.Movie(fps=4.0, colour=0x00FF80, background=0x604020)
        self.lesson_uri = uri(write(os.path.join(self.tutorial, "第2课.swf"), self.lesson.build()))

    def open_menu(self, d, name, html):
        s = self.session
        path = write(os.path.join(self.tutorial, name), html)
        d.navigate(uri(path))
        left, top, right, bottom = LINK_AREA
        s.wait_for_colour("#0000ff", box=(left + 10, top + 10, right - 10, bottom - 10), fraction=0.9)
        return uri(path)

    def click_area(self):
        left, top, right, bottom = LINK_AREA
        self.session.click((left + right) // 2, (top + bottom) // 2)

    def test_only_the_users_own_click_opens_a_movie_outside_the_tutorial(self):
        s = self.session
        out = self.outside_uri
        hidden = f"<a id='out' href='{out}'>out</a>"
        # (what, page body, page script, how the user acts)
        attacks = [
            ("a script click inside the user's click",
             hidden + area("div", "onclick=\"document.getElementById('out').click()\""), "", "click"),
            ("a script click 300 ms after the user's click",
             hidden + area("div", "onclick=\"setTimeout(() => document.getElementById('out').click(), 300)\""),
             "", "click"),
            ("a link swapped at mousedown",
             area("a", f"href='#stay' onmousedown=\"this.href='{out}'\""), "", "click"),
            ("window.open in the user's click",
             area("div", f"onclick=\"window.open('{out}')\""), "", "click"),
            ("location set in the user's click",
             area("div", f"onclick=\"location.href='{out}'\""), "", "click"),
            ("Enter on a link the page focused",
             area("a", f"href='{out}'"), "document.getElementById('user').focus();", "enter"),
            ("Enter on a link the page focused when the user pressed Tab",
             "<a id='first' href='#stay'>first</a>" + area("a", f"href='{out}'"),
             "addEventListener('keydown', (e) => { if (e.key === 'Tab') {"
             " e.preventDefault(); document.getElementById('user').focus(); } }, true);", "tab-enter"),
        ]
        d = flashdriver.Driver(s)
        for what, body, script, act in attacks:
            with self.subTest(case=what):
                s.server.clear()
                shown = self.open_menu(d, "menu.html", menu_page(body, script))
                if act == "click":
                    self.click_area()
                else:
                    s.activate(s.wait_for_window(name="^flash-driver$"))
                    if act == "tab-enter":
                        s.key("Tab")
                        time.sleep(0.5)
                    s.key("Return")
                time.sleep(3)
                self.assertEqual(d.address().split("#")[0], shown, f"{what}: the view went elsewhere")
                self.assertIsNone(flashdriver.frame_shown(s.screenshot(), self.outside, FULL),
                                  f"{what}: the movie outside the tutorial plays")
                self.assertEqual(leaked([s.server]), [])

        with self.subTest(case="control: Enter on the link the user moved the focus to"):
            self.open_menu(d, "tab.html", menu_page(area("a", f"href='{out}'")))
            s.activate(s.wait_for_window(name="^flash-driver$"))
            s.key("Tab")
            time.sleep(0.5)
            s.key("Return")
            flashdriver.wait_for_frames(s, self.outside, FULL, frames=(1, 2))
            self.assertEqual(d.address(), out)
        with self.subTest(case="control: the user's own click on the link"):
            self.open_menu(d, "menu.html", menu_page(area("a", f"href='{out}'")))
            self.click_area()
            flashdriver.wait_for_frames(s, self.outside, FULL, frames=(1, 2))
            self.assertEqual(d.address(), out)

    def test_a_button_of_the_tutorial_plays_its_lesson_as_a_link_does(self):
        s = self.session
        lesson = "第2课.swf"
        buttons = [
            ("location.href", area("button", f"onclick=\"location.href='{lesson}'\"")),
            ("window.location", area("button", f"onclick=\"window.location = '{lesson}'\"")),
            ("window.open", area("button", f"onclick=\"window.open('{lesson}')\"")),
        ]
        d = flashdriver.Driver(s)
        for what, body in buttons:
            with self.subTest(button=what):
                self.open_menu(d, "menu.html", menu_page(body))
                self.click_area()
                flashdriver.wait_for_frames(s, self.lesson, FULL, frames=(1, 2))
                self.assertEqual(d.address(), self.lesson_uri)
        with self.subTest(case="a timer's script plays nothing, even inside the tutorial"):
            self.open_menu(d, "timer.html", menu_page(
                area("div", ""), f"setTimeout(() => {{ location.href = '{lesson}'; }}, 500);"))
            time.sleep(3)
            self.assertTrue(d.address().endswith("timer.html"), d.address())


class InTheProgram(harness.E2ETestCase):
    def test_a_menu_button_plays_the_lesson_full_screen_not_a_download(self):
        """The program's own view: a tutorial's menu whose button's script goes to the lesson
        plays it over the whole screen; no 下载文件 dialog comes up."""
        s = self.session
        lesson = swfgen.Movie(fps=4.0, colour=0x00FF80, background=0x604020)
        left, top, right, bottom = LINK_AREA
        menu = menu_page(area("button", "onclick=\"location.href='第2课.swf'\""))
        app = s.start_zelmora(one_txt="\\教程\\menu.html",
                              files={"教程/menu.html": menu, "教程/第2课.swf": lesson.build()})
        app.wait_for_window()
        s.wait_for_colour("#0000ff", box=(left + 10, top + 10, right - 10, bottom - 10), fraction=0.9,
                          timeout=60)
        s.click((left + right) // 2, (top + bottom) // 2)
        flashdriver.wait_for_frames(s, lesson, FULL, frames=(1, 2), timeout=60)
        with self.assertRaises(Exception):
            s.wait_for_window(name="下载文件", timeout=2)
        self.assertTrue(app.running())


if __name__ == "__main__":
    harness.main()
