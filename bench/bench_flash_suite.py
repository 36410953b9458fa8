#!/usr/bin/python3
"""Flash: Ruffle's own visual regression movies (one frame each, with the render its test suite
expects beside it), drawn over the whole screen by the program and by chromium with the same
Ruffle, both on Mesa's software GL. Counts, per side, the movies drawn within tolerance on at
least 95 % of the stage's pixels. Figures, not pass/fail.

The movies come from a copy of Ruffle's repository (ZELMORA_RUFFLE_REPO: a clone or a bare git
folder of github.com/ruffle-rs/ruffle), extracted at bench time into a cache
(~/.cache/zelmora-bench/ruffle-suite/<commit>); nothing of them is kept in this repository.
Without a copy the bench says so and measures nothing.

Each movie: the program started on it (1.txt naming the movie in its own folder, which also holds
the movie's siblings), on a screen of the stage's size, so a stage pixel is a screen pixel; the
screenshot is taken once the player page says the movie is on screen. chromium --kiosk shows the
same movies one after another from the recording server, each on a page that loads Ruffle as a
site would (its defaults: high quality), WebGL 2 on ANGLE over the same software GL; its page
asks the server for the next movie once the shot is taken."""

import os
import statistics
import subprocess
import sys
import time
import tomllib
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_flash  # noqa: E402
import common  # noqa: E402
from common import harness  # noqa: E402
from PIL import Image, ImageChops  # noqa: E402

SWFS = "tests/tests/swfs"
MOVIES = int(os.environ.get("ZELMORA_BENCH_SUITE_MOVIES", "100"))
# Per channel: two GL stacks round an antialiased edge or a gradient's step apart by a few levels.
TOLERANCE = int(os.environ.get("ZELMORA_BENCH_SUITE_TOLERANCE", "8"))
SHARE = 0.95
# The movies of the suite are mostly Flash's default stage; one screen size keeps one display.
STAGE = (550, 400)
# After the movie is on screen: a frame or two of a 24-fps movie, as the suite's one frame.
SETTLE = float(os.environ.get("ZELMORA_BENCH_SUITE_SETTLE", "0.3"))
# The program's menu button lies over the view's top-left corner: left out on every side.
MENU_BUTTON = (0, 0, 25, 24)
SIDES = os.environ.get("ZELMORA_BENCH_SUITE_SIDES", "zelmora,zelmora-high,chromium").split(",")
CACHE = os.path.join(os.path.expanduser("~"), ".cache", "zelmora-bench", "ruffle-suite")


def git(repo, *args, data=None):
    return subprocess.run(["git", "-C", repo, *args], input=data, capture_output=True,
                          check=True).stdout


def stage_size(swf):
    """The stage's (width, height) in pixels from a SWF's header (FWS, CWS or ZWS), or None."""
    import lzma
    try:
        if swf[:3] == b"FWS":
            body = swf[8:40]
        elif swf[:3] == b"CWS":
            body = zlib.decompressobj().decompress(swf[8:], 40)
        elif swf[:3] == b"ZWS":
            props = lzma._decode_filter_properties(lzma.FILTER_LZMA1, swf[12:17])
            body = lzma.LZMADecompressor(format=lzma.FORMAT_RAW, filters=[props]).decompress(
                swf[17:], 40)
        else:
            return None
    except (lzma.LZMAError, zlib.error, ValueError):
        return None
    nbits = body[0] >> 3
    bits = "".join(f"{b:08b}" for b in body[:20])
    values = []
    for i in range(4):
        field = bits[5 + i * nbits:5 + (i + 1) * nbits]
        v = int(field, 2)
        values.append(v - (1 << nbits) if field[0] == "1" else v)
    return (values[1] - values[0]) / 20, (values[3] - values[2]) / 20


