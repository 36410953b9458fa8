#!/usr/bin/python3
# The program itself, started from a copy of its portable folder: a tutorial's 1.txt naming a
# SWF plays it over the whole screen; http SWFs and pages with embedded SWFs play; a remote page
# reads nothing local through the Flash schemes.
# ctest-timeout: 600
import os
import re
import sys
import textwrap
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flashdriver  # noqa: E402
import flashprobe  # noqa: E402
import harness  # noqa: E402
import swfgen  # noqa: E402

W, H = harness.DEFAULT_SCREEN[:2]
FULL = (0, 0, W, H)
BLACK = (0, 0, 0)
# The menu button sits in the top-left corner over the view.
MENU_CORNER = (0, 0, 40, 40)


def outside_menu(box):
    left, top, right, bottom = box
    if right <= MENU_CORNER[2] or bottom <= MENU_CORNER[3]:
        return box
    return (max(left, MENU_CORNER[2]), top, right, bottom) if top < MENU_CORNER[3] else box


class FlashInTheProgram(harness.E2ETestCase):
    def assert_fills_screen(self, img, movie):
        left, top, right, bottom = flashdriver.stage_box(movie, W, H)
        bg = flashdriver.colour_of(movie.background)
        stage = outside_menu((int(left) + 2, int(top) + 2, int(right) - 2, int(bottom) - 2))
        rect_share = movie.rect_w * movie.rect_h / (movie.width * movie.height)
        self.assertGreater(harness.fraction_near(img, bg, stage, 24), 1 - rect_share - 0.05)
        # Letterboxed on black: the stage is wider than the screen here, so bars above and below.
        self.assertGreater(top, 3, "the fixture is meant to leave bars on this screen")
        for bar in [(MENU_CORNER[2], 0, W, int(top) - 1), (0, int(bottom) + 1, W, H)]:
            with self.subTest(bar=bar):
                self.assertTrue(harness.is_uniform(img, BLACK, bar, 8), f"letterbox {bar} not black")

    def test_one_txt_naming_a_chinese_swf_plays_it_over_the_whole_screen(self):
        s = self.session
        movie = swfgen.Movie(fps=1.0)
        app = s.start_zelmora(one_txt="\\动画.swf", files={"动画.swf": movie.build()})
        app.wait_for_window()
        t0 = time.monotonic()
        shots = flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2), timeout=90)
        harness.log(f"both frames seen {time.monotonic() - t0:.1f} s after the window")
        s.save(shots[1], "swf-full-screen-frame1")
        s.save(shots[2], "swf-full-screen-frame2")
        for frame in (1, 2):
            with self.subTest(frame=frame):
                self.assert_fills_screen(shots[frame], movie)
        self.assertTrue(app.running())

    def test_http_swf_from_one_txt_plays_the_same(self):
        s = self.session
        movie = swfgen.Movie(fps=1.0)
        s.server.route("/t/%E5%8A%A8%E7%94%BB.swf", harness.Response(
            200, "application/x-shockwave-flash", movie.build()))
        app = s.start_zelmora(one_txt=s.server.url("/t/%E5%8A%A8%E7%94%BB.swf"))
        app.wait_for_window()
        shots = flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2), timeout=90)
        s.save(shots[1], "http-swf-frame1")
        for frame in (1, 2):
            with self.subTest(frame=frame):
                self.assert_fills_screen(shots[frame], movie)

    def test_a_start_fetches_ruffles_module_once_compressed_and_ruffle_runs_that_one(self):
        # The player page compiles Ruffle's WebAssembly module from its gzip copy while the page
        # loads; Ruffle's own request for the module must not go out as a second download, and
        # the movie still draws as it should.
        s = self.session
        movie = swfgen.Movie(fps=1.0)
        s.server.route("/t/a.swf", harness.Response(200, "application/x-shockwave-flash",
                                                    movie.build()))
        served = re.compile(r"flash: serving Ruffle's (\S+)")
        cases = (("local SWF in 1.txt", dict(one_txt="\\a.swf", files={"a.swf": movie.build()})),
                 ("http SWF in 1.txt", dict(one_txt=s.server.url("/t/a.swf"))))
        for name, start in cases:
            with self.subTest(start=name):
                app = s.start_zelmora(debug=True, **start)
                app.wait_for_window()
                shots = flashdriver.wait_for_frames(s, movie, FULL, frames=(1,), timeout=90)
                self.assert_fills_screen(shots[1], movie)
                log = app.stdout()
                modules = [f for f in served.findall(log) if ".wasm" in f]
                self.assertEqual(len(modules), 1, f"Ruffle's module fetched as {modules}")
                self.assertTrue(modules[0].endswith(".wasm.gz"), modules)
                self.assertEqual(log.count("Ruffle runs the module compiled while its page loaded"),
                                 1, "Ruffle did not take the module compiled ahead")
                app.stop()

    def test_a_first_movie_has_gstreamers_registry_built_ahead_and_nothing_else_does(self):
        # A new user's web process would build GStreamer's registry the moment Ruffle makes its
        # sound output, in the middle of the movie's start: the program has it built as soon as
        # it shows a movie. A page without one leaves it alone, and so does a start that finds
        # one.
        s = self.session
        movie = swfgen.Movie(fps=1.0)
        s.server.route("/plain", harness.solid_page("#00ff00"))
        mark = "GStreamer's registry"

        app = s.start_zelmora(one_txt=s.server.url("/plain"), debug=True)
        app.wait_for_window()
        s.wait_for_colour((0, 255, 0), fraction=0.9)
        self.assertNotIn(mark, app.stdout(), "a page start built the registry")
        app.stop()

        # A page that embeds a movie has it built once Ruffle is asked for.
        box = (100, 100, movie.width, movie.height)
        page = (f'<!doctype html><meta charset="utf-8"><body style="margin:0;background:#fff">'
                f'<embed src="a.swf" width="{box[2]}" height="{box[3]}" '
                f'style="position:absolute;left:{box[0]}px;top:{box[1]}px">')
        app = s.start_zelmora(one_txt="\\a.html", files={"a.html": page, "a.swf": movie.build()},
                              debug=True)
        app.wait_for_window()
        flashdriver.wait_for_frames(s, movie, box, frames=(1,), timeout=90)
        self.assertIn(f"{mark} {os.path.join(app.home, '.cache', 'gstreamer-1.0')}", app.stdout())
        app.stop()

        app = s.start_zelmora(one_txt="\\a.swf", files={"a.swf": movie.build()}, debug=True)
        app.wait_for_window()
        self.assert_fills_screen(
            flashdriver.wait_for_frames(s, movie, FULL, frames=(1,), timeout=90)[1], movie)
        cache = os.path.join(app.home, ".cache", "gstreamer-1.0")
        registries = [n for n in os.listdir(cache) if n.endswith(".bin")]
        self.assertEqual(len(registries), 1, registries)
        self.assertIn(f"{mark} {os.path.join(cache, registries[0])} is missing: built ahead",
                      app.stdout())
        app.stop()

        # Named through GStreamer's own variable, an existing registry is taken as it is.
        app = s.start_zelmora(one_txt="\\a.swf", files={"a.swf": movie.build()}, debug=True,
                              env={"GST_REGISTRY_1_0": os.path.join(cache, registries[0])})
        app.wait_for_window()
        self.assert_fills_screen(
            flashdriver.wait_for_frames(s, movie, FULL, frames=(1,), timeout=90)[1], movie)
        self.assertNotIn(mark, app.stdout())
        self.assertFalse(os.path.exists(os.path.join(app.home, ".cache", "gstreamer-1.0")))

    def test_page_with_an_embedded_swf_shows_it_inside_the_page(self):
        s = self.session
        movie = swfgen.Movie(fps=1.0)
        ew, eh = movie.width, movie.height
        box = (200, 150, ew, eh)
        html = textwrap.dedent(f"""\
            <!doctype html><html><head><meta charset="utf-8"><title>教程</title><style>
            html,body{{margin:0;background:#ffffff;font:24px 'Noto Sans CJK SC',sans-serif}}
            h1{{position:absolute;left:200px;top:60px;margin:0;font-size:32px;color:#203040}}
            #m{{position:absolute;left:{box[0]}px;top:{box[1]}px}}
            </style></head><body><h1>第一课：动画</h1>
            <div id="m"><embed src="动画.swf" width="{ew}" height="{eh}"></div></body></html>""")
        app = s.start_zelmora(one_txt="\\第一课.html",
                              files={"第一课.html": html, "动画.swf": movie.build()})
        app.wait_for_window()
        shots = flashdriver.wait_for_frames(s, movie, box, frames=(1, 2), timeout=90)
        s.save(shots[1], "page-with-embedded-swf")
        img = shots[1]
        bg = flashdriver.colour_of(movie.background)
        inner = (box[0] + 4, box[1] + 4, box[0] + ew - 4, box[1] + eh - 4)
        self.assertGreater(harness.fraction_near(img, bg, inner, 24), 0.9)
        # Around it, the page itself.
        self.assertTrue(harness.is_uniform(img, (255, 255, 255), (0, H - 150, W, H)))
        self.assertTrue(harness.is_uniform(img, (255, 255, 255), (box[0] + ew + 10, 0, W, H)))

    def test_a_remote_page_gets_nothing_local_through_the_flash_schemes(self):
        s = self.session
        movie = swfgen.Movie()
        other = swfgen.Movie(background=0xC000C0, colour=0x00FF80)
        files = {"动画.swf": movie.build()}
        for folder, tag in (("", "opened"), ("别处/", "other")):
            files[folder + "secret.txt"] = f"{flashprobe.SECRET}-{tag}-text\n"
            files[folder + "leak.js"] = f"window.__leak = '{flashprobe.SECRET}-{tag}-js';\n"
            files[folder + "sub/deep.txt"] = f"{flashprobe.SECRET}-{tag}-deep\n"
        files["别处/动画.swf"] = other.build()
        evil = s.server.url("/evil.html")
        # The tutorial the user opens hands over to a web page, the way tutorials link out.
        files["start.html"] = (f"<!doctype html><meta charset='utf-8'><script>"
                               f"setTimeout(() => location.href = '{evil}', 500);</script>")
        app = s.start_zelmora(one_txt="\\start.html", files=files)
        folder = os.path.realpath(app.dir)
        cases = flashprobe.local_cases(folder, os.path.join(folder, "别处"),
                                       os.path.join(folder, "动画.swf"))
        embeds = (f'<embed src="{flashprobe.local_file(os.path.join(folder, "别处", "动画.swf"))}" '
                  'width="550" height="400">'
                  f'<embed src="{flashprobe.local_file(os.path.join(folder, "动画.swf"))}" '
                  'width="550" height="400">')
        s.server.route("/evil.html", harness.Response(200, "text/html", flashprobe.page(
            s.server.url("").rstrip("/"), cases + [flashprobe.CONTROL], embeds).encode()))
        since = time.monotonic()
        app.wait_for_window()
        got = flashprobe.wait_results(s.server, since, timeout=120)
        harness.log("probe results:\n" + "\n".join(f"  {k}: {v[:120]!r}" for k, v in got.items()))
        for name, _, _ in cases:
            with self.subTest(case=name):
                self.assertIn(name, got)
                self.assertTrue(got[name].startswith("blocked"), f"{name}: {got[name]!r}")
                self.assertNotIn(flashprobe.SECRET, got[name])
        self.assertTrue(got[flashprobe.CONTROL[0]].startswith("read 200"))
        time.sleep(3)
        img = s.screenshot(save="remote-probe-page")
        for m in (movie, other):
            self.assertLess(harness.fraction_near(img, flashdriver.colour_of(m.background), None, 24), 0.2)
        self.assertTrue(app.running())


if __name__ == "__main__":
    harness.main()
