#!/usr/bin/python3
"""Flash: time from starting on an address until the first frame of the fixture SWF is on the
screen, the program beside chromium --kiosk showing the same Ruffle page from the same
127.0.0.1 server in the same run; then CPU and memory while the movie plays. Figures, not
pass/fail.

Each side is also timed on a plain page of the same server, so the last table shows what the
movie adds on top of starting the browser. chromium comes from tools/bench-packages.txt,
installed here when missing (never by make test)."""

import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import harness  # noqa: E402

sys.path.insert(0, os.path.join(harness.SOURCE_DIR, "tests", "e2e"))
import flashdriver  # noqa: E402
import swfgen  # noqa: E402
from PIL import ImageGrab  # noqa: E402

RUNS = int(os.environ.get("ZELMORA_BENCH_RUNS", "3"))
SIZE = (1024, 768, 24)
FULL = (0, 0, SIZE[0], SIZE[1])
# At 24 frames a second the first frame is drawn as soon as the movie is in; a slow rate would
# add up to a frame period to whichever side happens to start it during loading.
MOVIE = swfgen.Movie(fps=24.0)
PLAIN = (30, 140, 90)
PLAIN_PAGE = ('<!DOCTYPE html><html><head><meta charset="utf-8"></head>'
              '<body style="margin:0;background:rgb(30,140,90)"></body></html>')
# The Ruffle page a site would serve: Ruffle from the site itself, the movie filling the window,
# the same options as the program's own player page.
RUFFLE_PAGE = """<!doctype html><html><head><meta charset="utf-8">
<style>html,body{margin:0;width:100%;height:100%;overflow:hidden;background:#000}
#p{display:block;width:100%;height:100%}</style>
<script src="/ruffle/ruffle.js"></script></head><body><script>
const player = window.RufflePlayer.newest().createPlayer();
player.id = "p";
document.body.append(player);
const params = new URLSearchParams(location.search);
player.ruffle().load({url: params.get("swf") || "/fixture.swf", publicPath: "/ruffle/",
  autoplay: "on", unmuteOverlay: "hidden", splashScreen: false, letterbox: "on",
  scale: "showAll", forceScale: true, backgroundColor: null,
  preferredRenderer: params.get("renderer") || undefined});
</script></body></html>"""
TYPES = {".js": "text/javascript", ".wasm": "application/wasm", ".json": "application/json"}


def ensure_bench_packages():
    """apt-get install what tools/bench-packages.txt lists and is missing; False if it failed."""
    listing = os.path.join(harness.SOURCE_DIR, "tools", "bench-packages.txt")
    with open(listing) as f:
        wanted = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    missing = [p for p in wanted if subprocess.run(
        ["dpkg-query", "-W", "-f=${Status}", p], capture_output=True, text=True).stdout
        != "install ok installed"]
    if not missing:
        return True
    print(f"installing for the benchmarks: {' '.join(missing)}", flush=True)
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    rc = subprocess.call(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends"]
                         + missing, env=env, stdout=subprocess.DEVNULL)
    return rc == 0


# Chromium's WebGL 2 over software GL (ANGLE on Mesa's llvmpipe), for Ruffle's wgpu renderer.
CHROMIUM_GL = ["--use-gl=angle", "--use-angle=gl", "--ignore-gpu-blocklist"]


def start_chromium(session, url, gl=False):
    """chromium --kiosk on url: without a GPU process (Ruffle ends on canvas), or with gl its
    WebGL 2 on the machine's software GL."""
    # Console messages on stderr, so the renderer Ruffle took is known.
    argv = list(common.peers()["chromium"]) + ["--enable-logging=stderr"]
    if gl:
        argv = [a for a in argv if a != "--disable-gpu"] + CHROMIUM_GL
    if os.geteuid() == 0:
        argv.append("--no-sandbox")  # chromium refuses to start as root otherwise
    # A fresh profile each start: one left by a stopped chromium comes back as "corrupt".
    start_chromium.starts = getattr(start_chromium, "starts", 0) + 1
    home, env = session.make_home(f"chromium-home-{start_chromium.starts}")
    return session.start("chromium", argv + [f"--user-data-dir={home}/chromium", url], env=env)


def grab(session):
    # XCB straight from the server: much faster than `import`, so the timing is finer.
    return ImageGrab.grab(xdisplay=session.display.name).convert("RGB")


