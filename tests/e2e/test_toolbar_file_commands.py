#!/usr/bin/python3
# "打开" and "文件另存" through the real menu and GTK's file dialogs: the opened file shows in the
# main view; its copy lands on disk with "复制成功"; a second copy has no source and fails; a
# copy onto the file itself (the save dialog offers the same name, the user confirms replacing
# it) fails and leaves the file intact; a cancelled "打开" leaves the page where it is.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

START = (34, 170, 68)
LESSON = (170, 51, 34)
BELOW_TOOLBAR = (300, 60, 1024, 768)
BUTTON_CENTRE = (13, 12)
# From a freshly opened menu, Down from nothing selected goes to the first item.
ITEM_KEYS = {"打开": ["Down"], "文件另存": ["Down"] * 3}


def hexc(c):
    return "#%02x%02x%02x" % c


class FileCommands(harness.E2ETestCase):
    def start(self):
        s = self.session
        s.server.route("/", harness.solid_page(hexc(START)))
        self.folder = os.path.join(s.tmp, "files")
        self.lesson = os.path.join(self.folder, "lesson.html")
        self.lesson_bytes = harness.write_text(self.lesson, harness.solid_page(hexc(LESSON)))
        s.move(600, 400)
        self.app = s.start_zelmora(one_txt=s.server.url("/"))
        self.main = self.app.wait_for_window()
        s.wait_for_colour(START, fraction=0.95)
        s.activate(self.main)

    def choose(self, item):
        s = self.session
        s.click(*BUTTON_CENTRE)
        time.sleep(0.8)
        s.key(*ITEM_KEYS[item])
        time.sleep(0.3)
        s.key("Return")

    def dialog(self, title):
        """Waits for the program's file dialog with that title (and its focus)."""
        s = self.session
        wid = s.wait_until(lambda: next(iter(s.find_windows(name=f"^{title}$")), None),
                           timeout=20, what=f"the dialog {title}")
        s.wait_until(lambda: s.active_window() == wid, timeout=10, what=f"{title} focused")
        time.sleep(0.5)
        return wid

    def new_window(self, known, what):
        """Waits for a window of the program that is none of `known`; answers (id, geometry)."""
        s = self.session

        def probe():
            for w in self.app.windows():
                if w not in known and w != self.main:
                    g = s.geometry(w)
                    if g:
                        return w, g
            return None
        wid, g = s.wait_until(probe, timeout=20, what=what)
        s.wait_until(lambda: s.active_window() == wid, timeout=10, what=f"{what} focused")
        time.sleep(0.3)
        return wid, s.geometry(wid) or g

    def accept(self, chooser, text):
        """Types a path into the file dialog and sends Enter. A Enter that only takes the
        completion GTK offers for a typed path leaves the dialog open: then once more."""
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

    def message(self, name, known=()):
        """Waits for the message box, saves its picture, presses its OK button; answers the
        picture of its text."""
        s = self.session
        wid, (x, y, w, h) = self.new_window(set(known), "the message box")
        img = s.screenshot(save=name)
        text = img.crop((x, y + h // 4, x + w, y + h // 2))
        s.click(x + w // 2, y + h - 14)  # OK, the only button, across the bottom
        s.wait_until(lambda: wid not in self.app.windows(), timeout=10,
                     what="the message closing")
        return text

    def open_lesson(self):
        s = self.session
        self.choose("打开")
        self.accept(self.dialog("打开"), self.lesson)
        s.wait_for_colour(LESSON, fraction=0.95, box=BELOW_TOOLBAR)

    def test_open_copy_then_copy_again(self):
        s = self.session
        self.start()
        self.open_lesson()

        target = os.path.join(self.folder, "copy.html")
        self.choose("文件另存")
        chooser = self.dialog("保存")
        self.accept(chooser, target)
        succeeded = self.message("copied", known={chooser})
        self.assertEqual(harness.read_bytes(target), self.lesson_bytes)

        # The first copy emptied the dialog's file name: no source now.
        second = os.path.join(self.folder, "second.html")
        self.choose("文件另存")
        chooser = self.dialog("保存")
        self.accept(chooser, second)
        failed = self.message("second-copy", known={chooser})
        self.assertFalse(os.path.exists(second))
        self.assertNotEqual(list(succeeded.getdata()), list(failed.getdata()),
                            "复制失败 reads differently from 复制成功")
        s.wait_for_colour(LESSON, fraction=0.95, box=BELOW_TOOLBAR)

    def test_cancelled_open_keeps_the_page(self):
        s = self.session
        self.start()
        self.open_lesson()
        self.choose("打开")
        chooser = self.dialog("打开")
        s.key("Escape")
        s.wait_until(lambda: chooser not in self.app.windows(), timeout=10,
                     what="the file dialog closing")
        # A navigation to the empty name would blank the view at once; the menu opening and
        # closing again shows the loop went on past the cancel.
        self.choose_nothing()
        img = s.wait_for_colour(LESSON, fraction=0.95, box=BELOW_TOOLBAR)
        s.save(img, "after-cancel")
        self.assertTrue(self.app.running())

    def choose_nothing(self):
        s = self.session
        s.click(*BUTTON_CENTRE)
        s.wait_until(lambda: len(self.app.windows()) > 1, timeout=10, what="the menu")
        s.key("Escape")
        s.wait_until(lambda: len(self.app.windows()) == 1, timeout=10, what="the menu closing")

    def test_copy_onto_itself_fails_and_keeps_the_file(self):
        s = self.session
        self.start()
        self.open_lesson()
        self.choose("文件另存")
        # The dialog offers the source's own name in its folder; take it and confirm the
        # replacement GTK asks about.
        chooser = self.dialog("保存")
        s.key("Return")
        question, (x, y, w, h) = self.new_window({chooser}, "the question about replacing")
        s.screenshot(save="replace-question")
        s.click(x + 3 * w // 4, y + h - 17)  # "Replace", the right-hand button
        s.wait_until(lambda: chooser not in self.app.windows(), timeout=10,
                     what="the file dialog closing")
        self.message("copy-onto-itself", known={chooser, question})
        self.assertEqual(harness.read_bytes(self.lesson), self.lesson_bytes)
        self.assertEqual(sorted(os.listdir(self.folder)), ["lesson.html"], "nothing left beside it")


if __name__ == "__main__":
    harness.main()
