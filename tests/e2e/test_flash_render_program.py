#!/usr/bin/python3
# The program itself over a movie: starting on a SWF that is slow to arrive shows a calm loading
# screen and never white; the toolbar showing and hiding over a playing movie (the view resized
# by 26 px each way) never shows a black or white frame.
# ctest-timeout: 400
import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flashdriver  # noqa: E402
import harness  # noqa: E402
import swfgen  # noqa: E402
from PIL import ImageGrab  # noqa: E402

W, H = harness.DEFAULT_SCREEN[:2]
FULL = (0, 0, W, H)
WHITE, BLACK = (255, 255, 255), (0, 0, 0)
# The menu button's corner lies over the view.
BELOW_MENU = 40


def grab(session):
    # Straight from the X server: several shots a frame, so no frame slips between two.
    return ImageGrab.grab(xdisplay=session.display.name).convert("RGB")


def black_or_white(img, box):
    return harness.fraction_near(img, BLACK, box, 12) + harness.fraction_near(img, WHITE, box, 12)


class FlashScreens(harness.E2ETestCase):
    def test_starting_on_a_slow_swf_shows_the_loading_screen_never_white(self):
        s = self.session
        movie = swfgen.Movie(fps=24.0, background=0x208040)
        path = "/slow/" + urllib.parse.quote("第一课.swf")
        s.server.route(path, harness.Response(200, "application/x-shockwave-flash", movie.build(),
                                              delay=4.0))
        s.move(500, 400)
        app = s.start_zelmora(one_txt=s.server.url(path))
        app.wait_for_window()
        shots = []
        deadline = time.monotonic() + 90
        while not shots or flashdriver.frame_shown(shots[-1], movie, FULL) is None:
            self.assertLess(time.monotonic(), deadline, "the movie never showed")
            shots.append(grab(s))
        self.assertGreater(len(shots), 5)
        below = (0, BELOW_MENU, W, H)
        white = [i for i, img in enumerate(shots) if harness.fraction_near(img, WHITE, below, 24) > 0.01]
        if white:
            s.save(shots[white[0]], f"white-{white[0]}")
        self.assertEqual(white, [], f"white screenshots among {len(shots)}")
        # Most of the wait is the loading screen: black, the text in the middle.
        waiting = shots[len(shots) // 2]
        s.save(waiting, "loading")
        self.assertGreater(harness.fraction_near(waiting, BLACK, below, 8), 0.9)
        self.assertGreater(1 - harness.fraction_near(waiting, BLACK, (0, H // 2 - 40, W, H // 2 + 40), 8),
                           0.005, "no loading text in the middle of the screen")

    def test_the_toolbar_over_a_playing_movie_shows_no_black_or_white_frame(self):
        s = self.session
        movie = swfgen.Movie(fps=24.0)
        s.move(500, 400)
        app = s.start_zelmora(one_txt="\\动画.swf", files={"动画.swf": movie.build()})
        app.wait_for_window()
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2), timeout=90)
        # The stage with the toolbar hidden, below the rows the toolbar covers when shown.
        left, top, right, bottom = flashdriver.stage_box(movie, W, H)
        stage = (int(left), max(int(top), 30), int(right), int(bottom))
        before = max(black_or_white(grab(s), stage) for _ in range(5))
        worst = (0.0, None)
        for where, y in (("show", 10), ("hide", 400)):
            s.move(500, y)
            t0 = time.monotonic()
            # The toolbar shows at once and hides some 4.8 s after the pointer left the band.
            while time.monotonic() - t0 < (2.0 if where == "show" else 7.0):
                img = grab(s)
                share = black_or_white(img, stage)
                if share > worst[0]:
                    worst = (share, img)
        harness.log(f"black or white share of the stage: {before:.3f} before, "
                    f"{worst[0]:.3f} at worst while the toolbar came and went")
        if worst[1] is not None:
            s.save(worst[1], "worst-frame")
        self.assertLess(worst[0] - before, 0.05)
        self.assertTrue(app.running())


if __name__ == "__main__":
    harness.main()