def choose(repo, commit):
    """[(test folder, image name, its tolerance)] of the one-frame movies with one expected
    render at STAGE: no input, no known failure, no fonts or features of the desktop test
    runner's own, no viewport of their own. MOVIES of them, evenly spread over the sorted list."""
    names = git(repo, "ls-tree", "-r", "--name-only", commit, SWFS).decode().split("\n")
    present = set(names)
    tomls = [n for n in names if n.endswith("/test.toml")]
    batch = git(repo, "cat-file", "--batch",
                data="".join(f"{commit}:{t}\n" for t in tomls).encode())
    found, at = [], 0
    for t in tomls:
        end = batch.index(b"\n", at)
        size = int(batch[at:end].split()[2])
        text = batch[end + 1:end + 1 + size].decode("utf-8", "replace")
        at = end + 1 + size + 1
        try:
            config = tomllib.loads(text)
        except tomllib.TOMLDecodeError:
            continue
        folder = t.rsplit("/", 1)[0]
        images = config.get("image_comparisons") or {}
        options = config.get("player_options") or {}
        if (config.get("num_frames") != 1 or len(images) != 1 or config.get("known_failure")
                or config.get("ignore") or
                any(k in config for k in ("fonts", "default_fonts", "required_features")) or
                any(k in options for k in ("viewport_dimensions", "with_default_font")) or
                f"{folder}/input.json" in present or f"{folder}/test.swf" not in present):
            continue
        name, image = next(iter(images.items()))
        if image.get("known_failure") or f"{folder}/{name}.expected.png" not in present:
            continue
        found.append((folder, name, int(image.get("tolerance", 0))))
    found.sort()
    sized = []
    swfs = git(repo, "cat-file", "--batch",
               data="".join(f"{commit}:{f}/test.swf\n" for f, _, _ in found).encode())
    at = 0
    for entry in found:
        end = swfs.index(b"\n", at)
        size = int(swfs[at:end].split()[2])
        swf = swfs[end + 1:end + 1 + size]
        at = end + 1 + size + 1
        if stage_size(swf) == STAGE:
            sized.append(entry)
    if len(sized) <= MOVIES:
        return sized, len(sized)
    step = len(sized) / MOVIES
    return [sized[int(i * step)] for i in range(MOVIES)], len(sized)


def extract(repo, commit, folders):
    """The chosen test folders under the cache; returns the cache's folder for the commit."""
    root = os.path.join(CACHE, commit)
    missing = [f for f in folders if not os.path.isdir(os.path.join(root, f))]
    if missing:
        os.makedirs(root, exist_ok=True)
        archive = subprocess.run(["git", "-C", repo, "archive", "--format=tar", commit, *missing],
                                 capture_output=True, check=True).stdout
        subprocess.run(["tar", "-x", "-C", root], input=archive, check=True)
    return root


def expected_image(root, folder, name):
    img = Image.open(os.path.join(root, folder, f"{name}.expected.png"))
    if img.mode in ("RGBA", "LA", "P"):
        img = img.convert("RGBA")
        back = Image.new("RGBA", img.size, (0, 0, 0, 255))
        img = Image.alpha_composite(back, img)
    return img.convert("RGB")


def matching_share(img, want, tolerance):
    """The share of the stage's pixels (but the menu button's) whose every channel is within
    tolerance of the expected render."""
    diff = ImageChops.difference(img.convert("RGB"), want)
    worst = ImageChops.lighter(ImageChops.lighter(*diff.split()[:2]), diff.split()[2])
    left, top, right, bottom = MENU_BUTTON
    worst.paste(0, (left, top, right, bottom))
    histogram = worst.histogram()
    counted = want.width * want.height - (right - left) * (bottom - top)
    return (sum(histogram[:tolerance + 1]) - (right - left) * (bottom - top)) / counted


def identical_share(a, b):
    return matching_share(a, b, 0)


# The page chromium shows each movie on: Ruffle from the server, as a site serves it; once the
# movie has drawn, the server is told and asked, until it answers, for the next movie.
# (Addresses a movie opens are denied: in the program its navigation rules decide, and the player
# page stays.)
SUITE_PAGE = """<!doctype html><html><head><meta charset="utf-8">
<style>html,body{margin:0;width:100%;height:100%;overflow:hidden;background:#000}
#p{display:block;width:100%;height:100%}</style>
<script src="/ruffle/ruffle.js"></script></head><body><script>
const i = Number(new URLSearchParams(location.search).get("i"));
const player = window.RufflePlayer.newest().createPlayer();
player.id = "p";
document.body.append(player);
// Drawn, as the program's player page tells it: the frame after Ruffle's first draw call once the
// movie runs.
let running = false, drawn = false;
for (const proto of [WebGL2RenderingContext.prototype, WebGLRenderingContext.prototype]) {
  for (const name of ["drawArrays", "drawElements", "drawArraysInstanced",
                      "drawElementsInstanced", "blitFramebuffer"]) {
    const original = proto[name];
    if (typeof original !== "function") continue;
    proto[name] = function (...args) {
      if (running && !drawn) {
        drawn = true;
        requestAnimationFrame(() => fetch("/drawn?i=" + i));
      }
      return original.apply(this, args);
    };
  }
}
player.addEventListener("loadeddata", () => { running = true; });
// A movie that saves a file (FileReference.save) would leave chromium's download notice over the
// next movies: no download starts.
const click = HTMLAnchorElement.prototype.click;
HTMLAnchorElement.prototype.click = function () {
  if (!this.hasAttribute("download")) click.call(this);
};
async function next() {
  const answer = await fetch("/next?i=" + i);
  if (answer.status === 200) location.replace("/suite.html?i=" + (i + 1));
  else setTimeout(next, 100);
}
next();
player.ruffle().load({url: "/movies/" + i + "/test.swf", publicPath: "/ruffle/",
  autoplay: "on", unmuteOverlay: "hidden", splashScreen: false, letterbox: "on",
  scale: "showAll", forceScale: true, backgroundColor: null, preferredRenderer: "wgpu-webgl",
  openUrlMode: "deny"});
</script></body></html>"""


