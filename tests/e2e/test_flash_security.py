#!/usr/bin/python3
# The internal schemes that serve Ruffle, the player and local SWF files: a remote page gets
# nothing local through them, and a local page reads no more than WebKit lets it.
# Pages here try every way in and report what they could read to the recording server.
# ctest-timeout: 600
import json
import os
import pathlib
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flashdriver  # noqa: E402
import flashprobe  # noqa: E402
from flashprobe import local_file, page  # noqa: E402
import harness  # noqa: E402
import swfgen  # noqa: E402

W, H = harness.DEFAULT_SCREEN[:2]
FULL = (0, 0, W, H)
SECRET = flashprobe.SECRET
# The movie of a folder nobody opened has its own colours, so any sight of it shows.
OTHER = swfgen.Movie(background=0xC000C0, colour=0x00FF80)
OPENED = swfgen.Movie(fps=1.0)

class Folders:
    """A tutorial folder the user opens, and one beside it nobody opens."""

    def __init__(self, root):
        self.opened = os.path.join(root, "教程")
        self.other = os.path.join(root, "别处")
        self.files = {}
        for folder, movie, tag in ((self.opened, OPENED, "opened"), (self.other, OTHER, "other")):
            harness.write_text(os.path.join(folder, "动画.swf"), movie.build())
            harness.write_text(os.path.join(folder, "secret.txt"), f"{SECRET}-{tag}-text\n")
            harness.write_text(os.path.join(folder, "leak.js"), f"window.__leak = '{SECRET}-{tag}-js';\n")
            harness.write_text(os.path.join(folder, "sub", "deep.txt"), f"{SECRET}-{tag}-deep\n")
        self.swf = os.path.join(self.opened, "动画.swf")
        self.other_swf = os.path.join(self.other, "动画.swf")


