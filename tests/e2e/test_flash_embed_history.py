#!/usr/bin/python3
# A lesson page with an embedded movie, as a learner goes through it: to another page and Back,
# and F5, twenty times over. Each time the movie plays again in its place: no "restored from a
# previous session" notice over it, no panic screen, no empty box left standing. Escape closes
# Ruffle's own right-click menu.
# ctest-timeout: 400
import os
import sys
import textwrap
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flashdriver  # noqa: E402
import harness  # noqa: E402
import swfgen  # noqa: E402
import viewer  # noqa: E402

OTHER = (60, 150, 90)
LINK = (760, 300, 960, 400)  # left, top, right, bottom of the link to the other page
CYCLES = 20


def lesson(movie, box):
    x, y = box[:2]
    return textwrap.dedent(f"""\
        <!doctype html><html><head><meta charset="utf-8"><title>第一课</title><style>
        html,body{{margin:0;background:#ffffff}}
        #m{{position:absolute;left:{x}px;top:{y}px}}
        #next{{position:absolute;left:{LINK[0]}px;top:{LINK[1]}px;width:{LINK[2] - LINK[0]}px;
               height:{LINK[3] - LINK[1]}px;background:#c0c0c0}}
        </style></head><body>
        <div id="m"><embed src="动画.swf" width="{movie.width}" height="{movie.height}"></div>
        <a id="next" href="下一页.html"></a></body></html>""")


class EmbeddedMovieHistory(harness.E2ETestCase):
    def start(self):
        s = self.session
        self.movie = swfgen.Movie(fps=4.0, first=(40, 60), second=(300, 200))
        self.box = (100, 120, self.movie.width, self.movie.height)
        r, g, b = OTHER
        s.move(600, 700)
        app = s.start_zelmora(one_txt="\\第一课.html", debug=True, files={
            "第一课.html": lesson(self.movie, self.box),
            "下一页.html": f"<!doctype html><body style='margin:0;background:rgb({r},{g},{b})'>",
            "动画.swf": self.movie.build()})
        app.wait_for_window()
        self.playing("at start")
        return app

    def playing(self, what):
        """Both frames of the movie seen in turn in its box: it plays, and nothing covers it."""
        s = self.session
        try:
            return flashdriver.wait_for_frames(s, self.movie, self.box, frames=(1, 2), timeout=30)
        except TimeoutError:
            s.screenshot(save="not-playing")
            self.fail(f"the embedded movie is not playing {what}")

    def test_back_and_reload_bring_the_movie_back_playing(self):
        s = self.session
        app = self.start()
        for n in range(CYCLES):
            s.click((LINK[0] + LINK[2]) // 2, (LINK[1] + LINK[3]) // 2)
            s.wait_for_colour(OTHER, fraction=0.9, timeout=20)
            s.move(600, 700)
            s.key("alt+Left")
            shots = self.playing(f"after Back, cycle {n}")
            if n == 0:
                s.save(shots[2], "after-back")
            s.click(600, 700)  # into the page, away from the movie: the page has the keys
            s.key("F5")
            shots = self.playing(f"after F5, cycle {n}")
            if n == 0:
                s.save(shots[2], "after-reload")
        self.assertTrue(app.running())

    def test_escape_closes_ruffles_own_menu(self):
        s = self.session
        self.start()
        x, y, w, h = self.box
        # Inside the movie whether or not the toolbar has pushed the view 26 rows down.
        movie_box = (x, y + 30, x + w, y + h)
        inside = (x + w // 2, y + h - 30)
        s.move(*inside)
        s.right_click(*inside)
        img = s.wait_until(lambda: (lambda i: i if self.menu_drawn(i, movie_box) else None)(s.screenshot()),
                           timeout=15, what="Ruffle's right-click menu")
        s.save(img, "ruffle-menu")
        s.key("Escape")
        img = s.wait_until(lambda: (lambda i: i if not self.menu_drawn(i, movie_box) else None)(s.screenshot()),
                           timeout=10, what="Ruffle's menu closed by Escape")
        s.save(img, "ruffle-menu-closed")
        # Escape reached nothing else: the program's menu did not open, the movie plays on.
        self.assertFalse(viewer.popups(s))
        self.playing("after Escape")
        # Ruffle's menu open again, then the program's from the menu button: Ruffle's closes.
        s.move(*inside)
        s.right_click(*inside)
        s.wait_until(lambda: self.menu_drawn(s.screenshot(), movie_box), timeout=15,
                     what="Ruffle's right-click menu again")
        s.move(13, 12)
        s.click(13, 12)
        s.wait_until(lambda: viewer.popups(s), timeout=15, what="the program's menu")
        img = s.wait_until(lambda: (lambda i: i if not self.menu_drawn(i, movie_box) else None)(s.screenshot()),
                           timeout=10, what="Ruffle's menu closed by the program's")
        s.save(img, "program-menu-alone")
        s.key("Escape")
        s.wait_until(lambda: not viewer.popups(s), timeout=10, what="the program's menu closed")

    def test_a_movie_that_breaks_every_time_reloads_its_page_twice_then_stays(self):
        s = self.session
        # Every start of the movie ends in Ruffle's panic screen: the page's own script puts it
        # into each player Ruffle makes, as an engine that always broke would.
        self.movie = swfgen.Movie(fps=4.0)
        breaker = ("<script>new MutationObserver(() => {"
                   "for (const p of document.querySelectorAll('ruffle-embed')) {"
                   "if (p.dataset.broken || !p.shadowRoot) continue; p.dataset.broken = 1;"
                   "setTimeout(() => { const d = document.createElement('div'); d.id = 'panic';"
                   "p.shadowRoot.append(d); }, 500); }"
                   "}).observe(document, {childList: true, subtree: true});</script>")
        s.server.route("/m.swf", harness.Response(200, "application/x-shockwave-flash",
                                                  self.movie.build()))
        s.server.route("/lesson.html", harness.Response(200, "text/html", (
            f"<!doctype html><head>{breaker}</head><body style='margin:0;background:#fff'>"
            f"<embed src='/m.swf' width='{self.movie.width}' height='{self.movie.height}'>"
            "</body>").encode()))
        app = s.start_zelmora(one_txt=s.server.url("/lesson.html"))
        app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == "/lesson.html", timeout=60)
        time.sleep(15)
        loads = len(s.server.recorded(lambda r: r.route == "/lesson.html"))
        s.screenshot(save="broken-for-good")
        self.assertEqual(loads, 3, "the page, then loaded again twice, no more")
        self.assertTrue(app.running())

    @staticmethod
    def menu_drawn(img, box):
        """Ruffle's menu: its near-white panel over the movie, which has no white of its own."""
        return harness.fraction_near(img, (250, 250, 250), box, tol=10) > 0.05

if __name__ == "__main__":
    harness.main()
