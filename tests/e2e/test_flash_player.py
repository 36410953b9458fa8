#!/usr/bin/python3
# SWF files and pages with embedded SWFs in a web view wired to the Flash piece (the driver
# window of tests/gtk/flash): full-view playback, input, errors, history.
# ctest-timeout: 600
import os
import pathlib
import re
import sys
import textwrap
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flashdriver  # noqa: E402
import harness  # noqa: E402
import swfgen  # noqa: E402

W, H = harness.DEFAULT_SCREEN[:2]
FULL = (0, 0, W, H)
BLACK = (0, 0, 0)


def file_uri(path):
    return pathlib.Path(path).as_uri()


def write(path, data):
    harness.write_text(path, data)
    return path


class FlashPlayback(harness.E2ETestCase):
    def assert_fills_view(self, img, movie):
        """The stage shows the movie's background, scaled to the view and centred; the bars
        beside it are black."""
        left, top, right, bottom = flashdriver.stage_box(movie, W, H)
        bg = flashdriver.colour_of(movie.background)
        stage = (int(left) + 2, int(top) + 2, int(right) - 2, int(bottom) - 2)
        # The rectangle covers a known share of the stage; the rest is background.
        rect_share = movie.rect_w * movie.rect_h / (movie.width * movie.height)
        self.assertGreater(harness.fraction_near(img, bg, stage, 24), 1 - rect_share - 0.03)
        bars = []
        if top >= 3:
            bars += [(0, 0, W, int(top) - 1), (0, int(bottom) + 1, W, H)]
        if left >= 3:
            bars += [(0, 0, int(left) - 1, H), (int(right) + 1, 0, W, H)]
        self.assertTrue(bars, "the fixture is meant to leave bars on this screen")
        for bar in bars:
            with self.subTest(bar=bar):
                self.assertTrue(harness.is_uniform(img, BLACK, bar, 8), f"letterbox {bar} not black")

    def test_local_and_http_swf_play_alone_filling_the_view(self):
        s = self.session
        movie = swfgen.Movie(fps=1.0)
        folder = os.path.join(s.tmp, "教程 一")
        swf = write(os.path.join(folder, "动画.swf"), movie.build())
        s.server.route("/flash/m.SWF", harness.Response(200, "application/x-shockwave-flash",
                                                         movie.build()))
        cases = [("local", file_uri(swf)), ("http", s.server.url("/flash/m.SWF"))]
        d = flashdriver.Driver(s)
        for name, uri in cases:
            with self.subTest(case=name):
                mark = d.mark()
                t0 = time.monotonic()
                d.navigate(uri)
                shots = flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
                harness.log(f"{name}: both frames seen after {time.monotonic() - t0:.1f} s")
                s.save(shots[1], f"{name}-frame1")
                self.assert_fills_view(shots[1], movie)
                self.assert_fills_view(shots[2], movie)
                # The address is the SWF's own, never the internal player page.
                d.wait_line("address ", after=mark)
                self.assertEqual(d.address(), uri)

    def test_embedded_swf_plays_inside_local_and_remote_pages(self):
        s = self.session
        movie = swfgen.Movie(fps=1.0)
        data = movie.build()
        # The embed box has the stage's own aspect ratio at 1.2x, placed at (40, 60).
        ew, eh = int(movie.width * 1.2), int(movie.height * 1.2)
        box = (40, 60, ew, eh)

        def page(tag):
            return textwrap.dedent(f"""\
                <!doctype html><html><head><meta charset="utf-8"><style>
                html,body{{margin:0;background:#ffffff}}
                #m{{position:absolute;left:{box[0]}px;top:{box[1]}px;width:{ew}px;height:{eh}px}}
                </style></head><body>{tag}</body></html>""")

        folder = os.path.join(s.tmp, "页面")
        write(os.path.join(folder, "动画.swf"), data)
        write(os.path.join(folder, "sub", "m.swf"), data)
        s.server.route("/m.swf", harness.Response(200, "application/x-shockwave-flash", data))
        embed = f'<embed id="m" src="{{}}" width="{ew}" height="{eh}">'
        obj = (f'<object id="m" type="application/x-shockwave-flash" data="{{}}" width="{ew}" '
               f'height="{eh}"><param name="movie" value="{{}}"></object>')
        cases = [
            ("local embed", write(os.path.join(folder, "e.html"), page(embed.format("动画.swf")))),
            ("local object in a subfolder",
             write(os.path.join(folder, "o.html"), page(obj.format("sub/m.swf", "sub/m.swf")))),
        ]
        s.server.route("/e.html", harness.Response(200, "text/html", page(embed.format("/m.swf")).encode()))
        s.server.route("/o.html", harness.Response(
            200, "text/html", page(obj.format("m.swf", "m.swf")).encode()))
        uris = [(n, file_uri(p)) for n, p in cases]
        uris += [("remote embed", s.server.url("/e.html")), ("remote object", s.server.url("/o.html"))]
        d = flashdriver.Driver(s)
        for name, uri in uris:
            with self.subTest(case=name):
                d.navigate(uri)
                shots = flashdriver.wait_for_frames(s, movie, box, frames=(1, 2))
                s.save(shots[1], name)
                img = shots[1]
                # The page around the movie is still the page.
                self.assertTrue(harness.is_uniform(img, (255, 255, 255), (0, 0, W, box[1] - 4)))
                self.assertTrue(harness.is_uniform(
                    img, (255, 255, 255), (box[0] + ew + 4, 0, W, H)))
                self.assertEqual(d.address(), uri)

    def test_keys_and_clicks_reach_the_movie(self):
        s = self.session
        movie = swfgen.Movie(interactive=True, fps=12)
        folder = os.path.join(s.tmp, "按键")
        swf = file_uri(write(os.path.join(folder, "k.swf"), movie.build()))
        d = flashdriver.Driver(s)
        inputs = [
            ("key", lambda: hold(s, swfgen.KEY_TO_ADVANCE)),
            ("click", lambda: s.click(*centre(flashdriver.rect_box(movie, 1, FULL)))),
        ]
        for name, act in inputs:
            with self.subTest(input=name):
                d.navigate(swf)
                flashdriver.wait_for_frames(s, movie, FULL, frames=(1,))
                # It waits on the first frame until it is told.
                time.sleep(1.0)
                self.assertEqual(flashdriver.frame_shown(s.screenshot(), movie, FULL), 1)
                act()
                flashdriver.wait_for_frames(s, movie, FULL, frames=(2,), timeout=20)

    def test_player_page_may_start_sound_and_ordinary_pages_may_not(self):
        s = self.session
        movie = swfgen.Movie()
        swf = file_uri(write(os.path.join(s.tmp, "s", "a.swf"), movie.build()))
        # Whether sound may start without a click: resume() settles only where it may. A script
        # the test runs counts as a click for a moment, so the probe waits that out first.
        probe = ("await new Promise((r) => setTimeout(r, 2500));"
                 "const c = new AudioContext(); const state = await Promise.race(["
                 "c.resume().then(() => c.state, () => 'refused'),"
                 "new Promise((r) => setTimeout(() => r(c.state), 3000))]);"
                 "c.close(); return state;")
        d = flashdriver.Driver(s)
        d.navigate(swf)
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1,))
        self.assertEqual(d.eval(probe), "running")
        d.navigate(s.server.url("/plain"))
        s.wait_for_colour("#3366cc", fraction=0.9)
        self.assertEqual(d.eval(probe), "suspended")

    def test_a_broken_engine_gets_one_more_start(self):
        # The engine's WebAssembly now and then breaks inside Ruffle: the player starts again,
        # then once more on each of Ruffle's next renderers (webgl, canvas); a fault on the last
        # shows the error page. Ruffle's plain build plays every time. On a busy machine the
        # engine breaks starts of its own too, so the chain is read from the player's notes,
        # whichever fault moved it on.
        s = self.session
        movie = swfgen.Movie(fps=1.0)
        swf = file_uri(write(os.path.join(s.tmp, "p", "动画.swf"), movie.build()))
        trap = ("window.dispatchEvent(new ErrorEvent('error', {error: "
                "new WebAssembly.RuntimeError('Out of bounds memory access')})); return 1;")
        # What a page sees of an error in a script from another origin: no error at all.
        hidden = "window.dispatchEvent(new ErrorEvent('error', {error: null})); return 1;"
        starts = "Number(new URLSearchParams(location.search).get('retried')) || 0"
        error = "document.getElementById('zelmora-flash-error')"
        d = flashdriver.Driver(s)
        d.navigate(swf)
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1,))
        for step in range(6):
            before = d.eval(starts)
            d.eval(trap)
            # The next start shows the movie, or the error page ends the chain.
            d.wait_eval(f"!!{error} || ({starts} > {before} && "
                        "!!document.querySelector('#player.shown'))",
                        what=f"the start after fault {step + 1}")
            if d.eval(f"!!{error}"):
                break
            shots = flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
            self.assert_fills_view(shots[2], movie)
            self.assertEqual(d.address(), swf)
        text = d.eval(f"{error}.innerText")
        self.assertEqual(d.address(), swf)
        moves = re.findall(r"flash: the start on the ([\w-]+) renderer failed \((.*)\); "
                           r"once more on ([\w-]+)", d.proc.stdout())
        self.assertEqual([(a, b) for a, _, b in moves],
                         [("wgpu-webgl", "wgpu-webgl"), ("wgpu-webgl", "webgl"),
                          ("webgl", "canvas")])
        self.assertIn("Out of bounds memory access", [why for _, why, _ in moves] + [text])
        # The error page says what failed on the last renderer.
        last = re.findall(r"flash: the error page: (.*)", d.proc.stdout())
        self.assertEqual(len(last), 1)
        self.assertIn(last[0], text)

        # Once the movie runs, an error the page may not read is no reason to start again.
        d.navigate(swf)
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1,))
        before = d.eval("location.search")
        d.eval(hidden)
        time.sleep(2)
        self.assertEqual(d.eval("location.search"), before)
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))

        logs = d.proc.stdout() + d.proc.stderr()
        self.assertIn("WebAssembly extensions: OFF", logs)
        self.assertNotIn("WebAssembly extensions: ON", logs)

    def test_back_forward_and_reload_across_a_swf(self):
        s = self.session
        movie = swfgen.Movie(fps=1.0)
        swf = file_uri(write(os.path.join(s.tmp, "h", "动画.swf"), movie.build()))
        page = s.server.url("/green")
        s.server.route("/green", harness.solid_page("#00ff00"))
        d = flashdriver.Driver(s)
        d.navigate(swf)
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1,))
        d.navigate(page)
        s.wait_for_colour("#00ff00", fraction=0.95)
        steps = [("back", swf), ("forward", page), ("back", swf), ("reload", swf)]
        for command, expected in steps:
            with self.subTest(command=command):
                mark = d.mark()
                d.send(command)
                d.wait_line("finished ", after=mark)
                if expected == swf:
                    flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
                else:
                    s.wait_for_colour("#00ff00", fraction=0.95)
                self.assertEqual(d.address(), expected)


