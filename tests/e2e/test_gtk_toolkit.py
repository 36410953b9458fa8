#!/usr/bin/python3
# The GTK toolkit on its own: a window with one unit of each kind at catalogue sizes
# (tests/gtk/toolkit-check.cpp), driven with real X input. Sizes are measured in screenshots;
# events are read from the driver's log.
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

WHITE = (255, 255, 255)
TOOLBAR_TOP = 2          # 图片框1 in the window
MUSIC_TOP = 40           # the music panel in the window (left 0)


def driver_path():
    build = os.environ.get("ZELMORA_BINARY_DIR") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "build")
    path = os.path.join(build, "tests", "gtk", "zelmora-toolkit-check")
    if not os.access(path, os.X_OK):
        raise harness.HarnessError(f"no toolkit check at {path}: build the tests first")
    return path


class Driver:
    """The check program, its command FIFO and its event log."""

    def __init__(self, case):
        self.s = case.session
        self.fifo = os.path.join(self.s.tmp, "commands")
        os.mkfifo(self.fifo)
        self.proc = self.s.start("toolkit-check", [driver_path(), self.fifo])
        # Opened read-write, so opening never waits for the driver.
        self.pipe = os.open(self.fifo, os.O_RDWR | os.O_NONBLOCK)
        case.addCleanup(os.close, self.pipe)
        self.seen = 0
        self.wait_line(r"^ready$")

    def lines(self):
        return self.proc.stdout().splitlines()

    def send(self, command):
        os.write(self.pipe, (command + "\n").encode())

    def wait_line(self, pattern, timeout=20):
        """The first log line after the last one waited for that matches; its match."""
        rx = re.compile(pattern)

        def found():
            if not self.proc.running():
                raise harness.HarnessError(f"toolkit check exited with {self.proc.exit_code}")
            for i, line in enumerate(self.lines()[self.seen:], start=self.seen):
                m = rx.search(line)
                if m:
                    self.seen = i + 1
                    return m
            return None

        return self.s.wait_until(found, timeout=timeout, what=f"a log line {pattern!r}")

    def since(self):
        return self.lines()[self.seen:]


def extent(img, fixed, start, end, vertical):
    """First and last coordinate between start and end (inclusive) whose pixel at `fixed` on
    the other axis is not white."""
    hits = [v for v in range(start, end + 1)
            if not harness.near(harness.pixel(img, fixed, v) if vertical else harness.pixel(img, v, fixed),
                                WHITE, tol=6)]
    return (hits[0], hits[-1]) if hits else None