def serve_movies(session, root, chosen):
    """Each movie's folder under /movies/<i>/, the page, and the two routes of its pacing."""
    for i, (folder, _, _) in enumerate(chosen):
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for f in files:
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, base).replace(os.sep, "/")
                kind = "application/x-shockwave-flash" if f.endswith(".swf") else None
                session.server.route(f"/movies/{i}/{rel}", harness.file_response(path, kind))
    session.server.route("/suite.html", harness.Response(200, "text/html", SUITE_PAGE.encode()))
    shot = set()
    session.server.route("/drawn", harness.Response(200, "text/plain", b""))
    session.server.route("/next", lambda req: harness.Response(
        200 if int(req.query.split("=")[1]) in shot else 404, "text/plain", b""))
    return shot


def shoot_program(session, root, folder, env, index):
    """The program started on one movie; its screenshot once the movie is on screen (None if it
    never was within 60 s) and the renderer Ruffle took."""
    files = {}
    base = os.path.join(root, folder)
    for dirpath, _, names in os.walk(base):
        for f in names:
            path = os.path.join(dirpath, f)
            with open(path, "rb") as fh:
                files[os.path.relpath(path, base)] = fh.read()
    app = session.start_zelmora(one_txt="\\test.swf", files=files, debug=True, env=env,
                                name=f"movie{index}")
    # A start the engine broke comes again (see the player page): the shot is of the start that
    # stayed on screen.
    shown = lambda: app.stdout().count("flash: on screen")  # noqa: E731
    img = None
    try:
        for _ in range(4):
            seen = shown()
            harness.wait_until(lambda: shown() > seen or "flash: the error page" in app.stdout()
                               or None, timeout=60, interval=0.05)
            time.sleep(SETTLE)
            img = bench_flash.grab(session)
            out = app.stdout()
            if out.rfind("renderer failed") < out.rfind("flash: on screen"):
                break
    except TimeoutError:
        img = None
    used = bench_flash.renderer_used(app)
    again = app.stdout().count("renderer failed")
    app.stop()
    return img, used, again


def shoot_chromium(session, chosen, shot):
    """chromium through every movie; {i: [screenshots]}."""
    shots = {}
    proc = bench_flash.start_chromium(session, session.server.url("/suite.html?i=0"), gl=True)
    try:
        for i in range(len(chosen)):
            try:
                session.server.wait_for_request(
                    lambda r, i=i: r.route == "/drawn" and r.query == f"i={i}", timeout=60)
                time.sleep(SETTLE)
                # chromium's GPU process may put a heavy first frame on screen a little later
                # than its page drew it: a second shot, and the better one counts.
                shots[i] = [bench_flash.grab(session)]
                time.sleep(1.0)
                shots[i].append(bench_flash.grab(session))
            except TimeoutError:
                print(f"  chromium: movie {i} ({chosen[i][0]}) never drew", flush=True)
            shot.add(i)
    finally:
        used = bench_flash.renderer_used(proc)
        proc.stop()
    return shots, used