def hold(session, key, seconds=0.4):
    # The movie polls Key.isDown() each frame, so the key stays down for a few frames.
    session.xdotool("keydown", key)
    time.sleep(seconds)
    session.xdotool("keyup", key)


def centre(box):
    return ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)


class FlashErrors(harness.E2ETestCase):
    def test_unplayable_or_missing_swf_shows_an_error_page_and_the_view_goes_on(self):
        s = self.session
        movie = swfgen.Movie()
        folder = os.path.join(s.tmp, "坏")
        good = file_uri(write(os.path.join(folder, "good.swf"), movie.build()))
        s.server.route("/broken.swf", harness.Response(200, "application/x-shockwave-flash",
                                                        swfgen.broken_swf()))
        s.server.route("/gone.swf", harness.Response(404, "text/plain", b"no"))
        # (case, address, what the page must say beside the heading)
        cases = [
            ("missing local file", file_uri(os.path.join(folder, "不在.swf")), "找不到这个文件"),
            ("broken header", file_uri(write(os.path.join(folder, "broken.swf"),
                                             swfgen.broken_swf())), "不是有效的 Flash 动画"),
            ("not a SWF at all", file_uri(write(os.path.join(folder, "text.swf"),
                                                "just some text\n")), ""),
            ("empty file", file_uri(write(os.path.join(folder, "empty.swf"), b"")), ""),
            ("http broken", s.server.url("/broken.swf"), "不是有效的 Flash 动画"),
            ("http 404", s.server.url("/gone.swf"), "HTTP 404"),
        ]
        d = flashdriver.Driver(s)
        for name, uri, detail in cases:
            with self.subTest(case=name):
                d.navigate(uri)
                text = d.wait_eval(
                    "document.getElementById('zelmora-flash-error') && "
                    "document.getElementById('zelmora-flash-error').innerText",
                    timeout=60, what=f"the error page for {name}")
                self.assertIn("无法播放这个 Flash 动画", text)
                self.assertIn(detail, text)
                # Readable: light text on black, somewhere in the middle of the screen (the
                # page may be painted a moment after its text is there).
                middle = (0, H // 3, W, 2 * H // 3)
                img = s.wait_until(
                    lambda: (lambda i: i if harness.fraction_near(i, (238, 238, 238), middle, 40)
                             > 0.001 else None)(s.screenshot()),
                    timeout=15, what=f"the error page for {name} painted")
                s.save(img, f"error-{name}")
                self.assertEqual(d.address(), uri)
                # The view still plays what it can.
                d.navigate(good)
                flashdriver.wait_for_frames(s, movie, FULL, frames=(1,))


if __name__ == "__main__":
    harness.main()
