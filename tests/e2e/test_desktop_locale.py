#!/usr/bin/python3
# The program under a Chinese locale and under C.UTF-8: GTK's own texts (the file dialog's column
# headers) follow the locale, the program's own texts (its dialog buttons, the buttons of its
# message boxes, the page save's included) are Chinese in every locale. Texts are read from the
# accessibility tree (AT-SPI), not from pixels.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402
import harness  # noqa: E402

START = (34, 170, 68)
BUTTON_CENTRE = (13, 12)
# From a freshly opened menu, Down from nothing selected goes to the first item.
ITEM_KEYS = {"打开": ["Down"], "网页另存": ["Down"] * 2, "文件另存": ["Down"] * 3}

# lang: (a column header GTK shows in the file dialog, one it must not show)
LOCALES = {
    "zh_CN.UTF-8": ("名称", "Name"),
    "C.UTF-8": ("Name", "名称"),
}


class Locales(harness.E2ETestCase):
    dbus = True

    def choose(self, item):
        s = self.session
        s.click(*BUTTON_CENTRE)
        time.sleep(0.8)
        s.key(*ITEM_KEYS[item])
        time.sleep(0.3)
        s.key("Return")

    def dialog(self, app, title):
        s = self.session
        wid = s.wait_until(lambda: next(iter(s.find_windows(name=f"^{title}$")), None),
                           timeout=20, what=f"the dialog {title}")
        s.wait_until(lambda: s.active_window() == wid, timeout=10, what=f"{title} focused")
        time.sleep(0.5)
        return wid

    def save_and_read_the_box(self, app, main, item, title, path, shot):
        """Chooses item, saves under path in its dialog, and answers the buttons of the message
        box that follows (the dialog's own 取消/保存 left out), closing it."""
        s = self.session
        self.choose(item)
        saver = self.dialog(app, title)
        s.key("ctrl+a")
        s.type(path)
        time.sleep(0.5)
        s.key("Return")
        box = s.wait_until(
            lambda: next((w for w in app.windows() if w not in (main, saver)), None),
            timeout=20, what=f"the message box after {item}")
        buttons = s.wait_until(
            lambda: [b for b in a11y.showing(s, app.pid, "push button")
                     if b not in ("取消", "保存")] or None,
            timeout=20, what=f"the button of the message box after {item}")
        s.screenshot(save=shot)
        s.activate(box)
        s.key("Return")
        s.wait_until(lambda: box not in app.windows(), timeout=10,
                     what=f"the message box after {item} closing")
        return buttons

    def test_gtk_texts_follow_the_locale_and_the_programs_own_are_chinese(self):
        s = self.session
        s.server.route("/", harness.solid_page("#%02x%02x%02x" % START))
        target = os.path.join(s.tmp, "copy.html")
        for lang, (header, foreign) in LOCALES.items():
            with self.subTest(lang=lang):
                s.move(600, 400)
                app = s.start_zelmora(one_txt=s.server.url("/"), lang=lang, env=a11y.A11Y_ENV,
                                      name=f"zelmora-{lang.split('.')[0]}")
                main = app.wait_for_window()
                s.wait_for_colour(START, fraction=0.95)
                s.activate(main)

                self.choose("打开")
                chooser = self.dialog(app, "打开")
                headers = s.wait_until(
                    lambda: a11y.showing(s, app.pid, "table column header") or None,
                    timeout=20, what="the file dialog's column headers")
                s.screenshot(save=f"open-dialog-{lang}")
                self.assertIn(header, headers)
                self.assertNotIn(foreign, headers)
                buttons = a11y.showing(s, app.pid, "push button")
                self.assertIn("取消", buttons)
                self.assertIn("打开", buttons)
                s.key("Escape")
                s.wait_until(lambda: chooser not in app.windows(), timeout=10,
                             what="the file dialog closing")

                # Nothing was opened, so the copy has no source: the message box says so.
                self.assertEqual(self.save_and_read_the_box(app, main, "文件另存", "保存", target,
                                                            f"message-box-{lang}"), ["确定"])
                self.assertFalse(os.path.exists(target))
                # A page save that cannot be written says so in a box of the same kind.
                self.assertEqual(self.save_and_read_the_box(app, main, "网页另存", "网页另存",
                                                            "/proc/zelmora-page.html",
                                                            f"page-save-failed-{lang}"), ["确定"])
                app.stop()


if __name__ == "__main__":
    harness.main()
