#!/usr/bin/python3
# ctest-timeout: 300
# The music panel in the real program with real GStreamer: a playlist opened through
# "打开列表", a row started by double click, the row above following when it ends (a row that
# cannot be played passed over, the first row wrapping to the last), and music going on while
# the panel is hidden. Playback is watched through the player's debug lines.
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness
import viewer

SCREEN = (1024, 768)
# The panel sits 20 px from the bottom-right corner; the rest is its design layout.
PANEL = (SCREEN[0] - 406 - 20, SCREEN[1] - 416 - 20)
HIDE = (PANEL[0] + 270 + 23, PANEL[1] + 168 + 12)
LIST_TOP = PANEL[1] + 194
LIST_BOX = (PANEL[0] + 6, LIST_TOP, PANEL[0] + 396, PANEL[1] + 410)
# The player's own play/pause and stop buttons, below its seek bar.
PLAYER_PLAY = (PANEL[0] + 6 + 12, PANEL[1] + 6 + 130)
PLAYER_STOP = (PANEL[0] + 6 + 37, PANEL[1] + 6 + 130)


statuses = viewer.player_statuses


def started(app):
    """The URLs the player reached "正在播放" with, in order (one entry per start)."""
    return [url for st, url in statuses(app) if st == "正在播放"]


class MusicPanel(harness.E2ETestCase):
    wm = True

    def setUp(self):
        super().setUp()
        self.media = os.path.join(self.session.tmp, "媒体")
        os.makedirs(self.media, exist_ok=True)

    def song(self, name, seconds, freq):
        path = os.path.join(self.media, name)
        viewer.make_wav(path, seconds, freq)
        return path

    def open_panel_with(self, rows):
        return viewer.open_music_list(self.session, self.media, rows)

    def row_centre(self, i):
        # Header about 20 px, rows 20 px each.
        return (LIST_BOX[0] + 120, LIST_TOP + 20 + 10 + 20 * i)

    def test_a_double_clicked_row_plays_and_the_rows_above_follow(self):
        s = self.session
        r0 = self.song("r0.wav", 1.0, 440)
        r1 = self.song("r1 歌.wav", 1.2, 550)
        missing = os.path.join(self.media, "missing.wav")
        rows = [r0, missing, r1]
        app = self.open_panel_with(rows)

        s.double_click(*self.row_centre(2))
        s.wait_until(lambda: started(app)[:1] == [r1], timeout=20, what="r1 started")
        time.sleep(0.3)
        s.save(s.screenshot(), "panel-playing")
        # r1 ends: the row above cannot be played and is passed over, then r0, then the wrap
        # from row 0 to the last row, r1 again.
        s.wait_until(lambda: len(started(app)) >= 3, timeout=30, what="three starts")
        self.assertEqual(started(app)[:3], [r1, r0, r1])
        seen = [url for _, url in statuses(app)]
        self.assertIn(missing, seen)
        self.assertNotIn(("正在播放", missing), statuses(app))
        # Each song ended (已停止) before the next one started.
        order = [(st, url) for st, url in statuses(app) if st in ("正在播放", "已停止")]
        self.assertEqual(order[:4], [("正在播放", r1), ("已停止", r1), ("已停止", missing),
                                     ("正在播放", r0)])
        self.assertTrue(app.running())

    def test_music_goes_on_while_the_panel_is_hidden(self):
        s = self.session
        a = self.song("a.wav", 1.5, 440)
        b = self.song("b.wav", 1.0, 660)
        app = self.open_panel_with([a, b])
        s.double_click(*self.row_centre(1))
        s.wait_until(lambda: started(app)[:1] == [b], timeout=20, what="b started")
        # Behind the panel lies the page for an empty 1.txt: its background, read beside the
        # panel, is what the panel's place shows once it is hidden.
        page = harness.pixel(s.screenshot(), PANEL[0] - 20, PANEL[1] + 300)
        s.click(*HIDE)
        s.wait_until(lambda: harness.is_uniform(s.screenshot(), page,
                                                (PANEL[0], PANEL[1], PANEL[0] + 406, PANEL[1] + 416),
                                                tol=8),
                     timeout=10, what="panel hidden")
        hidden_at = len(statuses(app))
        # b ends with the panel hidden, and a follows; then b again.
        s.wait_until(lambda: started(app)[:3] == [b, a, b], timeout=30, what="b, a, b while hidden")
        self.assertIn(("已停止", b), statuses(app)[hidden_at:])
        img = s.screenshot()
        self.assertTrue(harness.is_uniform(img, page,
                                           (PANEL[0], PANEL[1], PANEL[0] + 406, PANEL[1] + 416), tol=8))
        # Shown again, at the same place.
        viewer.show_music_panel(s, what="panel shown again")

    def test_the_players_own_stop_moves_on_and_its_pause_does_not(self):
        s = self.session
        a = self.song("a.wav", 4.0, 440)
        # Far longer than the test's waits add up to: a is started by the stop, not by b's end.
        b = self.song("b.wav", 90.0, 660)
        app = self.open_panel_with([a, b])
        s.double_click(*self.row_centre(1))
        s.wait_until(lambda: started(app)[:1] == [b], timeout=20, what="b started")
        s.click(*PLAYER_STOP)
        s.wait_until(lambda: started(app)[:2] == [b, a], timeout=10, what="a after the stop")
        self.assertIn(("已停止", b), statuses(app))
        s.click(PLAYER_PLAY[0] + 1, PLAYER_PLAY[1])  # pause
        s.wait_until(lambda: statuses(app)[-1] == ("已暂停", a), timeout=10, what="paused")
        time.sleep(1.5)
        self.assertEqual(statuses(app)[-1], ("已暂停", a))
        self.assertEqual(started(app), [b, a])
        s.save(s.screenshot(), "paused")


if __name__ == "__main__":
    harness.main()
