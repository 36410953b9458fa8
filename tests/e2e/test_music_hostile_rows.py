#!/usr/bin/python3
# ctest-timeout: 300
# Playlist rows and files a stranger's playlist may hold, in the real program: a pipe, endless
# devices, a folder, a socket and a file of garbage are stepped over at the watch timer's
# pace without burning the CPU, the popup menu opening all the while; a playlist of one 50 MB
# line opens with the window answering and the row shown; a playlist that is a pipe opens
# without waiting for its writer.
import os
import re
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness
import viewer

SCREEN = (1024, 768)
PANEL = viewer.MUSIC_PANEL
LIST_TOP = PANEL[1] + 194
LIST_LEFT = PANEL[0] + 6
STATUS_LINE = (PANEL[0] + 8, PANEL[1] + 6 + 142, PANEL[0] + 390, PANEL[1] + 6 + 158)
MENU_BUTTON = (13, 12)
SAVE_BUTTON = (PANEL[0] + 320 + 36, PANEL[1] + 198 + 6)
REFUSED = re.compile(r"player: cannot play (.*?): (.+?)\s*$")
TICKS = os.sysconf("SC_CLK_TCK")


statuses = viewer.player_statuses


def refusals(app):
    return [m.groups() for m in map(REFUSED.search, app.stdout().splitlines()) if m]


def cpu_seconds(pid):
    """User and system time of the process, all its threads (GStreamer's included)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


class HostileRows(harness.E2ETestCase):
    wm = True

    def setUp(self):
        super().setUp()
        self.media = os.path.join(self.session.tmp, "媒体")
        os.makedirs(self.media, exist_ok=True)

    def start_with_panel(self):
        s = self.session
        app = s.start_zelmora(one_txt=b"", debug=True)
        app.wait_for_window()
        viewer.show_music_panel(s, what="panel shown (the player's dark screen)")
        return app

    def open_list(self, listfile):
        viewer.choose_music_list(self.session, listfile)

    def wait_rows_drawn(self, rows, timeout=30):
        s = self.session
        s.wait_until(lambda: not harness.is_uniform(
            s.screenshot(), (255, 255, 255),
            (LIST_LEFT + 4, LIST_TOP + 22, LIST_LEFT + 300, LIST_TOP + 22 + 20 * rows), tol=40),
            timeout=timeout, what="rows shown")

    def menu_opens_and_closes(self, what):
        """The menu button answers while the program is busy with what: the menu is up within
        a second (a generous bound for a main loop that is free)."""
        s = self.session
        s.click(*MENU_BUTTON)
        s.wait_until(lambda: viewer.popups(s), timeout=1.0, interval=0.05,
                     what=f"the popup menu while {what}")
        s.key("Escape")
        s.wait_until(lambda: not viewer.popups(s), timeout=10, what="the menu closing")

    def test_pipes_devices_and_garbage_step_on_without_burning_cpu(self):
        s = self.session
        fifo = os.path.join(self.media, "管道.mp3")
        os.mkfifo(fifo)
        folder = os.path.join(self.media, "文件夹.mp3")
        os.makedirs(folder)
        sock_path = os.path.join(self.media, "s.mp3")
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(sock_path)
        self.addCleanup(sock.close)
        garbage = os.path.join(self.media, "坏.mp3")
        with open(garbage, "wb") as f:
            f.write(os.urandom(256 * 1024))
        rows = [fifo, "/dev/zero", "/dev/urandom", folder, sock_path, garbage]
        listfile = os.path.join(self.media, "歌单.txt")
        with open(listfile, "wb") as f:
            f.write(b"".join(r.encode("gbk") + b"\r\n" for r in rows))
        app = self.start_with_panel()
        self.open_list(listfile)
        self.wait_rows_drawn(len(rows))

        s.double_click(LIST_LEFT + 120, LIST_TOP + 30 + 20 * (len(rows) - 1))  # the garbage
        # The watch timer walks the rows upwards again and again; each is refused or fails.
        s.wait_until(lambda: all(sum(1 for _, u in statuses(app) if u == r) >= 3 for r in rows),
                     timeout=30, what="every row passed over three times")
        s.save(s.screenshot(), "stepping")
        self.assertFalse([u for st, u in statuses(app) if st == "正在播放"])
        reasons = {url: why for url, why in refusals(app)}
        for row, word in ((fifo, "管道"), ("/dev/zero", "设备"), ("/dev/urandom", "设备"),
                          (folder, "文件夹"), (sock_path, "套接字")):
            with self.subTest(row=row):
                self.assertIn(word, reasons.get(row, ""))
        # The garbage failed in GStreamer once; after that it is known and refused at once.
        self.assertIn(garbage, reasons)
        # The pipe was never opened: a writer waiting for a reader still waits.
        with self.assertRaises(OSError):
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))

        # CPU over a few seconds of stepping (a resource bound, not a timing of an operation).
        before, started = cpu_seconds(app.pid), time.monotonic()
        time.sleep(4.0)
        used = (cpu_seconds(app.pid) - before) / (time.monotonic() - started)
        print(f"[figure] CPU while stepping over refused rows: {used * 100:.1f} %")
        self.assertLess(used, 0.05)
        self.menu_opens_and_closes("stepping over refused rows")
        self.assertTrue(app.running())

    def test_a_playlist_of_one_50_mb_line_opens_and_shows_the_row(self):
        s = self.session
        listfile = os.path.join(self.media, "一行.txt")
        head = "http://127.0.0.1:1/长行开头-"
        with open(listfile, "wb") as f:
            f.write(head.encode("gbk"))
            f.write(b"x" * (50 << 20))
            f.write(b"\r\n")
        app = self.start_with_panel()
        started = time.monotonic()
        self.open_list(listfile)
        self.wait_rows_drawn(1, timeout=60)
        print(f"[figure] a 50 MB one-line playlist shown after {time.monotonic() - started:.1f} s")
        s.save(s.screenshot(), "long-row")
        self.menu_opens_and_closes("holding a 50 MB row")
        # The row only shows its start: saved, it is whole again.
        target = os.path.join(self.media, "另存.txt")
        s.click(*SAVE_BUTTON)
        chooser = s.wait_for_window(name="^请输入欲保存到的文本文件名：$", timeout=15)
        # The name box holds the opened list's name, its stem selected: replace all of it.
        time.sleep(0.3)
        s.key("ctrl+a")
        s.type(target)
        time.sleep(0.3)
        s.key("Return")
        s.wait_until(lambda: s.geometry(chooser) is None or not s.is_viewable(chooser),
                     timeout=30, what="save dialog closed")
        expected = os.path.getsize(listfile) + 2  # the line, its CR LF, and the save's CR LF
        s.wait_until(lambda: os.path.exists(target) and os.path.getsize(target) == expected,
                     timeout=30, what="the whole row saved")
        with open(listfile, "rb") as a, open(target, "rb") as b:
            self.assertEqual(b.read(), a.read() + b"\r\n")
        self.assertTrue(app.running())

    def test_a_playlist_that_is_a_pipe_opens_without_waiting(self):
        s = self.session
        fifo = os.path.join(self.media, "列表管道.txt")
        os.mkfifo(fifo)
        # A writer that holds the pipe open and never writes.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        writer = os.open(fifo, os.O_WRONLY)
        self.addCleanup(os.close, reader)
        self.addCleanup(os.close, writer)
        app = self.start_with_panel()
        self.open_list(fifo)
        self.menu_opens_and_closes("after opening a pipe as the playlist")
        self.assertTrue(app.running())


if __name__ == "__main__":
    harness.main()
