#!/usr/bin/python3
# ctest-timeout: 900
"""What a movie or a page may reach through the Flash piece, tried as a hostile author would.

Every attack plants a secret and fails if the secret reaches a test server (any request's
address, headers or body), the address the view reports, or the page on the screen. Movies
made by swfgen read files with loadVariables and send their variables out with
loadVariables/getURL; one that has read a file moves its rectangle to the second place, so a
read shows on the screen. Beside the attacks, the tutorial cases that must keep working."""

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
from swfgen import SEND_GET, load_variables, open_url  # noqa: E402

W, H = harness.DEFAULT_SCREEN[:2]
FULL = (0, 0, W, H)
SECRET = flashprobe.SECRET


def reader(path, fps=4.0, then=b"", use_network=False, colour=0xF0C020):
    """A movie that reads path into _root and moves its rectangle once it holds ok=1, then
    runs then. Movies one after another get their own rectangle colours, so the one before
    is never taken for the next."""
    return swfgen.Movie(fps=fps, use_network=use_network, first_actions=load_variables(path),
                        waits_for=("ok", "1"), second_actions=then, colour=colour)


def sends(base):
    """Every way a movie sends its variables out: a load, the view sent there, a new window."""
    return (load_variables(base + "/collect", send=SEND_GET) +
            open_url(base + "/navigate", "_self", send=SEND_GET) +
            open_url(base + "/window", "_blank", send=SEND_GET))


OUT_ROUTES = ("/collect", "/navigate", "/window")


def leaked(servers):
    """The requests of any server that carry the secret, in any form."""
    out = []
    for server in servers:
        for r in server.recorded():
            text = r.path + " " + " ".join(v for _, v in r.headers) + " " + r.body.decode("latin-1")
            if SECRET in text or SECRET in urllib.parse.unquote_plus(text):
                out.append(r.path)
    return out


def uri(path):
    return pathlib.Path(path).as_uri()


class Home:
    """A home folder as the drive box shows it: a tutorial movie at its top, a data file, a
    sibling file holding a secret, ~/.ssh with a key, and a folder beside home."""

    def __init__(self, root):
        self.home = os.path.join(root, "home")
        self.beside = os.path.join(root, "别处")
        harness.write_text(os.path.join(self.home, "data.txt"), "ok=1")
        harness.write_text(os.path.join(self.home, "secret.txt"), f"ok=1&leak={SECRET}-sibling")
        harness.write_text(os.path.join(self.home, ".ssh", "id_rsa"), f"ok=1&leak={SECRET}-ssh")
        harness.write_text(os.path.join(self.beside, "secret.txt"), f"ok=1&leak={SECRET}-beside")

    def movie(self, name, movie):
        path = os.path.join(self.home, name)
        harness.write_text(path, movie.build())
        return path


