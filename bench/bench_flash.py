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


def start_chromium(session, url):
    # Console messages on stderr, so the renderer Ruffle took is known.
    argv = list(common.peers()["chromium"]) + ["--enable-logging=stderr"]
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
# every frame that reached the screen is counted and every one skipped is seen.
COUNTER = swfgen.FrameCounter()
PLAYING_SECONDS = 10.0
RENDERERS = ("wgpu-webgl", "webgl", "canvas")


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
        if have_peer:
            sides["chromium --kiosk, Ruffle page"] = (
                lambda: start_chromium(s, page),
                lambda: start_chromium(s, plain))
        flash = {name: [] for name in sides}
        bare = {name: [] for name in sides}
        # Alternate the sides, so a busy moment does not fall on one of them only.
        for i in range(RUNS):
            for name, (start_flash, start_plain) in sides.items():
                f = measure(s, start_flash, first_frame, name)
                b = measure(s, start_plain, plain_shown, name + " plain page")
                if f is None or b is None:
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
        for name in [n for n in figures if n != peer]:
            common.compare(figures[name], figures.get(peer, {}), "chromium",
                           title=f"{name} (medians of {RUNS}) beside chromium --kiosk on the Ruffle page")
        for name in ("zelmora, 1.txt \\fixture.swf", "zelmora, http SWF"):
            if name in figures:
                common.record(f"Flash first frame, {name[len('zelmora, '):]} (s)",
                              figures[name]["start to first frame (s)"],
                              "chromium --kiosk" if peer in figures else None,
                              figures.get(peer, {}).get("start to first frame (s)"))

        # Playing, per renderer: software GL only on this machine (llvmpipe under Xvfb).
        counter = COUNTER.build()
        s.server.route("/counter.swf", harness.Response(200, "application/x-shockwave-flash",
                                                        counter))
        # The program's own choice first: the renderer it takes for the fixture on this machine.
        players = {"zelmora, its own choice": lambda: s.start_zelmora(
            one_txt="\\counter.swf", files={"counter.swf": counter}, debug=True)}
        for r in RENDERERS:
            players[f"zelmora {r}"] = lambda r=r: s.start_zelmora(
                one_txt="\\counter.swf", files={"counter.swf": counter}, debug=True,
                env={"ZELMORA_FLASH_RENDERER": r})
        if have_peer:
            players["chromium, Ruffle's choice"] = lambda: start_chromium(
                s, s.server.url("/ruffle.html?swf=/counter.swf"))
            for r in RENDERERS:
                players[f"chromium {r}"] = lambda r=r: start_chromium(
                    s, s.server.url(f"/ruffle.html?swf=/counter.swf&renderer={r}"))
        playing = {name: [] for name in players}
        for i in range(RUNS):
            for name, start in players.items():
                f = measure_playing(s, start, name)
                if f is None:
                    continue
                playing[name].append(f)
                print(f"  run {i + 1} {name} ({f['renderer']}): CPU {f['CPU playing (% of a core)']:.0f} %, "
                      f"{f['frames drawn a second']:.1f} frames/s drawn, "
                      f"{f['frames skipped a second']:.1f} skipped", flush=True)
        played = {name: median(runs) for name, runs in playing.items() if runs}
        peer = "chromium, Ruffle's choice"
        for name in [n for n in played if n.startswith("zelmora")]:
            common.compare(played[name], played.get(peer, {}), "chromium",
                           title=f"{name}: the {COUNTER.fps:g}-fps counter movie (medians of {RUNS}) "
                                 f"beside chromium --kiosk, Ruffle's own choice of renderer")
        own = played.get("zelmora, its own choice")
        if own:
            chosen = played.get(peer, {})
            for key in ("CPU playing (% of a core)", "frames skipped a second"):
                common.record(f"24-fps movie, {key}, program's choice ({own['renderer']})", own[key],
                              "chromium --kiosk" if chosen else None, chosen.get(key))
        print("\nevery side playing the counter movie (medians): CPU % of a core, frames a second "
              "drawn, skipped, the renderer Ruffle took (zelmora: ZELMORA_FLASH_RENDERER, except "
              "its own choice)")
        for name, f in played.items():
            print(f"  {name:28s} {f['CPU playing (% of a core)']:6.0f} {f['frames drawn a second']:6.1f} "
                  f"{f['frames skipped a second']:6.1f}  {f['renderer']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
