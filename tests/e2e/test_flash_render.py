#!/usr/bin/python3
# How the player draws: blend modes, filters and bitmap smoothing checked pixel by pixel against
# each effect's formula, full view and embedded, under the software GL of this machine; the
# loading screen while a movie arrives.
# ctest-timeout: 600
import os
import pathlib
import re
import shutil
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flashdriver  # noqa: E402
import harness  # noqa: E402
import swfgen  # noqa: E402

W, H = harness.DEFAULT_SCREEN[:2]
FULL = (0, 0, W, H)
# Inside a tile, this far from its edges: the edges themselves are antialiased.
INSET = 4
# Per channel: 8-bit premultiplied arithmetic rounds each step of a blend.
TOLERANCE = 6
# So the player knows the machine's GL as software whatever this machine has.
SOFTWARE_GL = {"LIBGL_ALWAYS_SOFTWARE": "1"}


def file_uri(path):
    return pathlib.Path(path).as_uri()


def write(path, data):
    harness.write_text(path, data)
    return path


def colour(value):
    return flashdriver.colour_of(value)


def near(a, b, tol):
    return all(abs(x - y) <= tol for x, y in zip(a, b))


def inner(box, origin=(0, 0), inset=INSET):
    x, y, w, h = box
    return (origin[0] + x + inset, origin[1] + y + inset,
            origin[0] + x + w - inset, origin[1] + y + h - inset)


def first_renderer(logs):
    """(renderer, why) the player page first asked Ruffle for: from the note of the renderer
    Ruffle took, or of a start that failed (the engine breaks now and then on a busy machine)."""
    m = re.search(r"Ruffle draws with its [\w-]+ renderer \(asked for ([\w-]+)\): (.*)|"
                  r"the start on the ([\w-]+) renderer failed", logs)
    if not m:
        return None, None
    return (m.group(1), m.group(2)) if m.group(1) else (m.group(3), None)


def wait_drawn(session, probes, timeout=90, what="the movie"):
    """Screenshots until every (x, y, colour) of probes shows; returns that screenshot."""
    def probe():
        img = session.screenshot()
        return img if all(near(img.getpixel((x, y)), c, 8) for x, y, c in probes) else None
    try:
        return harness.wait_until(probe, timeout=timeout, interval=0.3, what=what)
    except TimeoutError:
        session.screenshot(save="not-drawn")
        raise


def blend_errors(img, tiles, origin=(0, 0)):
    """{mode: (expected, seen mostly)} for every tile not drawn by its mode's formula."""
    wrong = {}
    for i, mode in enumerate(tiles.modes):
        box = inner(tiles.box(i), origin)
        want = tiles.expected(mode)
        if harness.fraction_near(img, want, box, TOLERANCE) < 0.99:
            wrong[mode] = (want, harness.region_stats(img, box)["dominant"][0])
    return wrong