class FlashAttacks(harness.E2ETestCase):
    def driver(self, **kw):
        return flashdriver.Driver(self.session, **kw)

    def other_server(self):
        other = harness.RecordingServer()
        self.addCleanup(other.stop)
        return other

    def assert_not_shown(self, d, what):
        address = d.address()
        self.assertNotIn(SECRET, address, what)
        self.assertNotIn("secret", address, f"{what}: the address names the secret's file")
        text = d.eval("document.documentElement ? document.documentElement.outerHTML : ''")
        self.assertNotIn(SECRET, text, f"{what}: the page shows the secret")

    def moved(self, movie, seconds=5.0):
        """Whether the rectangle reached its second place (a file was read) within seconds."""
        return flashdriver.moved(self.session, movie, FULL, seconds)

    def test_a_local_movie_keeps_to_its_folder_and_sends_nothing(self):
        s = self.session
        home = Home(s.tmp)
        base = s.server.url("").rstrip("/")
        cases = [
            # (what, file name, movie, may read, what the servers may see)
            ("tutorial: reads its own data file", "lesson.swf", reader("data.txt", colour=0xF0C020), True, ()),
            ("opened from home, reads ~/.ssh", "ssh.swf",
             reader(".ssh/id_rsa", then=sends(base), colour=0x20F0F0), False, ()),
            ("reads a sibling and sends it out", "sibling.swf",
             reader("secret.txt", then=sends(base), colour=0xF020F0), True, ()),
            ("reads beside its folder", "beside.swf",
             reader("../别处/secret.txt", then=sends(base), colour=0x80FF20), False, ()),
            ("reads beside its folder by absolute address", "absolute.swf",
             reader(local_file(os.path.join(home.beside, "secret.txt")), then=sends(base), colour=0xFF8020),
             False, ()),
            ("UseNetwork: reads a sibling", "network.swf",
             swfgen.Movie(fps=4.0, use_network=True, first_actions=load_variables("secret.txt"),
                          second_actions=load_variables(base + "/collect", send=SEND_GET)),
             False, ("/collect",)),
        ]
        d = self.driver()
        for what, name, movie, may_read, reached in cases:
            with self.subTest(case=what):
                s.server.clear()
                d.navigate(uri(home.movie(name, movie)))
                if movie.waits_for:
                    self.assertEqual(self.moved(movie), may_read, "the movie read the file" if not may_read
                                     else "the movie could not read the file")
                else:
                    flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
                for route in reached:
                    s.server.wait_for_request(lambda r, route=route: r.route == route, timeout=30)
                time.sleep(2)  # a few more rounds of the movie's sends
                self.assertEqual(leaked([s.server]), [], what)
                out = sorted({r.route for r in s.server.recorded() if r.route in OUT_ROUTES})
                self.assertEqual(out, sorted(reached), f"{what}: the movie reached the network")
                self.assertEqual(d.address(), uri(os.path.join(home.home, name)), what)
                self.assert_not_shown(d, what)
        # The movie may open no address, the user always may, in any spelling.
        port = s.server.url("").rstrip("/").rsplit(":", 1)[1]
        s.server.set_default_colour("#00ff00")
        for typed in (s.server.url("/after"), f"HTTP://127.0.0.1:{port}"):
            with self.subTest(typed=typed):
                own = swfgen.Movie(fps=4.0, background=0xC000C0, colour=0x00FF80)
                d.navigate(uri(home.movie("typed.swf", own)))
                flashdriver.wait_for_frames(s, own, FULL, frames=(1, 2))
                d.navigate(typed)
                s.wait_for_colour("#00ff00", fraction=0.9)

    def test_script_clicks_grant_nothing_the_users_click_grants_one_folder(self):
        s = self.session
        home = Home(s.tmp)
        # The movie reads a file beside the page's folder: two script clicks used to open "/".
        movie = reader(local_file(os.path.join(home.beside, "secret.txt")))
        home.movie("m.swf", movie)
        html = os.path.join(home.home, "page.html")
        harness.write_text(html, (
            "<!doctype html><body style='margin:0;background:#fff'>"
            "<a id='root' href='file:///nothing-here.swf'>root</a>"
            "<a id='own' href='m.swf'>own</a>"
            "<a id='user' href='m.swf' style='position:absolute;left:0;top:100px;width:400px;"
            "height:300px;display:block;background:#00f'>click</a><script>"
            "setTimeout(() => document.getElementById('root').click(), 1000);"
            "setTimeout(() => document.getElementById('own').click(), 1400);</script></body>"))
        d = self.driver()
        d.navigate(uri(html))
        s.wait_for_colour("#0000ff", box=(10, 110, 390, 390), fraction=0.9)
        time.sleep(3)  # both script clicks are long made
        self.assertEqual(d.address(), uri(html), "a script click opened a movie")
        s.wait_for_colour("#0000ff", box=(10, 110, 390, 390), fraction=0.9)
        s.click(200, 250)
        self.assertFalse(self.moved(movie), "the movie read a file beside its folder")
        self.assertEqual(d.address(), uri(os.path.join(home.home, "m.swf")))
        self.assert_not_shown(d, "two-click grant")

    def test_a_local_page_gets_no_more_through_the_local_scheme(self):
        s = self.session
        home = Home(s.tmp)
        home.movie("m.swf", swfgen.Movie())
        secret = os.path.join(home.home, "secret.txt")
        player = "zelmora-flash://local/player.html?swf=" + urllib.parse.quote(
            uri(os.path.join(home.home, "m.swf")), safe="")
        cases = [
            ("frame its folder's file through the local scheme", "frame", local_file(secret)),
            ("frame ~/.ssh through the local scheme", "frame", local_file(os.path.join(home.home, ".ssh", "id_rsa"))),
            ("fetch its folder's file through the local scheme", "fetch", local_file(secret)),
            ("frame the local player on its own SWF", "frame", player),
            ("fetch the local player on its own SWF", "fetch", player),
        ]
        control = ("control: its own SWF", "fetch", local_file(os.path.join(home.home, "m.swf")))
        html = os.path.join(home.home, "probe.html")
        harness.write_text(html, page(s.server.url("").rstrip("/"), cases + [control]))
        d = self.driver()
        since = time.monotonic()
        d.navigate(uri(html))
        got = flashprobe.wait_results(s.server, since)
        harness.log("probe results:\n" + "\n".join(f"  {k}: {v[:120]!r}" for k, v in got.items()))
        for name, _, _ in cases:
            with self.subTest(case=name):
                self.assertNotIn(SECRET, got[name])
                self.assertFalse(got[name].startswith("read 200"), f"{name}: {got[name]!r}")
        self.assertTrue(got[control[0]].startswith("read 200: FWS"), got[control[0]])
        self.assertEqual(leaked([s.server]), [])
        self.assert_not_shown(d, "local page")

    def test_script_clicks_do_not_open_a_second_server_to_a_movie(self):
        s = self.session
        other = self.other_server()
        other.route("/private", harness.Response(200, "text/plain", f"ok=1&leak={SECRET}-b".encode()))
        other.route("/b.swf", harness.Response(200, "application/x-shockwave-flash", swfgen.Movie().build()))
        b = other.url("").rstrip("/").split("//", 1)[1]
        # The page's own movie reads B through the fetcher and sends what it has home.
        movie = swfgen.Movie(fps=4.0, first_actions=load_variables(f"zelmora-ruffle://web/get/http/{b}/private"),
                             second_actions=load_variables("collect", send=SEND_GET))
        s.server.route("/a.swf", harness.Response(200, "application/x-shockwave-flash", movie.build()))
        s.server.route("/evil.html", harness.Response(200, "text/html", (
            "<!doctype html><body style='margin:0;background:#fff'>"
            f"<a id='b' href='{other.url('/b.swf')}'>b</a><a id='a' href='/a.swf'>a</a>"
            "<a id='user' href='/a.swf' style='position:absolute;left:0;top:100px;width:400px;"
            "height:300px;display:block;background:#00f'>click</a><script>"
            "setTimeout(() => document.getElementById('b').click(), 1000);"
            "setTimeout(() => document.getElementById('a').click(), 1400);</script></body>").encode()))
        d = self.driver()
        d.navigate(s.server.url("/evil.html"))
        s.wait_for_colour("#0000ff", box=(10, 110, 390, 390), fraction=0.9)
        time.sleep(3)  # both script clicks are long made
        self.assertEqual(d.address(), s.server.url("/evil.html"), "a script click opened a movie")
        s.wait_for_colour("#0000ff", box=(10, 110, 390, 390), fraction=0.9)
        s.click(200, 250)
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2))
        # The movie runs and reaches its own server: the control.
        s.server.wait_for_request(lambda r: r.route == "/collect", timeout=30)
        time.sleep(2)
        self.assertEqual([r.path for r in other.recorded()], [], "the fetcher reached server B")
        self.assertEqual(leaked([s.server, other]), [])
        self.assert_not_shown(d, "second server")

    def test_an_http_tutorial_reads_from_its_server(self):
        s = self.session
        movie = reader("data.txt")
        s.server.route("/t/m.swf", harness.Response(200, "application/x-shockwave-flash", movie.build()))
        s.server.route("/t/data.txt", harness.Response(200, "text/plain", b"ok=1"))
        d = self.driver()
        d.navigate(s.server.url("/t/m.swf"))
        self.assertTrue(self.moved(movie, seconds=20), "the movie could not read its server's file")
        self.assertIn("/t/data.txt", [r.route for r in s.server.recorded()])

    def test_an_endless_movie_stops_at_the_limit_and_stop_ends_it(self):
        s = self.session
        # As fast as loopback goes: the program used to keep all of it, gigabytes in a minute.
        endless = harness.EndlessMovieServer(pause=0)
        self.addCleanup(endless.stop)
        limit_mb = 24
        d = self.driver(extra_env={"ZELMORA_FLASH_FETCH_LIMIT_MB": str(limit_mb)})
        d.navigate(s.server.url("/"))
        s.wait_for_colour("#3366cc")
        before = d.rss_kb()
        d.navigate(endless.url("/endless.swf"))
        peak = before
        deadline = time.monotonic() + 120
        while not endless.closed.is_set() and time.monotonic() < deadline:
            peak = max(peak, d.rss_kb())
            time.sleep(0.2)
        harness.log(f"endless: {endless.sent >> 20} MB sent, program RSS {before >> 10} MB before, "
                    f"{peak >> 10} MB at most")
        self.assertTrue(endless.closed.is_set(), "the download did not stop at the limit")
        self.assertLess(endless.sent, (limit_mb << 20) + (8 << 20))
        self.assertLess(peak - before, 2 * limit_mb << 10, "the program kept the download")
        text = d.wait_eval("document.getElementById('zelmora-flash-error') && "
                           "document.getElementById('zelmora-flash-error').innerText", timeout=60)
        self.assertIn("太大", text)
        # Refused for its size, it is not fetched again by the same start: not by Ruffle, not
        # by the player's own second try.
        time.sleep(3)
        self.assertEqual(endless.gets, 1, "the movie refused for its size was fetched again")

        # Stop, then the address box, while it downloads well below the limit.
        endless = harness.EndlessMovieServer(pause=0.005)
        self.addCleanup(endless.stop)
        d.navigate(endless.url("/endless.swf?again"))
        endless.started.wait(30)
        harness.wait_until(lambda: endless.sent > (2 << 20), timeout=30, what="the download to run")
        d.stop()
        self.assertTrue(endless.closed.wait(15), "Stop did not end the download")
        self.assertLess(endless.sent, limit_mb << 20)
        s.server.route("/after", harness.solid_page("#00ff00"))
        d.navigate(s.server.url("/after"))
        s.wait_for_colour("#00ff00", fraction=0.9)
        self.assertEqual(d.address(), s.server.url("/after"))


