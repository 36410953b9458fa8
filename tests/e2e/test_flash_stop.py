#!/usr/bin/python3
# The program's 停止 during an http movie that never ends: the download is let go at once and
# the player page starts no other try, which would fetch the movie anew; 刷新 afterwards plays
# the movie again.
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness

BOX = (450, 16)  # the address box: the pointer there keeps the toolbar shown
STOP = (148, 14)  # 停止
REFRESH = (186, 12)  # 刷新


class StopDuringAMovie(harness.E2ETestCase):
    wm = True

    def test_stop_lets_the_download_go_and_starts_no_other(self):
        s = self.session
        endless = harness.EndlessMovieServer()
        self.addCleanup(endless.stop)
        s.move(500, 400)
        app = s.start_zelmora(one_txt=endless.url("/endless.swf"), debug=True)
        app.wait_for_window()
        harness.wait_until(lambda: endless.sent > (32 << 20), timeout=120, what="32 MB sent")
        s.move(*BOX)
        time.sleep(0.6)  # the toolbar shows on the next tick
        # A start that failed before (the engine's faults come and go) may have fetched it
        # already; what counts is what comes after the stop.
        fetched = endless.gets
        s.click(*STOP)
        harness.wait_until(lambda: endless.open == 0, timeout=10, interval=0.05,
                           what="the download let go")
        # A failed start would come again within a second or two: none may.
        time.sleep(4)
        s.save(s.screenshot(), "stopped")
        self.assertEqual(endless.gets, fetched, "the movie was fetched again after 停止")
        self.assertEqual(endless.open, 0)
        self.assertTrue(app.running())
        # The user's 刷新 is a new start: it may fetch the movie again.
        s.move(*BOX)
        time.sleep(0.6)
        s.click(*REFRESH)
        harness.wait_until(lambda: endless.gets > fetched, timeout=30, what="刷新 fetching anew")


if __name__ == "__main__":
    harness.main()