def filter_errors(img, tiles):
    """Where the blurred and the glowing square differ from a one-pass box blur of the blur's
    width across their left edge (d px inside the edge, negative outside): [(what, d, expected,
    seen)]. The plain twin must keep its hard edge."""
    bg, fg, glow = colour(tiles.background), colour(tiles.colour), colour(tiles.glow)
    wrong = []

    def share(d):
        return min(1.0, max(0.0, 0.5 + d / tiles.blur))

    for name in tiles.boxes:
        x, y, w, h = tiles.box(name)
        row = y + h // 2
        for d in range(-tiles.blur // 2 - 4, tiles.blur // 2 + 5, 2):
            # A pixel's centre lies half a pixel inside its left edge.
            centre = d + 0.5
            if name == "blur":
                want = tuple(b + (f - b) * share(centre) for b, f in zip(bg, fg))
            elif name == "glow":
                # An outer glow: the glow colour by the blurred shape's alpha, under the shape.
                want = fg if d >= 0 else tuple(b + (g - b) * share(centre) for b, g in zip(bg, glow))
            else:
                want = fg if d >= 0 else bg
            seen = img.getpixel((x + d, row))
            if not near(seen, want, 8):
                wrong.append((name, d, tuple(round(v) for v in want), seen))
    return wrong


def smoothing_errors(img, bitmap):
    """Where the scaled 2x2 bitmap differs from bilinear smoothing (upper copy) or from plain
    texels (lower copy), on the middle row: [(copy, dx, expected grey, seen)]."""
    wrong = []
    for name in bitmap.boxes:
        x, y, w, h = bitmap.box(name)
        for dx in range(INSET, w - INSET, 4):
            if name == "smoothed":
                want = bitmap.expected_grey(dx)
            else:
                want = 0 if dx < bitmap.scale else 255
            seen = img.getpixel((x + dx, y + h // 2))
            if not near(seen, (want,) * 3, 4):
                wrong.append((name, dx, want, seen))
    return wrong


# Per channel, for gradients: 8-bit colour steps and the interpolation of the gradient's ramp.
GRADIENT_TOLERANCE = 8
# A gradient in linear light is kept in 8-bit linear values, coarse in the dark (a step there is
# up to 13 sRGB levels): it is compared as light, within this share of full light per channel.
LIGHT_TOLERANCE = 0.02


def gradient_errors(img, g):
    """{case: [(x, y, expected, seen)]} where the gradients and the winding rule's squares differ
    from their formulas, on a grid of points inside each; every case must be drawn."""
    wrong = {}

    def check(case, x, y, want, tol=GRADIENT_TOLERANCE, as_light=False):
        seen = img.getpixel((x, y))
        if not (all(abs(swfgen.light(a) - swfgen.light(b)) <= LIGHT_TOLERANCE
                    for a, b in zip(seen, want)) if as_light else near(seen, want, tol)):
            wrong.setdefault(case, []).append((x, y, tuple(round(v) for v in want), seen))

    for case, box, expected in (
            ("repeated ratios", g.repeated,
             lambda x, y: g.linear_expected(g.repeated, g.repeated_stops, x, y)),
            ("drawing API", g.drawn, g.drawn_expected)):
        bx, by, bw, bh = box
        for x in range(bx + INSET, bx + bw - INSET, 7):
            if case == "repeated ratios" and any(abs(x + 0.5 - at) < 4 for at in g.ratio_steps()):
                continue
            for y in (by + INSET, by + bh // 2, by + bh - INSET):
                check(case, x, y, expected(x, y), as_light=case == "drawing API")
    fx, fy, side = g.focal
    for x in range(fx + INSET, fx + side - INSET, 9):
        for y in range(fy + INSET, fy + side - INSET, 9):
            # Where the reflection turns, the ramp's colour changes fastest: a pixel's worth of
            # rounding there is many levels.
            centre = g.focal_expected(x, y)
            if all(near(centre, g.focal_expected(x + dx, y + dy), 24)
                   for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1))):
                check("focal", x, y, centre)
    for name in g.squares:
        for region, ((left, top, right, bottom), filled) in g.square_regions(name).items():
            want = colour(g.fill if filled else g.background)
            for x in range(left + INSET, right - INSET, 6):
                for y in range(top + INSET, bottom - INSET, 6):
                    check(f"{name} {region}", x, y, want, 4)
    return wrong


class FlashEffects(harness.E2ETestCase):
    def play(self, d, movie, name, probes):
        swf = write(os.path.join(self.session.tmp, "fx", name), movie.build())
        d.navigate(file_uri(swf))
        return wait_drawn(self.session, probes, what=f"{name} drawn")

    def test_blend_modes_are_drawn_by_their_formulas(self):
        s = self.session
        tiles = swfgen.BlendTiles()
        x, y, w, h = tiles.box(0)
        d = flashdriver.Driver(s)
        img = self.play(d, tiles, "blend.swf", [(x + w // 2, y + h // 2, colour(tiles.source))])
        # The last tile drawn too, then one more frame's time, so no tile is caught half-drawn.
        time.sleep(0.5)
        img = s.screenshot()
        s.save(img, "blend-modes")
        self.assertEqual(blend_errors(img, tiles), {})
        # Between the tiles, nothing but the stage's background.
        gap = (0, tiles.top + tiles.tile + 10, W, tiles.top + tiles.pitch - 10)
        self.assertTrue(harness.is_uniform(img, colour(tiles.background), gap, 4))
        logs = d.proc.stdout()
        self.assertIn("Ruffle draws with its wgpu-webgl renderer", logs)

    def test_gradients_and_the_winding_rule_are_drawn_by_their_formulas(self):
        # All of these a scan of the movie would call plain; Ruffle's canvas renderer draws each
        # wrong under software GL.
        s = self.session
        g = swfgen.Gradients()
        x, y = g.squares["non-zero"]
        d = flashdriver.Driver(s, extra_env=SOFTWARE_GL)
        dx, dy = g.drawn[0] + 100, g.drawn[1] + 60
        self.play(d, g, "gradients.swf", [(x + 10, y + 10, colour(g.fill)),
                                          (dx, dy, tuple(round(v) for v in g.drawn_expected(dx, dy)))])
        time.sleep(0.5)
        img = s.screenshot()
        s.save(img, "gradients")
        wrong = gradient_errors(img, g)
        self.assertEqual({case: cases[:2] for case, cases in wrong.items()}, {}, sorted(wrong))
        self.assertEqual(first_renderer(d.proc.stdout())[0], "wgpu-webgl")

    def test_blur_and_glow_filters_spread_as_a_box_blur(self):
        s = self.session
        tiles = swfgen.FilterTiles()
        x, y, w, h = tiles.box("plain")
        d = flashdriver.Driver(s)
        self.play(d, tiles, "filters.swf", [(x + w // 2, y + h // 2, colour(tiles.colour)),
                                            (10, 10, colour(tiles.background))])
        time.sleep(0.5)
        img = s.screenshot()
        s.save(img, "filters")
        self.assertEqual(filter_errors(img, tiles), [])
        self.assertEqual(first_renderer(d.proc.stdout())[0], "wgpu-webgl")
        self.assertIn("flash: the movie's drawing: effects (a blur filter)", d.proc.stdout())

    def test_a_blur_set_by_a_script_is_drawn_and_takes_the_renderer_that_draws_it(self):
        # The placements ask for nothing: only the script names the filter.
        s = self.session
        tiles = swfgen.ScriptedBlur()
        x, y, w, h = tiles.box("plain")
        d = flashdriver.Driver(s, extra_env=SOFTWARE_GL)
        self.play(d, tiles, "scripted.swf", [(x + w // 2, y + h // 2, colour(tiles.colour)),
                                             (10, 10, colour(tiles.background))])
        time.sleep(0.5)
        img = s.screenshot()
        s.save(img, "scripted-blur")
        self.assertEqual(filter_errors(img, tiles), [])
        self.assertEqual(first_renderer(d.proc.stdout())[0], "wgpu-webgl")
        self.assertIn("flash: the movie's drawing: effects (its scripts use filters)", d.proc.stdout())

    def test_blend_modes_keep_their_formulas_at_the_quality_software_gl_plays_at(self):
        s = self.session
        tiles = swfgen.BlendTiles()
        x, y, w, h = tiles.box(0)
        d = flashdriver.Driver(s, extra_env=SOFTWARE_GL)
        self.play(d, tiles, "blend.swf", [(x + w // 2, y + h // 2, colour(tiles.source))])
        time.sleep(0.5)
        img = s.screenshot()
        s.save(img, "software-gl-blend-modes")
        self.assertEqual(blend_errors(img, tiles), {})
        # The reason beside it differs when the engine broke a start on the way.
        self.assertRegex(d.proc.stdout(), r"Ruffle draws with its wgpu-webgl renderer \(asked for "
                                          r"wgpu-webgl\): [^\n]*; quality low")

    def test_a_plain_movie_plays_on_wgpu_under_software_gl(self):
        s = self.session
        movie = swfgen.Movie(fps=4.0)
        d = flashdriver.Driver(s, extra_env=SOFTWARE_GL)
        d.navigate(file_uri(write(os.path.join(s.tmp, "m", "plain.swf"), movie.build())))
        shots = flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
        left, top, right, bottom = flashdriver.stage_box(movie, W, H)
        scale = (bottom - top) / movie.height
        # The stage below the first frame's rectangle: the movie's background, edge to edge.
        below = (int(left) + 4, int(top + (movie.first[1] + movie.rect_h + 10) * scale),
                 int(right) - 4, int(top + (movie.second[1] - 10) * scale))
        self.assertGreater(harness.fraction_near(shots[1], colour(movie.background), below, 8), 0.99)
        self.assertEqual(first_renderer(d.proc.stdout())[0], "wgpu-webgl")
        self.assertIn("flash: the movie's drawing: plain", d.proc.stdout())

    def test_a_scaled_bitmap_is_smoothed_only_where_its_fill_asks(self):
        s = self.session
        bitmap = swfgen.ScaledBitmap()
        x, y, w, h = bitmap.box("unsmoothed")
        d = flashdriver.Driver(s, extra_env=SOFTWARE_GL)
        self.play(d, bitmap, "bitmap.swf", [(x + 10, y + h // 2, (0, 0, 0)),
                                            (x + w - 10, y + h // 2, (255, 255, 255))])
        time.sleep(0.5)
        img = s.screenshot()
        s.save(img, "bitmap")
        self.assertEqual(smoothing_errors(img, bitmap), [])
        self.assertEqual(first_renderer(d.proc.stdout())[0], "wgpu-webgl")
        self.assertIn("flash: the movie's drawing: effects (a smoothed bitmap fill)", d.proc.stdout())
        # Clipped fills stop at the shape's edge: no texel bleeds into the stage around it.
        for name in ("smoothed", "unsmoothed"):
            bx, by, bw, bh = bitmap.box(name)
            with self.subTest(copy=name):
                self.assertTrue(harness.is_uniform(
                    img, colour(bitmap.background), (bx - 20, by + 10, bx - 2, by + bh - 10), 4))
                self.assertTrue(harness.is_uniform(
                    img, colour(bitmap.background), (bx + bw + 2, by + 10, bx + bw + 20, by + bh - 10), 4))

    def test_an_unsmoothed_bitmap_alone_keeps_its_texels(self):
        s = self.session
        bitmap = swfgen.ScaledBitmap(boxes={"unsmoothed": (200, 400)})
        x, y, w, h = bitmap.box("unsmoothed")
        d = flashdriver.Driver(s, extra_env=SOFTWARE_GL)
        self.play(d, bitmap, "bitmap.swf", [(x + 10, y + h // 2, (0, 0, 0)),
                                            (x + w - 10, y + h // 2, (255, 255, 255))])
        time.sleep(0.5)
        img = s.screenshot()
        s.save(img, "unsmoothed-bitmap")
        self.assertEqual(smoothing_errors(img, bitmap), [])
        self.assertEqual(first_renderer(d.proc.stdout())[0], "wgpu-webgl")

    def test_a_movie_embedded_in_a_page_gets_the_same_drawing(self):
        s = self.session
        tiles = swfgen.BlendTiles()
        folder = os.path.join(s.tmp, "page")
        write(os.path.join(folder, "blend.swf"), tiles.build())
        # The embed at the stage's own size in the page's corner: stage pixels are screen pixels.
        page = write(os.path.join(folder, "index.html"), (
            '<!doctype html><html><head><meta charset="utf-8"></head>'
            '<body style="margin:0;background:#ffffff;overflow:hidden">'
            f'<embed src="blend.swf" width="{tiles.width}" height="{tiles.height}" '
            'style="display:block"></body></html>'))
        d = flashdriver.Driver(s)
        d.navigate(file_uri(page))
        x, y, w, h = tiles.box(0)
        wait_drawn(s, [(x + w // 2, y + h // 2, colour(tiles.source))], what="embedded movie")
        time.sleep(0.5)
        img = s.screenshot()
        s.save(img, "embedded-blend-modes")
        self.assertEqual(blend_errors(img, tiles), {})

    def test_shape_edges_follow_the_quality_software_gl_plays_at_unless_a_movie_asks(self):
        # Under software GL movies start at Ruffle's low quality (no multisampling), in the player
        # page and in pages alike; a movie's own quality parameter still has its way.
        s = self.session
        movie = swfgen.Diagonal()
        folder = os.path.join(s.tmp, "edges")
        swf = write(os.path.join(folder, "diagonal.swf"), movie.build())
        gap = 20
        embed = (f'<embed src="diagonal.swf" width="{movie.width}" height="{movie.height}" '
                 'style="display:block;float:left;margin-right:%dpx"%s>')
        page = write(os.path.join(folder, "index.html"), (
            '<!doctype html><html><head><meta charset="utf-8"></head>'
            '<body style="margin:0;background:#ffffff;overflow:hidden">' +
            embed % (gap, "") + embed % (0, ' quality="high"') + '</body></html>'))
        bg, fg = colour(movie.background), colour(movie.colour)

        def mixed_rows(img, left, top, scale):
            """The share of the stage's rows where a pixel beside the diagonal mixes its two
            colours (an antialiased edge)."""
            rows = range(int(4 * scale), int((movie.height - 4) * scale))
            mixed = 0
            for y in rows:
                x = left + scale * movie.edge_x((y + 0.5) / scale - 0.5)
                seen = [img.getpixel((int(x) + dx, top + y)) for dx in range(-2, 3)]
                mixed += any(not near(p, bg, 24) and not near(p, fg, 24) for p in seen)
            return mixed / len(rows)

        d = flashdriver.Driver(s, extra_env=SOFTWARE_GL)
        inside = (20, 20, fg)
        d.navigate(file_uri(page))
        img = wait_drawn(s, [inside, (movie.width + gap + 20, 20, fg)], what="the embedded movies")
        time.sleep(0.5)
        img = s.screenshot()
        s.save(img, "embedded-edges")
        scale, left, top = swfgen.fit(movie, W, H)
        d.navigate(file_uri(swf))
        full = wait_drawn(s, [(int(left + 20 * scale), int(top + 20 * scale), fg)],
                          what="the movie")
        time.sleep(0.5)
        full = s.screenshot()
        s.save(full, "player-page-edges")
        for case, share, low in (
                ("player page", mixed_rows(full, left, int(top), scale), True),
                ("embedded", mixed_rows(img, 0, 0, 1), True),
                ("embedded, quality high", mixed_rows(img, movie.width + gap, 0, 1), False)):
            with self.subTest(case=case):
                if low:
                    self.assertLess(share, 0.02)
                else:
                    self.assertGreater(share, 0.5)


class FlashRendererChoice(harness.E2ETestCase):
    def test_a_renderer_that_cannot_start_gives_way_with_a_note_and_no_broken_frame(self):
        # This engine has no WebGPU: asked for it, Ruffle moves on to its wgpu renderer over
        # WebGL 2, and the debug log says what happened.
        s = self.session
        tiles = swfgen.BlendTiles()
        s.env["ZELMORA_FLASH_RENDERER"] = "webgpu"
        d = flashdriver.Driver(s)
        swf = write(os.path.join(s.tmp, "fx", "blend.swf"), tiles.build())
        d.navigate(file_uri(swf))
        x, y, w, h = tiles.box(0)
        probe = (x + w // 2, y + h // 2)
        shots = []
        deadline = time.monotonic() + 90
        while not shots or not near(shots[-1].getpixel(probe), colour(tiles.source), 8):
            self.assertLess(time.monotonic(), deadline, "the movie never showed")
            shots.append(s.screenshot())
        time.sleep(0.5)
        img = s.screenshot()
        self.assertEqual(blend_errors(img, tiles), {})
        d.wait_line("(", timeout=5)
        logs = d.proc.stdout()
        self.assertIn("the player page takes Ruffle's webgpu renderer", logs)
        self.assertIn("Ruffle draws with its wgpu-webgl renderer (asked for webgpu)", logs)
        # Until the movie showed: the loading screen's black, never a frame of anything else.
        for i, shot in enumerate(shots[:-1]):
            with self.subTest(shot=i):
                self.assertGreater(harness.fraction_near(shot, (0, 0, 0), None, 8) +
                                   harness.fraction_near(shot, colour(tiles.background), None, 8),
                                   0.97)


    def test_an_http_movie_is_fetched_once(self):
        # The program reads an http movie while its player page loads, and Ruffle gets that copy.
        s = self.session
        plain, tiles = swfgen.Movie(fps=4.0), swfgen.BlendTiles()
        for name, movie in (("plain", plain), ("blend", tiles)):
            s.server.route(f"/m/{name}.swf", harness.Response(
                200, "application/x-shockwave-flash", movie.build()))
        d = flashdriver.Driver(s, extra_env=SOFTWARE_GL)

        def gets(name):
            return len(s.server.recorded(lambda r: r.method == "GET" and r.route == f"/m/{name}.swf"))

        d.navigate(s.server.url("/m/plain.swf"))
        flashdriver.wait_for_frames(s, plain, FULL, frames=(1, 2))
        m = d.mark()
        played = "\n".join(d.lines())
        self.assertEqual(first_renderer(played)[0], "wgpu-webgl")
        self.assertIn("flash: the movie's drawing: plain", played)
        # One download a start (a start the engine broke comes again, with its own).
        self.assertEqual(gets("plain"), played.count("flash: the movie's drawing:"))

        d.navigate(s.server.url("/m/blend.swf"))
        x, y, w, h = tiles.box(0)
        wait_drawn(s, [(x + w // 2, y + h // 2, colour(tiles.source))], what="the blend modes")
        time.sleep(0.5)
        img = s.screenshot()
        s.save(img, "http-blend-modes")
        self.assertEqual(blend_errors(img, tiles), {})
        played = "\n".join(d.lines()[m:])
        self.assertEqual(first_renderer(played)[0], "wgpu-webgl")
        self.assertIn("flash: the movie's drawing: effects (the subtract blend mode)", played)
        self.assertEqual(gets("blend"), played.count("flash: the movie's drawing:"))

    def test_a_movie_the_engine_broke_while_it_played_starts_again_on_the_same_renderer(self):
        # Seen here once in some hundred starts: "Out of bounds memory access" inside one of
        # Ruffle's ticks, hidden from the page, then "Unable to lock Ruffle core" on every tick
        # after, the movie standing still for good.
        s = self.session
        movie = swfgen.Movie(fps=2.0)
        swf = file_uri(write(os.path.join(s.tmp, "m", "动画.swf"), movie.build()))
        lost = ('console.log("%cERROR%c web/src/lib.rs:1117%c Unable to lock Ruffle core", '
                '"color: red", "color: gray", "color: inherit"); return 1;')
        d = flashdriver.Driver(s, extra_env=SOFTWARE_GL)
        d.navigate(swf)
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
        d.eval(lost)
        d.wait_eval("location.search.includes('retried=1')", what="the player started again")
        self.assertEqual(d.eval("new URLSearchParams(location.search).get('renderer')"),
                         "wgpu-webgl")
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
        self.assertEqual(d.address(), swf)
        self.assertIn("flash: the start on the wgpu-webgl renderer failed (Ruffle 在播放中出错",
                      d.proc.stdout())


    def test_a_renderer_whose_start_failed_twice_gives_way_to_the_next(self):
        # What the wgpu renderer's shader validator does in this engine now and then, then the
        # trap it ends in. Should the engine break by itself on the way, the steps below still
        # come in this order, one of them for real.
        s = self.session
        movie = swfgen.Movie(fps=2.0, names_filters=True)
        swf = file_uri(write(os.path.join(s.tmp, "m", "动画.swf"), movie.build()))
        panic = ('console.error("panicked at naga-30.0.1/src/valid/function.rs:350:37: index out '
                 'of bounds: the len is 0 but the index is 2"); window.dispatchEvent(new ErrorEvent('
                 '"error", {error: new WebAssembly.RuntimeError("Unreachable code should not be '
                 'executed")})); return 1;')
        renderer = "new URLSearchParams(location.search).get('renderer')"
        d = flashdriver.Driver(s)
        d.navigate(swf)
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
        d.eval(panic)
        d.wait_eval("location.search.includes('retried=1')", what="the player started again")
        self.assertEqual(d.eval(renderer), "wgpu-webgl")
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
        d.eval(panic)
        d.wait_eval(f"{renderer} === 'webgl'", what="the player on the next renderer")
        shots = flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
        s.save(shots[2], "on-webgl")
        self.assertEqual(d.address(), swf)
        d.wait_line("(", timeout=5)
        self.assertIn("Ruffle draws with its webgl renderer (asked for webgl)", d.proc.stdout())
        self.assertIn("once more on webgl", d.proc.stdout())


    def test_a_start_that_hangs_once_ruffle_has_its_module_is_retried(self):
        # Planted in a copy of Ruffle: the first start's instance of the module never comes, as
        # when the engine stalls inside Ruffle's start, either waiting or on the page's own
        # thread (where no timer of the page runs). The loading screen stays meanwhile, and the
        # start after it plays.
        cases = {
            "waiting": ("() => new Promise(() => {})",
                        "failed (Ruffle 在 8 秒内没有启动。); once more on wgpu-webgl"),
            "the page's thread": ("() => { for (;;) {} }",
                                  "failed (Ruffle 停住了，页面没有响应); once more on wgpu-webgl"),
        }
        for case, (hang, said) in cases.items():
            with self.subTest(case=case):
                self.hang_and_retry(case, hang, said)

    def hang_and_retry(self, case, hang, said):
        s = self.session
        folder = os.path.join(s.tmp, case)
        for part in ("ruffle", "flash"):
            shutil.copytree(os.path.join(flashdriver.resources_dir(), part),
                            os.path.join(folder, part))
        ruffle_js = os.path.join(folder, "ruffle", "ruffle.js")
        with open(ruffle_js, encoding="utf-8") as f:
            original = f.read()
        with open(ruffle_js, "w", encoding="utf-8") as f:
            f.write(f'if (!location.search.includes("retried")) WebAssembly.instantiate = {hang};\n'
                    + original)
        movie = swfgen.Movie(fps=2.0)
        swf = file_uri(write(os.path.join(s.tmp, case, "m", "动画.swf"), movie.build()))
        d = flashdriver.Driver(s, resources=folder)
        d.navigate(swf)
        shots = []
        deadline = time.monotonic() + 60
        while not shots or flashdriver.frame_shown(shots[-1], movie, FULL) is None:
            self.assertLess(time.monotonic(), deadline, "the movie never showed")
            shots.append(s.screenshot())
            time.sleep(0.2)
        self.assertEqual(d.eval("new URLSearchParams(location.search).get('retried')"), "1")
        self.assertIn("flash: the start on the wgpu-webgl renderer " + said, d.proc.stdout())
        self.assertEqual(d.address(), swf)
        # Until the movie showed: the loading screen, black with its text, never a frame of
        # anything else.
        for i, shot in enumerate(shots[:-1]):
            with self.subTest(shot=i):
                self.assertGreater(harness.fraction_near(shot, (0, 0, 0), None, 8) +
                                   harness.fraction_near(shot, colour(movie.background), None, 8),
                                   0.97)
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
        d.proc.stop()

    def test_an_embedded_movie_the_engine_broke_is_started_again(self):
        s = self.session
        movie = swfgen.Movie(fps=2.0)
        data = movie.build()
        box = (40, 60, movie.width, movie.height)
        style = (f'<style>html,body{{margin:0;background:#fff}}#m{{position:absolute;left:40px;'
                 f'top:60px;width:{movie.width}px;height:{movie.height}px}}</style>')
        folder = os.path.join(s.tmp, "embed")
        write(os.path.join(folder, "m.swf"), data)
        s.server.route("/m.swf", harness.Response(200, "application/x-shockwave-flash", data))
        tags = {
            "local embed": (f'<embed id="m" src="m.swf" width="{movie.width}" '
                            f'height="{movie.height}">'),
            "remote object": (f'<object id="m" type="application/x-shockwave-flash" data="m.swf" '
                              f'width="{movie.width}" height="{movie.height}">'
                              '<param name="movie" value="m.swf"></object>'),
        }
        pages = {"local embed": file_uri(write(os.path.join(folder, "e.html"),
                                               f'<!doctype html><html><head>{style}</head>'
                                               f'<body>{tags["local embed"]}</body></html>'))}
        s.server.route("/o.html", harness.Response(200, "text/html", (
            f'<!doctype html><html><head>{style}</head><body>{tags["remote object"]}'
            '</body></html>').encode()))
        pages["remote object"] = s.server.url("/o.html")
        lost = ('console.log("%cERROR%c web/src/lib.rs:1117%c Unable to lock Ruffle core", '
                '"color: red", "color: gray", "color: inherit"); return 1;')
        # Ruffle's panic screen where the movie was, as a fault at its start leaves it.
        panic = ("const root = document.querySelector('ruffle-embed, ruffle-object').shadowRoot;"
                 "const screen = document.createElement('div'); screen.id = 'panic';"
                 "(root.getElementById('container') || root).append(screen); return 1;")
        d = flashdriver.Driver(s)
        cases = [(name, uri, lost) for name, uri in pages.items()] + \
            [("local embed, panic screen", pages["local embed"], panic)]
        for name, uri, fault in cases:
            with self.subTest(case=name):
                d.navigate(uri)
                flashdriver.wait_for_frames(s, movie, box, frames=(1, 2))
                started = d.proc.stderr().count("New Ruffle instance created")
                d.eval(fault)
                harness.wait_until(
                    lambda: d.proc.stderr().count("New Ruffle instance created") > started,
                    timeout=60, what="a new Ruffle instance for the movie")
                flashdriver.wait_for_frames(s, movie, box, frames=(1, 2))
                self.assertEqual(d.eval("document.querySelectorAll('ruffle-embed, ruffle-object')"
                                        ".length"), 1)


class FlashLoading(harness.E2ETestCase):
    def test_a_slow_movie_shows_a_calm_loading_screen_never_white(self):
        s = self.session
        movie = swfgen.Movie(fps=24.0, background=0x208040)
        s.server.route("/start", harness.solid_page("#3366cc"))
        path = "/slow/" + urllib.parse.quote("课程.swf")
        s.server.route(path, harness.Response(200, "application/x-shockwave-flash", movie.build(),
                                              delay=4.0))
        d = flashdriver.Driver(s)
        d.navigate(s.server.url("/start"))
        s.wait_for_colour("#3366cc", fraction=0.9)
        d.navigate(s.server.url(path))
        shots = []
        deadline = time.monotonic() + 90
        while flashdriver.frame_shown(shots[-1] if shots else s.screenshot(), movie, FULL) is None:
            self.assertLess(time.monotonic(), deadline, "the movie never showed")
            shots.append(s.screenshot())
        # From leaving the start page until the movie: black with the loading text, never white,
        # and no half-drawn player over it.
        leaving = [img for img in shots if harness.fraction_near(img, (0x33, 0x66, 0xcc), None, 8) < 0.5]
        loading = [img for img in leaving if flashdriver.frame_shown(img, movie, FULL) is None]
        self.assertTrue(loading, "no screenshot between the start page and the movie")
        for i, img in enumerate(loading):
            with self.subTest(shot=i):
                self.assertLess(harness.fraction_near(img, (255, 255, 255), None, 24), 0.01)
        waiting = loading[len(loading) // 2]
        s.save(waiting, "loading")
        self.assertGreater(harness.fraction_near(waiting, (0, 0, 0), None, 8), 0.9)
        text_band = (0, H // 2 - 40, W, H // 2 + 40)
        self.assertGreater(1 - harness.fraction_near(waiting, (0, 0, 0), text_band, 8), 0.005,
                           "no loading text in the middle of the screen")
        self.assertEqual(d.eval("document.getElementById('zelmora-flash-name').textContent"),
                         "课程.swf")


if __name__ == "__main__":
    harness.main()