def first_frame(session):
    img = grab(session)
    if flashdriver.frame_shown(img, MOVIE, FULL) is None:
        return False
    left, top, right, bottom = flashdriver.stage_box(MOVIE, *FULL[2:])
    stage = (int(left) + 40, int(top) + 40, int(right) - 2, int(bottom) - 2)
    return harness.fraction_near(img, flashdriver.colour_of(MOVIE.background), stage, 24) > 0.8


def plain_shown(session):
    return harness.fraction_near(grab(session), PLAIN, None, 16) > 0.95


def measure(session, start, shown, name, playing_seconds=5.0):
    """Figures of one start, or None (and a screenshot) when it never showed."""
    t0 = time.monotonic()
    proc = start()
    try:
        seconds = common.time_until(lambda: shown(session), t0, timeout=60, interval=0.02)
    except TimeoutError:
        session.screenshot(save=f"never-shown {name}")
        print(f"  {name}: nothing after 60 s, run left out", flush=True)
        proc.stop()
        return None
    figures = {"start to first frame (s)": seconds}
    if shown is first_frame:
        time.sleep(0.5)
        _, cpu = common.cpu_over(proc.pid, playing_seconds)
        mem = common.memory_kb(proc.pid)
        figures.update({"CPU playing (% of a core)": cpu, "PSS (MB)": mem["pss"] / 1024,
                        "RSS (MB)": mem["rss"] / 1024, "processes": mem["processes"],
                        "renderer": renderer_used(proc)})
    proc.stop()
    harness.wait_until(lambda: not shown(session), timeout=30)
    return figures


# Playing: a movie that shows its frame number, read off the screen several times a frame, so
# every frame that reached the screen is counted and every one skipped is seen; plain, and with
# a blur, a glow and a blend mode drawn anew every frame.
COUNTER = swfgen.FrameCounter()
COUNTERS = {"plain": COUNTER, "effects": swfgen.FrameCounter(effects=True)}
PLAYING_SECONDS = float(os.environ.get("ZELMORA_BENCH_PLAYING_SECONDS", "10"))
# The wgpu renderer as the program drew with it before: Ruffle's default quality (4x
# multisampling), one llvmpipe thread a core.
AS_BEFORE = {"ZELMORA_FLASH_RENDERER": "wgpu-webgl", "ZELMORA_FLASH_QUALITY": "high",
             "LP_NUM_THREADS": str(os.cpu_count() or 1)}


def counter_reader(session):
    """A function that reads the frame number off the screen now (None when none shows)."""
    scale, left, top = swfgen.fit(COUNTER, *SIZE[:2])
    xs = [int(left + COUNTER.square_centre(b)[0] * scale) for b in range(COUNTER.bits)]
    y = int(top + COUNTER.square_centre(0)[1] * scale)
    x0 = min(xs)

    def read():
        row = ImageGrab.grab(bbox=(x0, y, max(xs) + 1, y + 1),
                             xdisplay=session.display.name).convert("L")
        code = 0
        for bit, x in enumerate(xs):
            v = row.getpixel((x - x0, 0))
            if v > 200:
                code |= 1 << bit
            elif v > 55:
                return None
        return code
    return read


def renderer_used(proc):
    """The renderer Ruffle reports it took, from the debug log or the console."""
    import re
    found = re.findall(r"(?:Used renderer: |draws with its )([\w-]+)", proc.stdout() + proc.stderr())
    return found[-1] if found else "?"


def measure_playing(session, start, name):
    """CPU of the tree and frames a second drawn and skipped while the counter movie plays."""
    import threading
    read = counter_reader(session)
    proc = start()
    try:
        harness.wait_until(lambda: read() is not None and read() != 0, timeout=90, interval=0.05)
    except TimeoutError:
        session.screenshot(save=f"never-playing {name}")
        print(f"  {name}: no frame number after 90 s, run left out", flush=True)
        proc.stop()
        return None
    time.sleep(2.0)  # past the start's own work
    codes, done = [], threading.Event()

    def sample():
        while not done.is_set():
            codes.append(read())
            time.sleep(0.003)
    sampler = threading.Thread(target=sample)
    sampler.start()
    _, cpu = common.cpu_over(proc.pid, PLAYING_SECONDS)
    done.set()
    sampler.join()
    shown, skipped = swfgen.count_frames(codes, COUNTER.frames)
    used = renderer_used(proc)
    proc.stop()
    harness.wait_until(lambda: read() is None or proc.exit_code is not None, timeout=30)
    return {"CPU playing (% of a core)": cpu, "frames drawn a second": shown / PLAYING_SECONDS,
            "frames skipped a second": skipped / PLAYING_SECONDS,
            "screen samples a second": len(codes) / PLAYING_SECONDS, "renderer": used}


