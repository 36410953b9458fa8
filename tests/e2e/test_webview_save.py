#!/usr/bin/python3
# ctest-timeout: 400
"""Saving from the web view unit: the "网页另存" dialog saves the page as a browser would (the
page's own bytes, or a web archive for .mht), asks before replacing a file, and cancels
cleanly; a save that fails (a full disk, a read-only folder) says "保存文件失败！" and leaves no
partial file; a file the view cannot show is offered for saving, never downloaded silently."""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "gtk", "web"))
import harness  # noqa: E402
# Dialogs are found by their title alone: xdotool joins --name and --pid with "or".
from driver_client import Driver, wait_quiet  # noqa: E402

PAGE = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>保存测试</title></head>"
        "<body style='background:#ffffff'><p>页面内容 &amp; bytes as served</p></body></html>").encode()


def files_under(root):
    """Files below root, hidden folders (caches, GTK's recent files) left out."""
    out = set()
    for folder, _, names in os.walk(root):
        for n in names:
            rel = os.path.relpath(os.path.join(folder, n), root)
            if not rel.startswith("."):
                out.add(rel)
    return out


class SavePage(harness.E2ETestCase):
    wm = True     # the dialog needs focus as a person would give it

    def open_dialog(self, d, title="网页另存"):
        s = self.session
        d.command("main", "saveas", wait=False)
        wid = s.wait_for_window(name=f"^{title}$")
        s.activate(wid)
        time.sleep(0.5)
        return wid

    def dialog_done(self, d):
        d.wait_line(lambda v: v[:4] == ["done", "cmd", "main", "saveas"], what="the dialog to close")

    def load(self, d, path, answer, title):
        s = self.session
        s.server.route(path, answer)
        d.navigate("main", s.server.url(path))
        d.wait_after("main", s.server.url(path))
        if title:
            d.wait_title("main", title)
        else:
            s.server.wait_for_request(lambda r: r.path == path)
            wait_quiet(1)

    def test_save_as_the_page_bytes_under_its_title(self):
        s = self.session
        d = Driver(self)
        self.load(d, "/page", PAGE, "保存测试")
        cases = [
            # (what, served bytes, content type, title, name the dialog offers)
            ("an HTML page under its title", PAGE, "text/html; charset=utf-8", "保存测试", "保存测试.html"),
            ("a text file under its own name", "纯文本\n".encode(), "text/plain; charset=utf-8", None,
             "notes.txt"),
        ]
        for what, body, ctype, title, offered in cases:
            with self.subTest(what):
                path = "/page" if offered.endswith(".html") else "/dir/notes.txt"
                self.load(d, path, harness.Response(200, ctype, body), title)
                before = files_under(d.home)
                self.open_dialog(d)
                s.key("Return")          # the offered name in the offered folder (home)
                self.dialog_done(d)
                target = os.path.join(d.home, offered)
                s.wait_until(lambda: os.path.exists(target), what=f"{offered} to be written")
                self.assertEqual(harness.read_bytes(target), body)
                self.assertEqual(files_under(d.home) - before, {offered})

    def test_a_movie_is_saved_as_the_movie(self):
        s = self.session
        d = Driver(self)
        import swfgen
        movie = swfgen.Movie().build()
        folder = os.path.join(s.tmp, "教程")
        os.makedirs(folder)
        harness.write_text(os.path.join(folder, "动画.swf"), movie)
        s.server.route("/clips/%E7%89%87%E6%AE%B5.swf", harness.Response(200, "application/x-shockwave-flash", movie))
        cases = [
            # (what, address, where it shows, name offered)
            ("a local movie", os.path.join(folder, "动画.swf"), "file://" + folder + "/动画.swf", "动画.swf"),
            ("an http movie", s.server.url("/clips/%E7%89%87%E6%AE%B5.swf"),
             s.server.url("/clips/片段.swf"), "片段.swf"),
        ]
        for what, address, shown, offered in cases:
            with self.subTest(what):
                d.navigate("main", address)
                d.wait_after("main", shown)
                wait_quiet(1)
                before = files_under(d.home)
                self.open_dialog(d)
                s.key("Return")
                self.dialog_done(d)
                target = os.path.join(d.home, offered)
                s.wait_until(lambda: os.path.exists(target) and harness.read_bytes(target) == movie,
                             what=f"{offered} to be written")
                wait_quiet(1)
                self.assertEqual(files_under(d.home) - before, {offered})

    def test_web_archive_cancel_and_replace(self):
        s = self.session
        d = Driver(self)
        self.load(d, "/page", PAGE, "保存测试")

        with self.subTest("a name ending in .mht saves a web archive"):
            target = os.path.join(s.tmp, "存档.mht")
            self.open_dialog(d)
            s.key("ctrl+a")
            s.type(target)
            s.key("Return")
            self.dialog_done(d)
            s.wait_until(lambda: os.path.exists(target), what="the archive")
            data = harness.read_bytes(target)
            self.assertIn(b"multipart/related", data)
            self.assertIn(b"MIME-Version: 1.0", data)
            self.assertIn(s.server.url("/page").encode(), data)

        with self.subTest("cancel writes nothing"):
            before = files_under(d.home)
            self.open_dialog(d)
            s.key("Escape")
            self.dialog_done(d)
            wait_quiet(1)
            self.assertEqual(files_under(d.home), before)

        existing = os.path.join(d.home, "保存测试.html")
        harness.write_text(existing, b"old")
        with self.subTest("an existing file is replaced only when the user says so"):
            main = s.wait_for_window(name="^web view driver$")

            def question(chooser):
                others = [w for w in s.find_windows(pid=d.proc.pid) if w not in (main, chooser)]
                return others[0] if others else None

            chooser = self.open_dialog(d)
            s.key("Return")
            asked = s.wait_until(lambda: question(chooser), what="the replace question")
            s.activate(asked)
            time.sleep(0.5)
            s.save(s.screenshot(), "replace-question")
            s.key("Escape")          # keep the old file
            s.wait_until(lambda: question(chooser) is None, what="the question to go")
            s.activate(chooser)
            time.sleep(0.5)
            s.key("Escape")
            self.dialog_done(d)
            wait_quiet(1)
            self.assertEqual(harness.read_bytes(existing), b"old")

            chooser = self.open_dialog(d)
            s.key("Return")
            asked = s.wait_until(lambda: question(chooser), what="the replace question")
            s.activate(asked)
            time.sleep(0.5)
            s.key("Return")          # replace
            self.dialog_done(d)
            s.wait_until(lambda: harness.read_bytes(existing) == PAGE, what="the file to be replaced")

        with self.subTest("a place that cannot be written: the failure is said, the view lives on"):
            self.open_dialog(d)
            s.key("ctrl+a")
            s.type("/proc/zelmora-cannot-write.html")
            s.key("Return")
            self.dialog_done(d)
            self.close_failure_box(d, "cannot-write")
            self.assertFalse(os.path.exists("/proc/zelmora-cannot-write.html"))
            self.assertEqual(d.address("main"), s.server.url("/page"))

    def close_failure_box(self, d, what):
        """Waits for the "保存文件失败！" box (title 错误) of the driver and closes it."""
        s = self.session
        box = s.wait_for_window(name="^错误$")
        s.activate(box)
        time.sleep(0.5)
        s.save(s.screenshot(), f"save-failed-{what}")
        s.key("Return")
        s.wait_until(lambda: not s.find_windows(name="^错误$"), what="the message box to close")

    def small_disk(self, name, options):
        """A tmpfs of its own at s.tmp/name, unmounted at the end. Only root may mount one: an
        ordinary user's run (make test with sudo) mounts it through sudo."""
        path = os.path.join(self.session.tmp, name)
        os.makedirs(path)
        sudo = [] if os.geteuid() == 0 else ["sudo", "-n"]
        done = subprocess.run(sudo + ["mount", "-t", "tmpfs", "-o", options, "tmpfs", path],
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise harness.HarnessError(f"cannot mount a small tmpfs at {path} ({done.stderr.strip()}): "
                                       "the failed-save test runs as root or with sudo")
        self.addCleanup(lambda: subprocess.run(sudo + ["umount", "-l", path], capture_output=True))
        return path

    def test_a_failed_save_says_so_and_leaves_no_partial_file(self):
        s = self.session
        full = self.small_disk("full", "size=64k")
        readonly = self.small_disk("readonly", "size=64k,ro")
        kept = os.path.join(full, "kept.html")
        harness.write_text(kept, b"old bytes")
        d = Driver(self)
        big = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>big</title></head><body>"
               + "x" * 300_000 + "</body></html>").encode()
        import swfgen
        movie = swfgen.Movie().build() + bytes(200_000)
        cases = [
            # (what, address, title to wait for, where to save, files the folder must hold after)
            ("a page onto a full disk", "/big", "big", os.path.join(full, "page.html"), {"kept.html"}),
            ("a web archive onto a full disk", "/big", "big", os.path.join(full, "page.mht"), {"kept.html"}),
            ("a movie onto a full disk", "/big.swf", None, os.path.join(full, "movie.swf"), {"kept.html"}),
            ("a page into a read-only folder", "/big", "big", os.path.join(readonly, "page.html"), set()),
            ("a page over a file on a full disk keeps the file", "/big", "big", kept, {"kept.html"}),
        ]
        for what, path, title, target, left in cases:
            with self.subTest(what):
                if title:
                    self.load(d, path, harness.Response(200, "text/html; charset=utf-8", big), title)
                else:   # the movie plays; what is saved is fetched anew
                    s.server.route(path, harness.Response(200, "application/x-shockwave-flash", movie))
                    d.navigate("main", s.server.url(path))
                    d.wait_after("main", s.server.url(path))
                    wait_quiet(1)
                main = s.wait_for_window(name="^web view driver$")
                chooser = self.open_dialog(d)
                s.key("ctrl+a")
                s.type(target)
                s.key("Return")
                if os.path.exists(target):      # the replace question: yes
                    def question():
                        others = [w for w in s.find_windows(pid=d.proc.pid) if w not in (main, chooser)]
                        return others[0] if others else None
                    asked = s.wait_until(question, what="the replace question")
                    s.activate(asked)
                    time.sleep(0.5)
                    s.key("Return")
                self.dialog_done(d)
                self.close_failure_box(d, what.replace(" ", "-"))
                folder = os.path.dirname(target)
                wait_quiet(1)
                self.assertEqual(set(os.listdir(folder)), left)   # hidden partial files included
                self.assertEqual(harness.read_bytes(kept), b"old bytes")
                self.assertEqual(d.address("main"), s.server.url(path))

    def test_nothing_is_downloaded_without_asking(self):
        s = self.session
        d = Driver(self)
        wid = s.wait_for_window(name="web view driver")
        x0, y0, _, _ = s.geometry(wid)
        payload = bytes(range(256)) * 64
        s.server.route("/file.bin", harness.Response(200, "application/octet-stream", payload,
                                                     (("Content-Disposition", "attachment; filename*=UTF-8''%E6%95%B0%E6%8D%AE.bin"),)))
        s.server.route("/archive.zip", harness.Response(200, "application/zip", payload))
        s.server.route("/links", ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>links</title></head>"
                                  "<body style='margin:0'>"
                                  "<a href='/file.bin' style='display:block;height:300px;background:#fc0'>attachment</a>"
                                  "<a href='/archive.zip' style='display:block;height:300px;background:#0cf'>zip</a>"
                                  "</body></html>").encode())
        for what, y, offered in (("an attachment", 150, "数据.bin"), ("a type the view cannot show", 450, "archive.zip")):
            with self.subTest(what):
                d.navigate("main", s.server.url("/links"))
                d.wait_title("main", "links")
                time.sleep(0.5)
                before = files_under(d.home)
                s.click(x0 + 300, y0 + y)
                dialog = s.wait_for_window(name="^下载文件$")
                s.activate(dialog)
                time.sleep(1.5)
                s.save(s.screenshot(), "download-question")
                s.key("Escape")
                s.wait_until(lambda: not s.find_windows(name="^下载文件$"), what="the dialog to go")
                wait_quiet(1.5)
                self.assertEqual(files_under(d.home), before)

                s.click(x0 + 300, y0 + y)
                dialog = s.wait_for_window(name="^下载文件$")
                s.activate(dialog)
                time.sleep(0.5)
                s.key("Return")
                target = os.path.join(d.home, offered)
                s.wait_until(lambda: os.path.exists(target) and harness.read_bytes(target) == payload,
                             what=f"{offered} to be saved")
                wait_quiet(1)
                self.assertEqual(files_under(d.home) - before, {offered})


if __name__ == "__main__":
    harness.main()
