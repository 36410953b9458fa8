#!/usr/bin/python3
# The program folder as the build makes it: its 1.txt opens the welcome page, whose one link
# opens the sample HTML lesson; the lesson plays its movie from a subfolder and shows its sound's
# player, and a 1.txt naming the lesson with the line break an editor adds opens it too, as the
# welcome page says.
import importlib.util
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flashdriver  # noqa: E402
import harness  # noqa: E402

WELCOME_BG = (0xf4, 0xf7, 0xfb)


def sample_movie():
    path = os.path.join(harness.SOURCE_DIR, "tools", "make-sample-lesson.py")
    found = importlib.util.spec_from_file_location("make_sample_lesson", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module.movie()


def stage(img, movie):
    """(left, top, width, height) of the movie's stage: the rows and columns mostly of its
    background colour (the page's blue headings are thin text, never that wide)."""
    bg = flashdriver.colour_of(movie.background)
    px = img.load()
    w, h = img.size
    rows = [y for y in range(h)
            if sum(harness.near(px[x, y], bg, 24) for x in range(0, w, 4)) * 4 > movie.width // 2]
    if not rows:
        return None
    cols = [x for x in range(w)
            if sum(harness.near(px[x, y], bg, 24) for y in range(rows[0], rows[-1] + 1, 4)) * 4
            > movie.height // 2]
    if not cols:
        return None
    return (cols[0], rows[0], cols[-1] - cols[0] + 1, rows[-1] - rows[0] + 1)


class WelcomeLesson(harness.E2ETestCase):
    def lesson_plays(self, what):
        s = self.session
        movie = sample_movie()
        box = s.wait_until(lambda: (lambda b: b if b and abs(b[2] - movie.width) <= 2 else None)(
            stage(s.screenshot(), movie)), timeout=60, what=f"the lesson's movie ({what})")
        shots = flashdriver.wait_for_frames(s, movie, box, frames=(1, 2), timeout=30)
        s.save(shots[2], f"lesson-{what}")
        # The sound's player lies below the movie: drawn controls, not the bare page.
        x, y, w, h = box
        below = (x, y + h + 60, x + 300, y + h + 160)
        self.assertFalse(harness.is_uniform(shots[2], WELCOME_BG, below, 8), "no sound player")
        return box

    def test_the_welcome_page_leads_to_the_sample_lesson(self):
        s = self.session
        s.move(900, 700)
        app = s.start_zelmora()  # the folder's own 1.txt
        self.assertEqual(harness.read_bytes(os.path.join(app.dir, "1.txt")).strip(), b"\\welcome.html")
        app.wait_for_window()
        s.wait_for_colour(WELCOME_BG, fraction=0.6, tol=3, timeout=60)
        s.save(s.screenshot(), "welcome")
        # Its only link, reached from the keyboard as a reader would.
        s.click(900, 700)
        s.key("Tab")
        s.key("Return")
        self.lesson_plays("from the welcome page")

    def test_one_txt_naming_the_lesson_with_a_line_break_opens_it(self):
        s = self.session
        s.move(900, 700)
        app = s.start_zelmora(one_txt="\\示例教程\\第一课.html\r\n".encode("utf-8"))
        app.wait_for_window()
        self.lesson_plays("from 1.txt")


if __name__ == "__main__":
    harness.main()