def counter_drawn(img):
    """True when the counter movie's squares show a frame number (black or white, not the stage
    of the loading screen)."""
    scale, left, top = swfgen.fit(COUNTER, *SIZE[:2])
    for bit in range(COUNTER.bits):
        x, y = COUNTER.square_centre(bit)
        v = sum(img.getpixel((int(left + x * scale), int(top + y * scale)))) / 3
        if 55 < v < 200:
            return False
    return True


def soak_starts(session, starts):
    """Starts movies one after another in one web view (the flash test driver, one web process,
    as a user going from movie to movie): how many showed at once, after a start that failed
    came again, on the error page, or were left with neither (broken) 40 s after."""
    import pathlib
    near = lambda a, b: all(abs(x - y) <= 10 for x, y in zip(a, b))  # noqa: E731
    colour = flashdriver.colour_of
    plain, tiles, filters, g = (swfgen.Movie(fps=24.0), swfgen.BlendTiles(),
                                swfgen.FilterTiles(), swfgen.Gradients())
    bx, by, bw, bh = tiles.box(0)
    fx, fy, fw, fh = filters.box("plain")
    sx, sy = g.squares["non-zero"]
    fixtures = [
        ("plain", plain, lambda img: flashdriver.frame_shown(img, plain, FULL) is not None),
        ("blend modes", tiles,
         lambda img: near(img.getpixel((bx + bw // 2, by + bh // 2)), colour(tiles.source))),
        ("filters", filters,
         lambda img: near(img.getpixel((fx + fw // 2, fy + fh // 2)), colour(filters.colour))),
        ("gradients", g, lambda img: near(img.getpixel((sx + 10, sy + 10)), colour(g.fill))),
        ("counter with effects", COUNTERS["effects"], counter_drawn),
    ]
    folder = os.path.join(session.tmp, "soak")
    os.makedirs(folder, exist_ok=True)
    counts = {"shown at once": 0, "shown after a start came again": 0, "error page": 0,
              "broken": 0}
    failures = []
    d = flashdriver.Driver(session)
    t0 = time.monotonic()
    for i in range(starts):
        name, movie, shown = fixtures[i % len(fixtures)]
        path = os.path.join(folder, f"{i}.swf")
        with open(path, "wb") as f:
            f.write(movie.build())
        mark = d.mark()
        d.navigate(pathlib.Path(path).as_uri())
        deadline = time.monotonic() + 40
        outcome = "broken"
        while time.monotonic() < deadline:
            if shown(grab(session)):
                again = sum("renderer failed" in line for line in d.lines()[mark:])
                outcome = "shown after a start came again" if again else "shown at once"
                break
            if d.eval("!!document.getElementById('zelmora-flash-error')"):
                outcome = "error page"
                break
            time.sleep(0.1)
        counts[outcome] += 1
        if outcome != "shown at once":
            failures.append((i, name, outcome, [line.split("flash: ", 1)[-1][:160]
                                                for line in d.lines()[mark:]
                                                if "renderer failed" in line]))
            if outcome == "broken":
                session.screenshot(save=f"soak-broken-{i}")
    took = time.monotonic() - t0
    d.stop()
    print(f"\n{starts} starts of {len(fixtures)} movies in turn in one web view "
          f"({took:.0f} s, load average {os.getloadavg()[0]:.1f}):")
    for outcome, n in counts.items():
        print(f"  {outcome:34s} {n}")
    for i, name, outcome, why in failures:
        print(f"  start {i} ({name}): {outcome}; {'; '.join(why) or 'no start failed'}")
    common.record("Flash starts in a row left broken or on the error page",
                  counts["broken"] + counts["error page"], None, None)


def median(runs):
    if not runs:
        return {}
    return {k: statistics.median(r[k] for r in runs) if isinstance(runs[0][k], (int, float))
            else runs[-1][k] for k in runs[0]}


def main():
    have_peer = ensure_bench_packages() and "chromium" in common.peers()
    if not have_peer:
        print("chromium could not be installed: the program's figures stand alone")
    with harness.Session("bench_flash", size=SIZE, wm=True) as s:
        dist = harness.dist_dir()
        for name in sorted(os.listdir(os.path.join(dist, "ruffle"))):
            with open(os.path.join(dist, "ruffle", name), "rb") as f:
                data = f.read()
            kind = TYPES.get(os.path.splitext(name)[1], "application/octet-stream")
            s.server.route(f"/ruffle/{name}", harness.Response(200, kind, data))
        movie = MOVIE.build()
        s.server.route("/fixture.swf", harness.Response(200, "application/x-shockwave-flash", movie))
        blurred = swfgen.Movie(fps=24.0, blurred=True).build()
        s.server.route("/blurred.swf", harness.Response(200, "application/x-shockwave-flash",
                                                        blurred))
        s.server.route("/ruffle.html", harness.Response(200, "text/html", RUFFLE_PAGE.encode()))
        s.server.route("/plain", harness.Response(200, "text/html", PLAIN_PAGE.encode()))
        swf, page, plain = (s.server.url(p) for p in ("/fixture.swf", "/ruffle.html", "/plain"))

        sides = {
            "zelmora, 1.txt \\fixture.swf": (
                lambda: s.start_zelmora(one_txt="\\fixture.swf", files={"fixture.swf": movie},
                                        debug=True),
                lambda: s.start_zelmora(one_txt=plain)),
            "zelmora, http SWF": (lambda: s.start_zelmora(one_txt=swf, debug=True),
                                  lambda: s.start_zelmora(one_txt=plain)),
            "zelmora, Ruffle page": (lambda: s.start_zelmora(one_txt=page),
                                     lambda: s.start_zelmora(one_txt=plain)),
        }
        # A movie with a filter, which needs the wgpu renderer: beside chromium's own on GL.
        sides["zelmora, 1.txt \\blurred.swf"] = (
            lambda: s.start_zelmora(one_txt="\\blurred.swf", files={"blurred.swf": blurred},
                                    debug=True),
            lambda: s.start_zelmora(one_txt=plain))
        # Every start above has a fresh HOME, so Mesa compiles every shader of Ruffle's wgpu
        # renderer anew; a user's second movie finds them in Mesa's cache (~/.cache). The same
        # HOME for every start of these (the first, unmeasured round fills it).
        warm = {}
        for name, files in (("fixture.swf", {"fixture.swf": movie}),
                            ("blurred.swf", {"blurred.swf": blurred})):
            _, warm[name] = s.make_home(f"warm-home-{name}")
            sides[f"zelmora, 1.txt \\{name}, Mesa's shader cache kept"] = (
                lambda name=name, files=files: s.start_zelmora(
                    one_txt="\\" + name, files=files, debug=True, env=warm[name]),
                lambda name=name: s.start_zelmora(one_txt=plain, env=warm[name]))
        if have_peer:
            sides["chromium --kiosk, Ruffle page"] = (
                lambda: start_chromium(s, page),
                lambda: start_chromium(s, plain))
            sides["chromium GL, Ruffle page, blurred.swf on wgpu-webgl"] = (
                lambda: start_chromium(
                    s, s.server.url("/ruffle.html?swf=/blurred.swf&renderer=wgpu-webgl"), gl=True),
                lambda: start_chromium(s, plain, gl=True))
        flash = {name: [] for name in sides}
        bare = {name: [] for name in sides}
        # Alternate the sides, so a busy moment does not fall on one of them only.
        for i in range(RUNS + 1):
            for name, (start_flash, start_plain) in sides.items():
                if i == RUNS and "cache kept" not in name:
                    continue
                f = measure(s, start_flash, first_frame, name)
                b = measure(s, start_plain, plain_shown, name + " plain page")
                if f is None or b is None or (i == 0 and "cache kept" in name):
                    continue
                flash[name].append(f)
                bare[name].append(b)
                print(f"  run {i + 1} {name}: first frame {f['start to first frame (s)']:.2f} s, "
                      f"plain page {b['start to first frame (s)']:.2f} s", flush=True)

        figures = {name: median(runs) for name, runs in flash.items() if runs}
        for name in figures:
            figures[name]["plain page shown (s)"] = median(bare[name])["start to first frame (s)"]
            figures[name]["the movie adds (s)"] = (figures[name]["start to first frame (s)"]
                                                   - figures[name]["plain page shown (s)"])
        peer = "chromium --kiosk, Ruffle page"
        gl_peer = "chromium GL, Ruffle page, blurred.swf on wgpu-webgl"
        for name in [n for n in figures if n.startswith("zelmora")]:
            other = gl_peer if "blurred" in name else peer
            common.compare(figures[name], figures.get(other, {}), "chromium",
                           title=f"{name} (medians of {RUNS}) beside {other}")
        warm_blurred = "zelmora, 1.txt \\blurred.swf, Mesa's shader cache kept"
        if warm_blurred in figures:
            common.record("Flash first frame, a movie with a filter on wgpu, Mesa's cache kept (s)",
                          figures[warm_blurred]["start to first frame (s)"],
                          "chromium GL, wgpu-webgl" if gl_peer in figures else None,
                          figures.get(gl_peer, {}).get("start to first frame (s)"))
        if "zelmora, 1.txt \\blurred.swf" in figures:
            common.record("Flash first frame, a movie with a filter on wgpu (s)",
                          figures["zelmora, 1.txt \\blurred.swf"]["start to first frame (s)"],
                          "chromium GL, wgpu-webgl" if gl_peer in figures else None,
                          figures.get(gl_peer, {}).get("start to first frame (s)"))
        for name in ("zelmora, 1.txt \\fixture.swf", "zelmora, http SWF",
                     "zelmora, 1.txt \\fixture.swf, Mesa's shader cache kept"):
            if name in figures:
                common.record(f"Flash first frame, {name[len('zelmora, '):]} (s)",
                              figures[name]["start to first frame (s)"],
                              "chromium --kiosk" if peer in figures else None,
                              figures.get(peer, {}).get("start to first frame (s)"))

        # Playing, per renderer: software GL only on this machine (llvmpipe under Xvfb).
        players = {}
        for kind, counter in COUNTERS.items():
            data = counter.build()
            s.server.route(f"/counter-{kind}.swf", harness.Response(
                200, "application/x-shockwave-flash", data))

            def zelmora(env=None, data=data):
                return lambda: s.start_zelmora(one_txt="\\counter.swf",
                                               files={"counter.swf": data}, debug=True, env=env)
            players[f"{kind}: zelmora, its own choice"] = zelmora()
            players[f"{kind}: zelmora, wgpu-webgl as before"] = zelmora(AS_BEFORE)
            players[f"{kind}: zelmora canvas"] = zelmora({"ZELMORA_FLASH_RENDERER": "canvas"})
            if have_peer:
                players[f"{kind}: chromium canvas"] = lambda kind=kind: start_chromium(
                    s, s.server.url(f"/ruffle.html?swf=/counter-{kind}.swf"))
                players[f"{kind}: chromium GL wgpu-webgl"] = lambda kind=kind: start_chromium(
                    s, s.server.url(f"/ruffle.html?swf=/counter-{kind}.swf&renderer=wgpu-webgl"),
                    gl=True)
        playing = {name: [] for name in players}
        for i in range(RUNS):
            for name, start in players.items():
                f = measure_playing(s, start, name)
                if f is None:
                    continue
                f["load average"] = os.getloadavg()[0]
                playing[name].append(f)
                print(f"  run {i + 1} {name} ({f['renderer']}): CPU {f['CPU playing (% of a core)']:.0f} %, "
                      f"{f['frames drawn a second']:.1f} frames/s drawn, "
                      f"{f['frames skipped a second']:.1f} skipped, load {f['load average']:.1f}",
                      flush=True)
        played = {name: median(runs) for name, runs in playing.items() if runs}
        for kind in COUNTERS:
            peer = f"{kind}: chromium canvas"
            own = played.get(f"{kind}: zelmora, its own choice")
            for name in [n for n in played if n.startswith(f"{kind}: zelmora")]:
                common.compare(played[name], played.get(peer, {}), "chromium",
                               title=f"{name}: the {COUNTER.fps:g}-fps counter movie, {kind} "
                                     f"(medians of {RUNS}) beside chromium --kiosk on canvas")
            if own:
                chosen = played.get(peer, {})
                for key in ("CPU playing (% of a core)", "frames skipped a second"):
                    common.record(f"24-fps movie, {kind}, {key}, program's choice "
                                  f"({own['renderer']})", own[key],
                                  "chromium canvas" if chosen else None, chosen.get(key))
                before = played.get(f"{kind}: zelmora, wgpu-webgl as before")
                if before:
                    common.record(f"24-fps movie, {kind}, CPU, program's choice beside its wgpu "
                                  f"as before (% of a core)", own["CPU playing (% of a core)"],
                                  "wgpu as before", before["CPU playing (% of a core)"])
        print("\nevery side playing the counter movie (medians): CPU % of a core, frames a second "
              "drawn, skipped, the renderer Ruffle took, the load average")
        for name, f in played.items():
            print(f"  {name:42s} {f['CPU playing (% of a core)']:6.0f} {f['frames drawn a second']:6.1f} "
                  f"{f['frames skipped a second']:6.1f}  {f['renderer']:10s} {f['load average']:.1f}")

        soak = int(os.environ.get("ZELMORA_BENCH_SOAK", "60"))
        if soak:
            soak_starts(s, soak)
    return 0


if __name__ == "__main__":
    sys.exit(main())