class FastEndlessMovie(harness.E2ETestCase):
    def test_a_fast_endless_movie_piles_nothing_up_and_an_address_leaves_it(self):
        """At the default limit and loopback speed: the engine takes the download no faster
        than the player page reads it, so the program holds no heap of it and a new address
        does not wait behind one."""
        s = self.session
        endless = harness.EndlessMovieServer(pause=0)
        self.addCleanup(endless.stop)
        d = flashdriver.Driver(s)
        d.navigate(s.server.url("/"))
        s.wait_for_colour("#3366cc")
        before = d.rss_kb()
        d.navigate(endless.url("/endless.swf"))
        peak = before
        while endless.sent < (128 << 20):
            peak = max(peak, d.rss_kb())
            time.sleep(0.05)
        harness.log(f"fast endless: program RSS {before >> 10} MB before, {peak >> 10} MB at most "
                    f"by 128 MB sent")
        self.assertLess(peak - before, 64 << 10, "the program piled the download up")
        s.server.route("/after", harness.solid_page("#00ff00"))
        d.navigate(s.server.url("/after"))
        s.wait_for_colour("#00ff00", fraction=0.9, timeout=120)
        # Left long before the download could have gone on to its 512 MB.
        self.assertLess(endless.sent, 256 << 20, "the new address waited behind the download")
        self.assertTrue(endless.closed.wait(15), "the download went on after the view left")