def main():
    repo = os.environ.get("ZELMORA_RUFFLE_REPO")
    if not repo or subprocess.run(["git", "-C", repo, "rev-parse", "HEAD"],
                                  capture_output=True).returncode != 0:
        print("no copy of Ruffle's repository (ZELMORA_RUFFLE_REPO): its test movies cannot be "
              "drawn here")
        return 0
    commit = git(repo, "rev-parse", "HEAD").decode().strip()
    chosen, fitting = choose(repo, commit)
    root = extract(repo, commit, [f for f, _, _ in chosen])
    print(f"Ruffle {commit[:10]}: {fitting} one-frame movies at {STAGE[0]}x{STAGE[1]} with one "
          f"expected render; {len(chosen)} drawn here", flush=True)
    have_peer = "chromium" in SIDES and bench_flash.ensure_bench_packages() and \
        "chromium" in common.peers()
    results = {}  # side -> {i: (share, identical to chromium)}
    shots = {}
    renderers = {}
    restarts = {}
    with harness.Session("bench_flash_suite", size=(*STAGE, 24), wm=True) as s:
        dist = harness.dist_dir()
        for name in sorted(os.listdir(os.path.join(dist, "ruffle"))):
            kind = bench_flash.TYPES.get(os.path.splitext(name)[1], "application/octet-stream")
            s.server.route(f"/ruffle/{name}",
                           harness.file_response(os.path.join(dist, "ruffle", name), kind))
        shot = serve_movies(s, root, chosen)
        t0 = time.monotonic()
        if have_peer:
            shots["chromium"], renderers["chromium"] = shoot_chromium(s, chosen, shot)
            print(f"  chromium: {len(shots['chromium'])} movies in {time.monotonic() - t0:.0f} s, "
                  f"load {os.getloadavg()[0]:.1f}", flush=True)
        program_sides = {"zelmora": {}, "zelmora-high": {"ZELMORA_FLASH_QUALITY": "high"}}
        for side, env in program_sides.items():
            if side not in SIDES:
                continue
            t0 = time.monotonic()
            shots[side], used = {}, set()
            for i, (folder, _, _) in enumerate(chosen):
                img, renderer, again = shoot_program(s, root, folder, env, i)
                used.add(renderer)
                restarts[side] = restarts.get(side, 0) + again
                if img is None:
                    print(f"  {side}: movie {i} ({folder}) never showed", flush=True)
                else:
                    shots[side][i] = img
            renderers[side] = ", ".join(sorted(used))
            print(f"  {side}: {len(shots[side])} movies in {time.monotonic() - t0:.0f} s, "
                  f"load {os.getloadavg()[0]:.1f}", flush=True)

        artifacts = os.path.join(s.artifacts, "suite")
        os.makedirs(artifacts, exist_ok=True)
        for side, taken in shots.items():
            results[side] = {}
            for i, (folder, name, _) in enumerate(chosen):
                if i not in taken:
                    continue
                want = expected_image(root, folder, name)
                if isinstance(taken[i], list):
                    taken[i] = max(taken[i], key=lambda img: matching_share(img, want, TOLERANCE))
                share = matching_share(taken[i], want, TOLERANCE)
                same = identical_share(taken[i], shots["chromium"][i]) \
                    if side != "chromium" and i in shots.get("chromium", {}) else None
                results[side][i] = (share, same)
                taken[i].save(os.path.join(artifacts, f"{i:03d}-{side}.png"))

    n = len(chosen)
    print(f"\nmovies within {TOLERANCE} levels a channel of Ruffle's expected render on "
          f">= {SHARE:.0%} of the stage ({n} movies, load average {os.getloadavg()[0]:.1f}):")
    for side, got in results.items():
        passed = sum(share >= SHARE for share, _ in got.values())
        same = [s for _, s in got.values() if s is not None]
        identical = f", pixel-identical to chromium's: {sum(v == 1.0 for v in same)} of " \
            f"{len(same)}" if same else ""
        median = statistics.median(share for share, _ in got.values()) if got else 0
        again = f"; {restarts[side]} starts failed and came again" if side in restarts else ""
        print(f"  {side:14s} {passed} of {n} (median share {median:.3f}; renderer "
              f"{renderers.get(side, '?')}{again}){identical}")
        common.record(f"Ruffle's one-frame suite, movies within tolerance, {side}", passed,
                      None, None, goal=n)
    print("\nper movie (share of the stage within tolerance; * below the line):")
    for i, (folder, _, _) in enumerate(chosen):
        cells = []
        for side in results:
            share = results[side].get(i, (None, None))[0]
            cells.append(f"{side} {'-' if share is None else f'{share:.3f}'}"
                         f"{'*' if share is not None and share < SHARE else ' '}")
        print(f"  {folder[len(SWFS) + 1:]:60s} " + "  ".join(cells))
    return 0


if __name__ == "__main__":
    sys.exit(main())
