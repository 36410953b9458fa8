#!/usr/bin/python3
# The program's result boxes (复制成功, 复制失败, the page save's 错误) hold no grab: with any of
# them shown, the corner button and the close request (Alt+F4) open the menu and the tray's
# menu ends the program with 退出. And neither save writes through a link: "文件另存" and
# "网页另存" onto a name that is a symbolic link to a file outside the folder replace the link,
# and the planted file it pointed to stays as it was.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

START = (34, 170, 68)
LESSON = (170, 51, 34)
BELOW_TOOLBAR = (300, 60, 1024, 768)
BUTTON_CENTRE = (13, 12)
# From a freshly opened menu, Down from nothing selected goes to the first item.
ITEM_KEYS = {"打开": ["Down"], "网页另存": ["Down"] * 2, "文件另存": ["Down"] * 3}
SECRET = b"planted outside the folder: must stay as it is\n"


def hexc(c):
    return "#%02x%02x%02x" % c


class Boxes(harness.E2ETestCase):
    wm = True

    def start(self):
        s = self.session
        s.server.route("/", harness.solid_page(hexc(START)))
        self.folder = os.path.join(s.tmp, "files")
        self.lesson = os.path.join(self.folder, "lesson.html")
        self.lesson_bytes = harness.write_text(self.lesson, harness.solid_page(hexc(LESSON)))
        s.move(600, 400)
        self.app = s.start_zelmora(one_txt=s.server.url("/"))
        self.main = viewer.main_window(s, self.app)
        s.wait_for_colour(START, fraction=0.95)
        s.activate(self.main)

    def choose(self, item):
        s = self.session
        s.click(*BUTTON_CENTRE)
        s.wait_until(lambda: viewer.popups(s), timeout=15, what="the menu")
        time.sleep(0.3)
        s.key(*ITEM_KEYS[item])
        time.sleep(0.3)
        s.key("Return")

    def dialog(self, title):
        s = self.session
        wid = s.wait_until(lambda: next(iter(s.find_windows(name=f"^{title}$")), None),
                           timeout=20, what=f"the dialog {title}")
        s.wait_until(lambda: s.active_window() == wid, timeout=10, what=f"{title} focused")
        time.sleep(0.5)
        return wid

    def new_window(self, known, what):
        s = self.session

        def probe():
            for w in self.app.windows():
                if w not in known and w != self.main:
                    g = s.geometry(w)
                    if g and g[2] > 40:
                        return w, g
            return None
        wid, g = s.wait_until(probe, timeout=20, what=what)
        time.sleep(0.3)
        return wid, s.geometry(wid) or g

    def accept(self, chooser, text):
        s = self.session
        s.key("ctrl+a")
        s.type(text)
        time.sleep(0.5)
        s.key("Return")
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            if chooser not in self.app.windows() or len(self.app.windows()) > 2:
                return
            time.sleep(0.1)
        s.key("Return")

    def replace(self, chooser):
        """Answers GTK's question about replacing the chosen name with "Replace"."""
        s = self.session
        question, (x, y, w, h) = self.new_window({chooser}, "the question about replacing")
        s.save(s.screenshot(), "replace-question")
        s.click(x + 3 * w // 4, y + h - 17)
        s.wait_until(lambda: chooser not in self.app.windows(), timeout=10,
                     what="the file dialog closing")
        return question

    def open_lesson(self):
        s = self.session
        self.choose("打开")
        self.accept(self.dialog("打开"), self.lesson)
        s.wait_for_colour(LESSON, fraction=0.95, box=BELOW_TOOLBAR)

    def close_box(self, box):
        s = self.session
        x, y, w, h = s.geometry(box)
        s.click(x + w // 2, y + h - 14)  # 确定, the only button, across the bottom
        s.wait_until(lambda: box not in self.app.windows(), timeout=10, what="the box closing")


class ResultBoxes(Boxes):
    tray = True

    def menu_then_escape(self, how):
        s = self.session
        s.wait_until(lambda: viewer.popups(s), timeout=15, what=f"the menu from {how}")
        s.save(s.screenshot(), f"menu-from-{how}")
        s.key("Escape")
        s.wait_until(lambda: not viewer.popups(s), timeout=10, what="the menu closing")

    def test_the_menu_and_quit_reach_past_every_result_box(self):
        s = self.session

        def copied():
            self.open_lesson()
            self.choose("文件另存")
            chooser = self.dialog("保存")
            self.accept(chooser, os.path.join(self.folder, "copy.html"))
            return {chooser}

        def not_copied():  # noqa: E306
            # No file opened: the copy has no source.
            self.choose("文件另存")
            chooser = self.dialog("保存")
            self.accept(chooser, os.path.join(self.folder, "never.html"))
            return {chooser}

        def page_not_saved():
            self.choose("网页另存")
            chooser = self.dialog("网页另存")
            # A folder nobody may create files in, root included.
            self.accept(chooser, "/proc/page.html")
            return {chooser}

        cases = [("复制成功", copied), ("复制失败", not_copied), ("保存文件失败", page_not_saved)]
        for n, (what, produce) in enumerate(cases):
            with self.subTest(what):
                self.start()
                try:
                    known = produce()
                    box, _ = self.new_window(known, f"the box {what}")
                    s.save(s.screenshot(), f"box-{n}")
                    with self.subTest(what, way="the corner button"):
                        s.click(*BUTTON_CENTRE)
                        self.menu_then_escape(f"the-corner-{n}")
                    with self.subTest(what, way="the close request"):
                        # Alt+F4 on the main window, as the window manager sends it.
                        s.activate(self.main)
                        s.move(500, 400)
                        s.request_close(self.main)
                        self.menu_then_escape(f"close-request-{n}")
                    self.assertIn(box, self.app.windows(), "the box is still there")
                    with self.subTest(what, way="the tray's menu and 退出"):
                        _, (x, y, w, h) = s.wait_until(lambda: s.tray_icons(pid=self.app.pid),
                                                       timeout=30, what="the tray icon")[0]
                        holder = s.start(f"holder{n}", ["xmessage", "-title", f"zelmora-e2e-holder{n}",
                                                        "-geometry", "+300+300", "another window"])
                        s.activate(s.wait_for_window(name=f"^zelmora-e2e-holder{n}$"))
                        s.wait_until(lambda: s.fraction_near(s.screenshot(), START, box=(x, y, x + w, y + h)) < 0.9
                                     and s.fraction_near(s.screenshot(), LESSON, box=(x, y, x + w, y + h)) < 0.9,
                                     timeout=15, what="the tray icon in view")
                        s.right_click(x + w // 2, y + h // 2)
                        s.wait_until(lambda: viewer.popups(s), timeout=15, what="the tray's menu")
                        s.save(s.screenshot(), f"tray-menu-{n}")
                        s.key("Up")          # 退出, the last item
                        time.sleep(0.3)
                        s.key("Return")
                        self.assertEqual(self.app.wait(timeout=20), 0)
                        holder.stop()
                finally:
                    if self.app.running():
                        self.app.stop()


class SaveOntoALink(Boxes):
    def plant(self, name):
        """A name in the lesson folder that is a link to a file outside it."""
        s = self.session
        outside = os.path.join(s.tmp, "elsewhere")
        os.makedirs(outside, exist_ok=True)
        secret = os.path.join(outside, f"secret-{name}")
        harness.write_text(secret, SECRET)
        link = os.path.join(self.folder, name)
        os.symlink(secret, link)
        return link, secret

    def check(self, link, secret, expected):
        self.assertEqual(harness.read_bytes(secret), SECRET, "the file the link named is intact")
        self.assertFalse(os.path.islink(link), "the link itself was replaced")
        self.assertEqual(harness.read_bytes(link), expected)

    def test_neither_save_writes_through_a_link(self):
        s = self.session
        self.start()
        with self.subTest("文件另存"):
            link, secret = self.plant("answers.txt")
            self.open_lesson()
            self.choose("文件另存")
            chooser = self.dialog("保存")
            self.accept(chooser, link)
            question = self.replace(chooser)
            box, _ = self.new_window({chooser, question}, "the box 复制成功")
            self.close_box(box)
            self.check(link, secret, self.lesson_bytes)
        with self.subTest("网页另存"):
            link, secret = self.plant("page.html")
            self.choose("网页另存")
            chooser = self.dialog("网页另存")
            self.accept(chooser, link)
            self.replace(chooser)
            s.wait_until(lambda: not os.path.islink(link), timeout=20, what="the page saved")
            self.check(link, secret, self.lesson_bytes)


if __name__ == "__main__":
    harness.main()
