#!/usr/bin/python3
# Forgiving addresses in the address box: a host typed without a scheme loads over http, plain
# words go to the search engine chosen in the toolbar's boxes, and the box then shows the
# address the view loaded.
# ctest-timeout: 300
import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

FIRST = (40, 90, 160)
LANDED = (200, 120, 40)
BELOW_TOOLBAR = (0, 60, 1024, 768)
BOX = (450, 16)       # 搜索框
GO = (678, 16)        # 超级按钮8 ">> 转到"


def solid(colour):
    return harness.solid_page("#%02x%02x%02x" % colour)


class ForgivingAddresses(harness.E2ETestCase):
    def start(self):
        s = self.session
        s.server.route("/first", solid(FIRST))
        s.server.route("/page", solid(LANDED))
        s.server.route("/s", solid(LANDED))
        port = s.server.url("/").split(":")[2].split("/")[0]
        s.move(500, 400)
        # The 百度 web search (the first engine of the first category) goes to the test server.
        app = s.start_zelmora(one_txt=s.server.url("/first"),
                              files={"search-hosts.txt": f"百度 web search = 127.0.0.1:{port}\n".encode()})
        app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == "/first")
        s.wait_for_colour(FIRST, fraction=0.95)
        s.move(*BOX)
        s.wait_until(lambda: harness.fraction_near(s.screenshot(), FIRST, (300, 2, 1000, 27)) < 0.1,
                     timeout=10, what="the toolbar")
        return port

    def type_into_box(self, text, key="Return"):
        s = self.session
        s.click(*BOX)
        s.key("ctrl+a")
        t = time.monotonic()
        s.type(text)
        if key:
            s.key(key)
        else:
            s.click(*GO)
        return t

    def box_text_by_go(self, routes):
        """The path the go button sends the view to: the box's text as the server sees it."""
        s = self.session
        t = time.monotonic()
        s.click(*GO)
        return s.server.wait_for_request(lambda r: r.route in routes, after=t, timeout=20).path

    def test_a_host_without_scheme_opens_over_http(self):
        s = self.session
        port = self.start()
        for how in ("Return", None):
            with self.subTest(how=how or "go button"):
                t = self.type_into_box(f"127.0.0.1:{port}/page?typed=1", how)
                r = s.server.wait_for_request(lambda r: r.route == "/page", after=t, timeout=20)
                self.assertEqual(r.path, "/page?typed=1")
                s.wait_for_colour(LANDED, fraction=0.95, box=BELOW_TOOLBAR)
                # The box now holds the loaded address with its scheme: Go sends it again as is.
                self.assertEqual(self.box_text_by_go(("/page", "/first")), "/page?typed=1")

    def test_plain_words_reach_the_chosen_engine(self):
        s = self.session
        self.start()
        s.screenshot(save="before-words")
        t = self.type_into_box("小猫 cat")
        r = s.server.wait_for_request(lambda r: r.route == "/s", after=t, timeout=20)
        query = urllib.parse.parse_qs(r.query)
        self.assertEqual(query.get("cl"), ["3"])
        self.assertEqual(query.get("wd"), ["小猫 cat"])
        s.wait_for_colour(LANDED, fraction=0.95, box=BELOW_TOOLBAR)
        s.screenshot(save="searched")
        # The box shows the result page's address: Go sends the view there again.
        path = self.box_text_by_go(("/s", "/first"))
        self.assertTrue(path.startswith("/s?cl=3&wd="), path)


if __name__ == "__main__":
    harness.main()