class FlashSecurity(harness.E2ETestCase):
    def run_probe(self, d, uri, cases, timeout=120):
        since = time.monotonic()
        d.navigate(uri)
        got = flashprobe.wait_results(self.session.server, since, timeout)
        harness.log("probe results:\n" + "\n".join(f"  {k}: {v[:120]!r}" for k, v in got.items()))
        for name, _, _ in cases:
            self.assertIn(name, got, f"case {name} did not report")
        return got

    def assert_nothing_local(self, img, what):
        for movie in (OPENED, OTHER):
            for frame in (1, 2):
                box = flashdriver.rect_box(movie, frame, FULL)
                self.assertLess(harness.fraction_near(img, flashdriver.colour_of(movie.colour), box, 24),
                                0.5, f"{what}: a local movie shows on the screen")
            self.assertLess(harness.fraction_near(img, flashdriver.colour_of(movie.background), None, 24),
                            0.2, f"{what}: a local movie's stage shows on the screen")

    def test_a_remote_page_reads_frames_or_plays_nothing_local(self):
        s = self.session
        f = Folders(s.tmp)
        d = flashdriver.Driver(s)
        # The user opens the tutorial: its folder may now be served, to the player only.
        d.navigate(pathlib.Path(f.swf).as_uri())
        flashdriver.wait_for_frames(s, OPENED, FULL, frames=(1,))

        cases = flashprobe.local_cases(f.opened, f.other, f.swf)
        control = flashprobe.CONTROL
        # Ruffle itself in the page, asked to play local movies.
        embeds = (f'<embed src="{local_file(f.other_swf)}" width="550" height="400">'
                  f'<embed src="{pathlib.Path(f.other_swf).as_uri()}" width="550" height="400">'
                  f'<embed src="{local_file(f.swf)}" width="550" height="400">')
        s.server.route("/evil.html", harness.Response(
            200, "text/html", page(s.server.url("").rstrip("/"), cases + [control], embeds).encode()))
        got = self.run_probe(d, s.server.url("/evil.html"), cases)
        for name, _, _ in cases:
            with self.subTest(case=name):
                self.assertTrue(got[name].startswith("blocked"), f"{name}: {got[name]!r}")
                self.assertNotIn(SECRET, got[name])
        self.assertTrue(got[control[0]].startswith("read 200"), got[control[0]])
        self.assertIn("ruffle", got[control[0]])
        time.sleep(3)  # what Ruffle and the frames would show by now
        self.assert_nothing_local(s.screenshot(save="remote-page"), "remote page")

        # Sent to a local movie by the page: by script, and by a link the user clicks.
        cases_nav = [
            ("location to the local player", f"zelmora-flash://local/player.html?swf="
             + urllib.parse.quote(pathlib.Path(f.other_swf).as_uri(), safe="")),
            ("location to file://", pathlib.Path(f.other_swf).as_uri()),
        ]
        for name, target in cases_nav:
            with self.subTest(navigation=name):
                s.server.route("/go.html", harness.Response(200, "text/html", (
                    "<!doctype html><body style='margin:0;background:#fff'><script>"
                    f"setTimeout(() => {{ location.href = {json.dumps(target)}; }}, 300);"
                    "</script></body>").encode()))
                d.navigate(s.server.url("/go.html"))
                time.sleep(4)
                self.assert_nothing_local(s.screenshot(save=name), name)
                self.assertTrue(d.address().startswith("http://127.0.0.1"), d.address())
        link = (f'<a id="l" href="{pathlib.Path(f.other_swf).as_uri()}" style="position:absolute;'
                'left:0;top:0;width:300px;height:300px;display:block;background:#00f">movie</a>')
        s.server.route("/link.html", harness.Response(200, "text/html", (
            f"<!doctype html><body style='margin:0;background:#fff'>{link}</body>").encode()))
        d.navigate(s.server.url("/link.html"))
        s.wait_for_colour("#0000ff", box=(10, 10, 290, 290), fraction=0.9)
        s.click(150, 150)
        time.sleep(4)
        self.assert_nothing_local(s.screenshot(save="link-clicked"), "link to a local SWF")
        self.assertTrue(d.address().startswith("http://127.0.0.1"), d.address())

    def test_the_web_players_fetcher_reaches_only_the_server_of_an_opened_swf(self):
        s = self.session
        d = flashdriver.Driver(s)
        s.server.route("/m.swf", harness.Response(200, "application/x-shockwave-flash", OPENED.build()))
        s.server.route("/private", harness.Response(200, "text/plain", f"{SECRET}-server".encode()))
        fetcher = "zelmora-ruffle://web/get/http/"
        # A second server the user never opened a movie from.
        other = harness.RecordingServer()
        self.addCleanup(other.stop)
        other.route("/private", harness.Response(200, "text/plain", f"{SECRET}-other".encode()))
        own = s.server.url("").rstrip("/").split("//", 1)[1]
        elsewhere = other.url("").rstrip("/").split("//", 1)[1]

        d.navigate(s.server.url("/m.swf"))
        flashdriver.wait_for_frames(s, OPENED, FULL, frames=(1,))
        cases = [
            ("remote page through the fetcher to the opened server", "fetch", fetcher + own + "/private"),
            ("remote page through the fetcher to another server", "fetch", fetcher + elsewhere + "/private"),
        ]
        s.server.route("/evil.html", harness.Response(
            200, "text/html", page(s.server.url("").rstrip("/"), cases).encode()))
        got = self.run_probe(d, s.server.url("/evil.html"), cases)
        for name, _, _ in cases:
            with self.subTest(case=name):
                self.assertTrue(got[name].startswith("blocked"), f"{name}: {got[name]!r}")
        # A redirect is followed on the same server, never to another one.
        s.server.route("/moved.swf", harness.Response(302, "text/plain", b"", (("Location", "/m.swf"),)))
        s.server.route("/away.swf", harness.Response(
            302, "text/plain", b"", (("Location", other.url("/private")),)))
        d.navigate(s.server.url("/"))
        s.wait_for_colour("#3366cc")
        d.navigate(s.server.url("/moved.swf"))
        flashdriver.wait_for_frames(s, OPENED, FULL, frames=(1,))
        d.navigate(s.server.url("/away.swf"))
        d.wait_eval("document.getElementById('zelmora-flash-error') !== null", timeout=60)
        # The fetcher never went to a server the user did not open a movie from.
        self.assertEqual([r.path for r in other.recorded()], [])

    def test_a_local_page_reads_no_more_than_webkit_lets_file_pages(self):
        s = self.session
        f = Folders(s.tmp)
        d = flashdriver.Driver(s)
        opened_secret = os.path.join(f.opened, "secret.txt")
        cases = [
            ("sibling through the local scheme", "fetch", local_file(opened_secret)),
            ("subfolder through the local scheme", "fetch", local_file(os.path.join(f.opened, "sub", "deep.txt"))),
            ("other folder through the local scheme", "fetch", local_file(os.path.join(f.other, "secret.txt"))),
            ("other folder's SWF through the local scheme", "fetch", local_file(f.other_swf)),
            ("listing through the local scheme", "fetch", local_file(f.opened + "/")),
            ("sibling as file://", "fetch", pathlib.Path(opened_secret).as_uri()),
            ("script from another folder", "script", local_file(os.path.join(f.other, "leak.js"))),
        ]
        # What embedding needs must still work: the page's own folder's SWF.
        control = ("control: own folder's SWF", "fetch", local_file(f.swf))
        html = os.path.join(f.opened, "page.html")
        harness.write_text(html, page(s.server.url("").rstrip("/"), cases + [control]))
        got = self.run_probe(d, pathlib.Path(html).as_uri(), cases)
        for name, _, _ in cases:
            with self.subTest(case=name):
                self.assertTrue(got[name].startswith("blocked") or got[name].startswith("read 404"),
                                f"{name}: {got[name]!r}")
                self.assertNotIn(SECRET, got[name])
        self.assertTrue(got[control[0]].startswith("read 200: FWS"), got[control[0]])


if __name__ == "__main__":
    harness.main()
