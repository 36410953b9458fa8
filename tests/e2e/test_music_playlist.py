#!/usr/bin/python3
# ctest-timeout: 300
# The playlist in the real program: the "添加" menu on a right press in the list, the "添加 URL"
# dialog, a save to /dev/full that fails with "保存文件失败！" and loses nothing, then a save
# that writes the list file in CP936 and names it in the window title.
import os
import re
import stat
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness
import viewer

SCREEN = (1024, 768)
PANEL = (SCREEN[0] - 406 - 20, SCREEN[1] - 416 - 20)
LIST_TOP = PANEL[1] + 194
SAVE_BUTTON = (PANEL[0] + 320 + 36, PANEL[1] + 198 + 6)
SAVE_TITLE = "请输入欲保存到的文本文件名："


class Playlist(harness.E2ETestCase):
    wm = True

    def add_url(self, app, text):
        s = self.session
        known = app.windows()
        s.right_click(PANEL[0] + 100, LIST_TOP + 150)
        menu = s.wait_for_new_window(app.pid, known=known, timeout=10)
        self.assertTrue(menu)
        s.key("Down", "Down", "Return")  # "添加网络URL", the second item
        dialog = s.wait_for_window(name="^添加 URL$", timeout=10)
        x, y, _, _ = s.geometry(dialog)
        s.type(text)
        s.click(x + 208 + 27, y + 32 + 10)  # "确定"
        s.wait_until(lambda: not s.find_windows(name="^添加 URL$"), timeout=10, what="dialog closed")

    def save_as(self, name):
        """Clicks 保存曲目列表, answers the file dialog with name (and its overwrite question)."""
        s = self.session
        s.click(*SAVE_BUTTON)
        chooser = s.wait_for_window(name="^" + SAVE_TITLE + "$", timeout=15)
        s.type(name)
        time.sleep(0.3)
        s.key("Return")

        def settled():
            if s.find_windows(name="^错误$"):
                return "error"
            if s.geometry(chooser) is None or not s.is_viewable(chooser):
                return "closed"
            return None
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not settled():
            # The dialog asks before replacing an existing file: answer "Replace".
            time.sleep(0.5)
            if not settled() and s.is_viewable(chooser):
                s.key("alt+r")
        return s.wait_until(settled, timeout=15, what="save dialog answered")

    def test_add_url_a_failed_save_then_a_good_one(self):
        s = self.session
        app = s.start_zelmora(one_txt=b"")
        main = app.wait_for_window()
        viewer.show_music_panel(self.session)
        self.add_url(app, "http://127.0.0.1:1/x.mp3")
        s.wait_until(lambda: not harness.is_uniform(s.screenshot(), (255, 255, 255),
                                                    (PANEL[0] + 10, LIST_TOP + 22, PANEL[0] + 200,
                                                     LIST_TOP + 40), tol=40),
                     timeout=10, what="the row drawn")

        before = os.stat("/dev/full")
        self.assertEqual(self.save_as("/dev/full"), "error")
        box = s.find_windows(name="^错误$")[0]
        s.save(s.screenshot(), "save-failed")
        s.activate(box)
        s.key("Return")
        s.wait_until(lambda: not s.find_windows(name="^错误$"), timeout=10, what="message closed")
        after = os.stat("/dev/full")
        self.assertTrue(stat.S_ISCHR(after.st_mode))
        self.assertEqual((after.st_ino, after.st_rdev), (before.st_ino, before.st_rdev))
        self.assertEqual(s.window_name(main), "")

        # The button is disabled after the failed save: a click shows no dialog.
        s.click(*SAVE_BUTTON)
        time.sleep(1.5)
        self.assertFalse(s.find_windows(name="^" + SAVE_TITLE + "$"))

        # Another row enables it again; nothing was saved yet, so the dialog asks again.
        self.add_url(app, "http://127.0.0.1/电台.mp3")
        target = os.path.join(s.tmp, "歌单.txt")
        self.assertEqual(self.save_as(target), "closed")
        s.wait_until(lambda: os.path.exists(target), timeout=10, what="list file written")
        expected = "http://127.0.0.1:1/x.mp3\r\nhttp://127.0.0.1/电台.mp3\r\n\r\n".encode("gbk")
        self.assertEqual(harness.read_bytes(target), expected)
        s.wait_until(lambda: s.window_name(main) == "记事本 - " + target, timeout=10,
                     what="title names the file")
        self.assertTrue(app.running())

    def test_a_save_onto_a_pipe_without_a_reader_fails_at_once(self):
        s = self.session
        app = s.start_zelmora(one_txt=b"")
        main = app.wait_for_window()
        viewer.show_music_panel(self.session)
        self.add_url(app, "http://127.0.0.1/管道.mp3")
        fifo = os.path.join(s.tmp, "管道.txt")
        os.mkfifo(fifo)
        # Nobody reads: the save must not wait for a reader that never comes.
        self.assertEqual(self.save_as(fifo), "error")
        box = s.find_windows(name="^错误$")[0]
        s.activate(box)
        s.key("Return")
        s.wait_until(lambda: not s.find_windows(name="^错误$"), timeout=10, what="message closed")
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))
        self.assertEqual(s.window_name(main), "")
        self.assertTrue(app.running())

    def test_cancel_and_the_title_bar_close_add_nothing(self):
        s = self.session
        app = s.start_zelmora(one_txt=b"")
        app.wait_for_window()
        viewer.show_music_panel(self.session)
        for how in ("取消", "close"):
            with self.subTest(how=how):
                known = app.windows()
                s.right_click(PANEL[0] + 100, LIST_TOP + 150)
                s.wait_for_new_window(app.pid, known=known, timeout=10)
                s.key("Down", "Down", "Return")
                dialog = s.wait_for_window(name="^添加 URL$", timeout=10)
                s.type("http://127.0.0.1/never.mp3")
                if how == "取消":
                    x, y, _, _ = s.geometry(dialog)
                    s.click(x + 296 + 27, y + 32 + 10)
                else:
                    s.request_close(dialog)
                s.wait_until(lambda: not s.find_windows(name="^添加 URL$"), timeout=10,
                             what="dialog gone")
                time.sleep(0.5)
                img = s.screenshot()
                self.assertTrue(harness.is_uniform(img, (255, 255, 255),
                                                   (PANEL[0] + 10, LIST_TOP + 24, PANEL[0] + 380,
                                                    LIST_TOP + 200), tol=8),
                                "a row appeared")
                self.assertTrue(app.running())
        # A fresh dialog still opens and adds.
        self.add_url(app, "http://127.0.0.1/yes.mp3")
        s.wait_until(lambda: not harness.is_uniform(s.screenshot(), (255, 255, 255),
                                                    (PANEL[0] + 10, LIST_TOP + 22, PANEL[0] + 200,
                                                     LIST_TOP + 40), tol=40),
                     timeout=10, what="the row drawn")

    def test_the_add_url_dialog_stays_above_and_takes_enter_and_escape(self):
        s = self.session
        app = s.start_zelmora(one_txt=b"")
        main = app.wait_for_window()
        viewer.show_music_panel(self.session)
        white = (255, 255, 255)
        list_rows = (PANEL[0] + 10, LIST_TOP + 22, PANEL[0] + 380, LIST_TOP + 200)
        for key in ("Escape", "Tab Escape", "Return"):
            with self.subTest(key=key):
                known = app.windows()
                s.right_click(PANEL[0] + 100, LIST_TOP + 150)
                s.wait_for_new_window(app.pid, known=known, timeout=10)
                s.key("Down", "Down", "Return")
                dialog = s.wait_for_window(name="^添加 URL$", timeout=10)
                out = s.display.run(["xprop", "-id", str(dialog), "WM_TRANSIENT_FOR"],
                                    check=False).stdout
                owner = re.search(r"window id # (0x[0-9a-f]+)", out)
                self.assertTrue(owner and int(owner.group(1), 16) == main, out)
                s.type("http://127.0.0.1/回车.mp3")
                # A click on the list goes to the main window; the dialog is not modal, stays
                # mapped and is not buried under the full-screen window.
                s.click(PANEL[0] + 100, LIST_TOP + 150)
                s.wait_until(lambda: s.active_window() == main, timeout=10, what="main window active")
                time.sleep(0.5)
                self.assertTrue(s.is_viewable(dialog))
                x, y, w, h = s.geometry(dialog)
                img = s.screenshot()
                s.save(img, f"dialog-after-a-click-{key}")
                self.assertFalse(harness.is_uniform(img, white, (x + 4, y + 4, x + w - 4, y + h - 4),
                                                    tol=8), "the dialog was buried")
                # Back into its box, as a user does, and the key.
                s.click(x + 84 + 134, y + 8 + 10)
                time.sleep(0.3)
                # "Tab Escape": Escape with the focus on 确定, away from the box.
                s.key(*key.split())
                s.wait_until(lambda: not s.find_windows(name="^添加 URL$"), timeout=10,
                             what="dialog closed by " + key)
                time.sleep(0.5)
                img = s.screenshot()
                if key != "Return":
                    self.assertTrue(harness.is_uniform(img, white, list_rows, tol=8), "a row appeared")
                else:
                    self.assertFalse(harness.is_uniform(img, white, list_rows, tol=40), "no row")
        self.assertTrue(app.running())

    def test_the_add_url_box_opens_over_the_panel_and_the_audio_dialog_has_a_title(self):
        s = self.session
        app = s.start_zelmora(one_txt=b"")
        app.wait_for_window()
        viewer.show_music_panel(self.session)
        known = app.windows()
        s.right_click(PANEL[0] + 100, LIST_TOP + 150)
        s.wait_for_new_window(app.pid, known=known, timeout=10)
        s.key("Down", "Down", "Return")
        dialog = s.wait_for_window(name="^添加 URL$", timeout=10)
        x, y, w, h = s.geometry(dialog)
        s.screenshot(save="add-url-over-the-panel")
        # Centred over the panel (its frame aside), far from the screen's top-left corner.
        self.assertLess(abs(x + w / 2 - (PANEL[0] + 203)), 30, (x, y, w, h))
        self.assertLess(abs(y + h / 2 - (PANEL[1] + 208)), 40, (x, y, w, h))
        s.key("Escape")
        s.wait_until(lambda: not s.find_windows(name="^添加 URL$"), timeout=10, what="dialog closed")
        # 添加 shows the audio file dialog, which the routine gives no title: it has the
        # open dialog's own.
        s.click(PANEL[0] + 6 + 20, PANEL[1] + 168 + 12)
        chooser = s.wait_until(lambda: next((w for w in app.windows() if w not in known), None),
                               timeout=15, what="the audio file dialog")
        s.wait_until(lambda: s.window_name(chooser) == "打开", timeout=10,
                     what="the audio dialog titled 打开")
        s.screenshot(save="audio-dialog")
        s.key("Escape")
        s.wait_until(lambda: chooser not in app.windows(), timeout=10, what="the audio dialog closed")


if __name__ == "__main__":
    harness.main()