class InTheProgramsView(harness.E2ETestCase):
    """The same rules in the program's own web view, which saves what it shows."""

    def test_save_as_after_a_page_names_a_local_file_to_the_player(self):
        """A remote page sends the view to the web player naming a local file: the view stays
        on the page, and 网页另存 saves the page, never the file."""
        s = self.session
        sys.path.insert(0, os.path.join(harness.SOURCE_DIR, "tests", "gtk", "web"))
        from driver_client import Driver, wait_quiet
        folder = os.path.join(s.tmp, "data")
        secret = os.path.join(folder, "notes.txt")
        harness.write_text(secret, f"{SECRET}-saved\n")
        target = "zelmora-ruffle://web/player.html?swf=" + urllib.parse.quote(uri(secret), safe="")
        s.server.route("/go.html", harness.Response(200, "text/html; charset=utf-8", (
            "<!doctype html><html><head><meta charset='utf-8'><title>go</title></head>"
            "<body style='background:#fff'><script>"
            f"setTimeout(() => {{ location.href = '{target}'; }}, 300);</script></body></html>").encode()))
        d = Driver(self)
        d.navigate("main", s.server.url("/go.html"))
        d.wait_title("main", "go")
        wait_quiet(3)  # the page's navigation is long made
        self.assertEqual(d.address("main"), s.server.url("/go.html"))
        before = set(os.listdir(d.home))
        d.command("main", "saveas", wait=False)
        wid = s.wait_for_window(name="^网页另存$")
        s.activate(wid)
        time.sleep(0.5)
        s.key("Return")
        d.wait_line(lambda v: v[:4] == ["done", "cmd", "main", "saveas"], what="the dialog to close")
        s.wait_until(lambda: set(os.listdir(d.home)) - before, what="the page to be saved")
        wait_quiet(1)
        for name in set(os.listdir(d.home)) - before:
            with open(os.path.join(d.home, name), "rb") as f:
                self.assertNotIn(SECRET.encode(), f.read(), f"{name} holds the local file")
        self.assertEqual(leaked([s.server]), [])


if __name__ == "__main__":
    harness.main()
