#!/usr/bin/python3
# Start-up: the window covers the screen at (0, 0) and the start page named by 1.txt fills it
# but for the menu button in the top-left corner.
# ctest-timeout: 400
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

GREEN = (0, 200, 0)
RED = (220, 0, 0)
BLUE = (0, 0, 220)
SCREEN = (0, 0, 1024, 768)
MENU_BUTTON = (2, 0, 25, 24)   # left, top, right, bottom


class StartPage(harness.E2ETestCase):
    def check_covered(self, img, colour, what):
        """The page's colour everywhere on the screen but on the menu button, which shows."""
        s = self.session
        for box in [(MENU_BUTTON[2] + 1, 0, 1024, 768),   # right of the button
                    (0, MENU_BUTTON[3] + 1, 1024, 768),   # below it
                    (0, 0, MENU_BUTTON[0], MENU_BUTTON[3])]:  # the two columns left of it
            self.assertTrue(s.is_uniform(img, colour, box=box), f"{what}: {box} is not the page")
        self.assertLess(s.fraction_near(img, colour, box=MENU_BUTTON), 0.5,
                        f"{what}: the menu button does not show")

    def wait_covered(self, colour, what):
        s = self.session

        def probe():
            img = s.screenshot()
            box = (MENU_BUTTON[2] + 1, 0, 1024, 768)
            return img if (s.is_uniform(img, colour, box=box)
                           and s.is_uniform(img, colour, box=(0, MENU_BUTTON[3] + 1, 1024, 768))) else None
        return s.wait_until(probe, what=f"{what} covering the screen")

    def test_http_address_is_requested_and_covers_the_screen(self):
        s = self.session
        s.server.route("/start.html", viewer.colour_page(GREEN))
        app = s.start_zelmora(one_txt=s.server.url("/start.html"))
        wid = app.wait_for_window()
        self.assertEqual(s.geometry(wid), SCREEN)
        req = s.server.wait_for_request(lambda r: r.route == "/start.html")
        self.assertEqual(req.method, "GET")
        img = self.wait_covered(GREEN, "the http start page")
        s.save(img, "http-start-page")
        self.check_covered(img, GREEN, "http")
        self.assertEqual(s.geometry(wid), SCREEN)
        self.assertTrue(app.running())

    def test_text_of_1txt_as_written(self):
        # Capitals in the scheme and a trailing line break stay in the address; the web view
        # makes of them what a browser makes of such an address.
        s = self.session
        s.server.route("/Caps", viewer.colour_page(BLUE))
        url = s.server.url("/Caps")
        app = s.start_zelmora(one_txt=("HTTP" + url[4:] + "\r\n").encode("ascii"))
        app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == "/Caps")
        self.check_covered(self.wait_covered(BLUE, "HTTP:// start page"), BLUE, "capitals")

    def test_backslash_path_in_the_program_folder(self):
        s = self.session
        s.server.route("/wrong", viewer.colour_page(BLUE))
        app = s.start_zelmora(one_txt="\\page.html", files={"page.html": viewer.colour_page(RED)})
        wid = app.wait_for_window()
        self.assertEqual(s.geometry(wid), SCREEN)
        img = self.wait_covered(RED, "the local start page")
        s.save(img, "local-start-page")
        self.check_covered(img, RED, "local")
        self.assertEqual(s.server.recorded(), [])

    def test_line_break_after_a_local_start_page(self):
        # What nano, vim and gedit save: the address and a line break. The page opens all the
        # same; a file whose name really ends in the break opens as written.
        s = self.session
        cases = [
            ("LF", b"\\welcome.html\n", {"welcome.html": viewer.colour_page(RED)}, RED),
            ("CR LF", b"\\welcome.html\r\n", {"welcome.html": viewer.colour_page(GREEN)}, GREEN),
            ("a name ending in LF", b"\\welcome.html\n",
             {"welcome.html": viewer.colour_page(RED), "welcome.html\n": viewer.colour_page(BLUE)},
             BLUE),
        ]
        for n, (what, one_txt, files, colour) in enumerate(cases):
            with self.subTest(what):
                app = s.start_zelmora(name=f"breaks{n}", one_txt=one_txt, files=files)
                app.wait_for_window()
                img = self.wait_covered(colour, what)
                s.save(img, f"line-break-{n}")
                self.check_covered(img, colour, what)
                app.stop()

    def test_missing_start_page_says_what_was_looked_for(self):
        # Neither the name as written nor without its line break is there: the program's own
        # page names the path, the break drawn as a mark (read on the saved picture), on its
        # light grey ground rather than a blank view.
        s = self.session
        app = s.start_zelmora(one_txt=b"\\lesson.html\r\n", files={"welcome.html": "x"})
        app.wait_for_window()
        grey = (0xf4, 0xf4, 0xf4)

        def painted():
            i = s.screenshot()
            return i if s.fraction_near(i, grey, box=(0, 30, 1024, 768), tol=4) > 0.5 else None
        img = s.wait_until(painted, timeout=30, what="the message page")
        s.save(img, "missing-start-page")
        # The message box is white with dark text in it.
        box = (200, 40, 824, 300)
        self.assertGreater(s.fraction_near(img, (255, 255, 255), box=box), 0.3)
        self.assertGreater(1 - s.fraction_near(img, (255, 255, 255), box=box, tol=80), 0.01)
        self.assertEqual(s.server.recorded(), [])

    def test_missing_start_page_shows_its_path_as_text(self):
        # A path that is markup stays text on the message page: were it markup, the block would
        # paint the whole screen magenta.
        s = self.session
        attack = '\\<div style="position:fixed;left:0;top:0;right:0;bottom:0;background:#ff00ff"></div>\r\n'
        app = s.start_zelmora(one_txt=attack.encode())
        app.wait_for_window()
        grey, magenta = (0xf4, 0xf4, 0xf4), (255, 0, 255)

        def painted():
            i = s.screenshot()
            shown = max(s.fraction_near(i, grey, box=(0, 30, 1024, 768), tol=4),
                        s.fraction_near(i, magenta, box=(0, 30, 1024, 768), tol=30))
            return i if shown > 0.5 else None
        s.wait_until(painted, timeout=30, what="the message page")
        time.sleep(1)
        img = s.screenshot(save="markup-path")
        self.assertLess(s.fraction_near(img, magenta, tol=30), 0.01)

    def test_home_goes_back_to_the_start_page(self):
        # 主页 returns to the page start-up opened (as mapped: without the line break), not to
        # an empty page.
        s = self.session
        s.server.route("/elsewhere", viewer.colour_page(BLUE))
        s.move(500, 400)
        app = s.start_zelmora(one_txt=b"\\lesson.html\r\n",
                              files={"lesson.html": viewer.colour_page(RED)})
        app.wait_for_window()
        self.wait_covered(RED, "the start page")
        box, home = (450, 16), (224, 14)
        s.move(*box)
        s.wait_until(lambda: s.fraction_near(s.screenshot(), RED, (300, 2, 1000, 27)) < 0.1,
                     timeout=10, what="the toolbar")
        s.click(*box)
        s.key("ctrl+a")
        s.type(s.server.url("/elsewhere"))
        s.key("Return")
        s.server.wait_for_request(lambda r: r.route == "/elsewhere")
        s.wait_for_colour(BLUE, fraction=0.95, box=(0, 60, 1024, 768))
        s.move(*home)
        s.click(*home)
        img = s.wait_for_colour(RED, fraction=0.95, box=(0, 60, 1024, 768))
        s.save(img, "home-again")

    def test_gbk_path_with_chinese_name(self):
        s = self.session
        app = s.start_zelmora(one_txt="\\动画页.html".encode("gbk"),
                              files={"动画页.html": viewer.colour_page(GREEN)})
        app.wait_for_window()
        self.check_covered(self.wait_covered(GREEN, "the GBK-named page"), GREEN, "gbk")

    def test_1txt_read_from_the_working_directory(self):
        # The folder's own 1.txt names an http page; the working directory's names a page in
        # the program folder, which is where the relative address still leads.
        s = self.session
        s.server.route("/folder-own", viewer.colour_page(BLUE))
        cwd = tempfile.mkdtemp(dir=s.tmp)
        harness.write_text(os.path.join(cwd, "1.txt"), "\\page.html")
        harness.write_text(os.path.join(cwd, "page.html"), viewer.colour_page(GREEN))
        app = s.start_zelmora(one_txt=s.server.url("/folder-own"), cwd=cwd,
                              files={"page.html": viewer.colour_page(RED)})
        app.wait_for_window()
        self.check_covered(self.wait_covered(RED, "the program folder's page"), RED, "cwd")
        self.assertEqual(s.server.recorded(lambda r: r.route == "/folder-own"), [])

    def test_no_1txt_loads_nothing(self):
        s = self.session
        cwd = tempfile.mkdtemp(dir=s.tmp)
        app = s.start_zelmora(one_txt=s.server.url("/never"), cwd=cwd)
        wid = app.wait_for_window()
        self.assertEqual(s.geometry(wid), SCREEN)
        time.sleep(3)
        self.assertEqual(s.server.recorded(), [])
        self.assertTrue(app.running())
        img = s.screenshot(save="no-start-page")
        # An empty view: nothing but the menu button on a plain page.
        self.assertGreater(s.fraction_near(img, (255, 255, 255), box=(30, 30, 1024, 768)), 0.95)

    def test_bad_1txt_never_takes_the_program_down(self):
        # Each start gets a screen-covering window that still answers: a close request opens
        # the popup menu.
        s = self.session
        folder_cwd = tempfile.mkdtemp(dir=s.tmp)
        os.mkdir(os.path.join(folder_cwd, "1.txt"))
        cases = [
            ("50 MB path", {"one_txt": b"\\" + b"a" * (50 << 20)}),
            ("50 MB http address", {"one_txt": s.server.url("/big?").encode() + b"a" * (50 << 20)}),
            ("bytes neither UTF-8 nor GBK", {"one_txt": bytes(range(0xF8, 0x100)) * 64}),
            ("zero byte first", {"one_txt": b"\0" + s.server.url("/after-zero").encode()}),
            ("1.txt is a folder", {"one_txt": s.server.url("/never"), "cwd": folder_cwd}),
        ]
        for n, (what, kwargs) in enumerate(cases):
            with self.subTest(what):
                app = s.start_zelmora(name=f"bad{n}", **kwargs)
                wid = app.wait_for_window()
                self.assertEqual(s.geometry(wid), SCREEN)
                time.sleep(2)
                self.assertTrue(app.running())
                known = s.find_windows(pid=app.pid, only_visible=False)
                s.move(500, 400)
                s.request_close(wid)
                menu = app.wait_for_new_window(known, timeout=20)
                self.assertTrue(s.override_redirect(menu))
                s.key("Escape")
                self.assertTrue(app.running())
                self.assertTrue(s.is_viewable(wid))
                app.stop()
        self.assertEqual(s.server.recorded(lambda r: r.route in ("/after-zero", "/never")), [])


if __name__ == "__main__":
    harness.main()