class Toolkit(harness.E2ETestCase):
    wm = False

    def test_units_take_their_catalogue_size(self):
        s = self.session
        Driver(self)
        s.move(1000, 700)
        # Measured once drawing has settled: a slow start (the sanitizer build, a loaded
        # machine) is still laying out after half a second.
        previous = None

        def settled():
            nonlocal previous
            time.sleep(0.3)
            img = s.screenshot()
            same = previous is not None and list(img.getdata()) == list(previous.getdata())
            previous = img
            return img if same else None
        img = s.wait_until(settled, timeout=30, what="the units drawn and still")
        s.save(img, "all-units")
        t = TOOLBAR_TOP
        m = MUSIC_TOP
        # (what, axis, the fixed coordinate, scan from, scan to, expected first, expected last)
        cases = [
            ("音乐 16 high", "v", 26 + 2, t, t + 26, t + 4, t + 4 + 15),
            ("音乐 34 wide", "h", t + 4 + 8, 25, 61, 26, 26 + 33),
            ("超级按钮6 42 wide", "h", t + 4 + 1, 241, 285, 242, 242 + 41),
            ("超级按钮8 20 high", "v", 654 + 2, t, t + 26, t + 4, t + 4 + 19),
            ("搜索框 20 high", "v", 286 + 200, t, t + 26, t + 4, t + 4 + 19),
            ("搜索分类组合框 20 high", "v", 702 + 3, t, t + 26, t + 4, t + 4 + 19),
            ("驱动器框1 104 wide", "h", t + 4 + 1, 919, 1023, 920, 920 + 103),
            ("按钮2 24 high", "v", 6 + 2, m + 160, m + 193, m + 168, m + 168 + 23),
            ("按钮2 40 wide", "h", m + 168 + 1, 1, 50, 6, 6 + 39),
            ("超级列表框1 390 wide", "h", m + 194 + 100, 1, 405, 6, 6 + 389),
            ("超级列表框1 216 high", "v", 6 + 200, m + 193, m + 415, m + 194, m + 194 + 215),
            ("超级4 16 by 16", "v", 628 + 1, 30, 60, 40, 40 + 15),
        ]
        for what, axis, fixed, start, end, first, last in cases:
            with self.subTest(what):
                self.assertEqual(extent(img, fixed, start, end, axis == "v"), (first, last))

    def test_clicks_keys_and_the_transparent_label(self):
        s = self.session
        d = Driver(self)
        # A push button takes the focus, so the edit box has none.
        s.click(6 + 20, MUSIC_TOP + 168 + 12)
        d.wait_line(r"^clicked 按钮2$")
        s.click(62 + 16, TOOLBAR_TOP + 4 + 8)
        d.wait_line(r"^clicked 超级按钮1$")

        # The label lies over the box: its press goes no further, so the box gets no focus.
        d.send("label 1")
        d.wait_line(r"^label shown$")
        s.click(286 + 100, TOOLBAR_TOP + 4 + 10)
        d.wait_line(r"^press 透明标签1$")
        s.type("q")
        d.send("text")
        self.assertEqual(d.wait_line(r"^text \[(.*)\]$").group(1), "")

        d.send("label 0")
        d.wait_line(r"^label hidden$")
        s.click(286 + 100, TOOLBAR_TOP + 4 + 10)
        s.type("axb")
        s.key("Return")
        s.key("KP_Enter")
        d.wait_line(r"^key 搜索框 13 0$")
        d.wait_line(r"^key 搜索框 13 0$")
        d.send("text")
        # "x" and Enter were swallowed by the handler.
        self.assertEqual(d.wait_line(r"^text \[(.*)\]$").group(1), "ab")
        self.assertFalse(any(line.startswith("press") for line in d.lines()[-8:]))

        # The panel's own motion is where no child lies: over a button it says nothing.
        # (GDK drops the first motion into a window the pointer has just entered, so each
        # place is reached in two steps.)
        s.move(150, TOOLBAR_TOP + 1)
        s.move(151, TOOLBAR_TOP + 1)
        d.wait_line(r"^moved 图片框1 151 1 0$")
        s.move(26 + 17, TOOLBAR_TOP + 4 + 8)
        s.move(26 + 18, TOOLBAR_TOP + 4 + 8)
        time.sleep(0.3)
        s.move(60, TOOLBAR_TOP + 4 + 8)
        s.move(61, TOOLBAR_TOP + 4 + 8)
        d.wait_line(r"^moved 图片框1 61 12 0$")
        self.assertFalse([line for line in d.lines() if line.startswith(("moved 图片框1 43 ", "moved 图片框1 44 "))])

        # The menu button's right press reports the place in the button's own coordinates.
        s.click(2 + 10, 0 + 12, button=3)
        m = d.wait_line(r"^right 图形按钮1 (-?\d+) (-?\d+) (\d+)$")
        self.assertEqual((int(m.group(1)), int(m.group(2))), (10, 12))

    def test_menu_pops_up_at_the_pointer_without_an_event_and_keeps_its_marks(self):
        s = self.session
        d = Driver(self)
        pointer = (500, 300)

        known = s.find_windows(pid=d.proc.pid)

        def popup():
            s.move(*pointer)
            time.sleep(0.2)
            d.send("popup")   # run from an idle callback: GTK has no current event
            wid = s.wait_for_new_window(d.proc.pid, known=known, min_size=60)
            self.assertTrue(s.override_redirect(wid))
            g = s.geometry(wid)
            # GTK puts the menu's corner one pixel beside the pointer.
            self.assertLessEqual(abs(g[0] - pointer[0]), 2, g)
            self.assertLessEqual(abs(g[1] - pointer[1]), 2, g)
            return g

        g = popup()
        s.save(s.screenshot(), "menu")
        self.assertTrue(g[2] >= 60 and g[3] >= 100, g)
        s.key("Escape")
        s.wait_until(lambda: not set(s.find_windows(pid=d.proc.pid)) - set(known), timeout=10,
                     what="the menu closed")

        # "窗口总在前" sets its own mark from its handler; "工具栏" keeps the mark it has: GTK's
        # own toggling on activation never shows through.
        for caption, marks in (("窗口总在前", ["0", "1", "0"]), ("工具栏", ["1", "1"])):
            for n, mark in enumerate(marks):
                with self.subTest(caption=caption, choice=n):
                    popup()
                    s.key(*self.keys_to(caption))
                    self.assertEqual(d.wait_line(rf"^menu {caption} (\d)$").group(1), mark)

    @staticmethod
    def keys_to(caption):
        # Item order of the check's menu: 打开 网页另存 - 音乐 工具 - 工具栏 菜单可透明 窗口总在前 - 退出
        downs = {"工具栏": 5, "窗口总在前": 7}[caption]
        return ["Down"] * downs + ["Return"]

    def test_timer_below_the_shortest_period_ticks_every_16_ms(self):
        d = Driver(self)
        d.send("timer 1")
        ticks = int(d.wait_line(r"^ticks (\d+)$").group(1))
        print(f"[figure] interval 1 ms: {ticks} ticks in 1 s (16 ms period: 62)")
        # More than the 16 ms period allows would mean the floor is gone (1 ms gives ~1000).
        self.assertGreater(ticks, 0)
        self.assertLessEqual(ticks, 70)

    def test_report_list_rows_selection_and_activation(self):
        s = self.session
        d = Driver(self)
        d.send("rows 200000")
        m = d.wait_line(r"^rows (\d+) (\d+)$", timeout=120)
        print(f"[figure] 200000 rows inserted one by one in {m.group(2)} ms")
        self.assertEqual(int(m.group(1)), 200000)
        d.send("select 5")
        self.assertEqual(d.wait_line(r"^selection (-?\d+)$").group(1), "5")
        title = "http://127.0.0.1/song5.mp3"
        # Rows inserted above the selection push it down; it stays on its row.
        d.send("insert 0 first")
        m = d.wait_line(r"^selection (-?\d+) (.*)$")
        self.assertEqual((m.group(1), m.group(2)), ("6", title))
        d.send("insert 7 below")
        m = d.wait_line(r"^selection (-?\d+) (.*)$")
        self.assertEqual((m.group(1), m.group(2)), ("6", title))

        # A double click on a row activates it; a right press reports list coordinates.
        d.send("select 0")
        d.wait_line(r"^selection 0$")
        row_y = MUSIC_TOP + 194 + 60
        s.double_click(6 + 100, row_y)
        activated = int(d.wait_line(r"^activated 超级列表框1 (-?\d+)$").group(1))
        self.assertGreater(activated, 0)
        s.click(6 + 50, row_y, button=3)
        m = d.wait_line(r"^right 超级列表框1 (-?\d+) (-?\d+)$")
        self.assertEqual((int(m.group(1)), int(m.group(2))), (50, 60))

        # The same with the view holding the store (single inserts, no burst).
        # Rows now: first, song0, song1, song2 …
        d.send("select 3")
        self.assertEqual(d.wait_line(r"^selection (-?\d+)$").group(1), "3")
        time.sleep(0.3)
        d.send("insert 1 one")
        m = d.wait_line(r"^selection (-?\d+) (.*)$")
        self.assertEqual((m.group(1), m.group(2)), ("4", "http://127.0.0.1/song2.mp3"))

        # A block of rows goes in whole at its place, in order, the selection staying on its
        # row: a long block with the view let go of, a short one told row by row, one below.
        # Rows now: first, one, song0, song1, song2 (selected), song3 …
        song = "http://127.0.0.1/song%d.mp3"
        for pos, n, before, after, selected in (
                (2, 1000, "one", song % 0, 1004),
                (0, 3, "", "first", 1007),
                (2000, 500, song % 993, song % 994, 1007)):
            with self.subTest(pos=pos, rows=n):
                d.send(f"block {pos} {n}")
                m = d.wait_line(r"^block (.*) selection (-?\d+) (.*)$")
                self.assertEqual(m.group(1).split(" "), [before, "block0", f"block{n - 1}", after])
                self.assertEqual((int(m.group(2)), m.group(3)), (selected, song % 2))
                time.sleep(0.3)

        # Rows deleted from a block leave the others' titles whole, the last of them too.
        # Rows now: block0-2, first, one, block0 … block999 (5 … 1004), song0, song1, song2 …
        for row, n, shown, selected in ((6, 999, ["block0", song % 0, song % 1], 8),
                                        (5, 1, ["one", song % 0, song % 1], 7)):
            with self.subTest(deleted=(row, n)):
                d.send(f"delete {row} {n}")
                m = d.wait_line(r"^delete (.*) selection (-?\d+) (.*)$")
                self.assertEqual(m.group(1).split(" "), shown)
                self.assertEqual((int(m.group(2)), m.group(3)), (selected, song % 2))

    def test_choices_raise_events_only_when_the_user_makes_them(self):
        s = self.session
        d = Driver(self)
        # The driver filled and set both boxes before showing: no event came of it.
        self.assertFalse([line for line in d.lines() if line.startswith(("selection", "drive"))])
        s.click(702 + 40, TOOLBAR_TOP + 4 + 10)
        time.sleep(0.5)
        s.key("Down", "Return")
        self.assertEqual(d.wait_line(r"^selection 搜索分类组合框 (-?\d+)$").group(1), "1")
        s.click(920 + 50, TOOLBAR_TOP + 4 + 10)
        time.sleep(0.5)
        s.key("Down", "Return")
        self.assertEqual(d.wait_line(r"^drive (\S*)$").group(1), "D")

    def test_a_window_closed_from_its_own_button(self):
        s = self.session
        d = Driver(self)
        for round_ in range(2):
            with self.subTest(round=round_):
                known = s.find_windows(pid=d.proc.pid)
                d.send("dialog")
                d.wait_line(r"^created 添加 URL$")
                wid = s.wait_for_new_window(d.proc.pid, known=known, min_size=60)
                self.assertEqual(s.window_name(wid), "添加 URL")
                x, y, _, _ = s.geometry(wid)
                s.click(x + 208 + 27, y + 32 + 10)
                d.wait_line(r"^clicked 确定$")
                d.wait_line(r"^dialog closed$")
                s.wait_until(lambda: wid not in s.find_windows(pid=d.proc.pid),
                             timeout=10, what="the dialog gone")
        self.assertTrue(d.proc.running())
        d.send("quit")
        self.assertEqual(d.proc.wait(timeout=20), 0)
        err = d.proc.stderr()
        self.assertNotIn("CRITICAL", err)
        self.assertNotIn("WARNING", err)


if __name__ == "__main__":
    harness.main()
