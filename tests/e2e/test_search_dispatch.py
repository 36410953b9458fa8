#!/usr/bin/python3
# Searching through the toolbar with real clicks and keys: search-hosts.txt points three
# services at the recording server, which sees exactly the path each engine builds.
# ctest-timeout: 400
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# Screen positions of the toolbar's units (the toolbar lies at top 2; its units 4 lower).
CATEGORY_BOX = (702 + 40, 2 + 4 + 10)
ENGINE_BOX = (782 + 40, 2 + 4 + 10)
SEARCH_BUTTON = (861 + 28, 2 + 4 + 10)
ADDRESS_BOX = (286 + 180, 2 + 4 + 10)

QUERY = "中文 a&b"
QUERY_TYPED_AS_SENT = "%E4%B8%AD%E6%96%87%20a&b"  # WebKit escapes the blank and the Chinese
# Built as %..%20%61%26%62; WebKit sends unreserved ASCII unescaped, the & stays escaped.
QUERY_ENCODED_AS_SENT = "%E4%B8%AD%E6%96%87%20a%26b"


class Search(harness.E2ETestCase):
    wm = True

    def setUp(self):
        super().setUp()
        s = self.session
        s.server.route("/start", harness.solid_page("#e0e0e0"))
        host = f"127.0.0.1:{s.server.port}"
        hosts = (f"百度 web search = {host}\n"
                 f"Live search = {host}\n"
                 f"太平洋 download search = {host}\n")
        self.app = s.start_zelmora(one_txt=s.server.url("/start"),
                                   files={"search-hosts.txt": hosts.encode("utf-8")})
        self.app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == "/start")
        s.wait_for_colour((0xe0, 0xe0, 0xe0), fraction=0.9)

    def show_toolbar(self):
        s = self.session
        s.move(400, 12)
        # The toolbar's white band replaces the page's grey at the top.
        s.wait_until(lambda: harness.near(harness.pixel(s.screenshot(), 500, 27), (255, 255, 255), 24),
                     timeout=10, what="the toolbar to show")

    def choose(self, box, index):
        """Opens a combo box with a click and picks the item at index with the keyboard."""
        s = self.session
        s.move(*box)
        s.click(*box)
        time.sleep(0.6)
        s.key("Home")
        for _ in range(index):
            s.key("Down")
        s.key("Return")
        time.sleep(0.4)

    def type_query(self, text):
        s = self.session
        s.click(*ADDRESS_BOX)
        s.key("ctrl+a", "BackSpace")
        s.type(text)

    def box_text(self):
        """The address box's text, read through the clipboard."""
        s = self.session
        s.click(*ADDRESS_BOX)
        s.key("ctrl+a", "ctrl+c")
        time.sleep(0.3)
        out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=s.env,
                             capture_output=True, timeout=10)
        return out.stdout.decode("utf-8", "replace")

    def search(self, category, engine, route):
        s = self.session
        self.show_toolbar()
        self.choose(CATEGORY_BOX, category)
        self.choose(ENGINE_BOX, engine)
        self.type_query(QUERY)
        s.server.clear()
        s.move(*SEARCH_BUTTON)
        s.click(*SEARCH_BUTTON)
        return s.server.wait_for_request(lambda r: r.route == route, timeout=30)

    def test_typed_entry_sends_the_query_as_typed(self):
        r = self.search(0, 0, "/s")
        self.assertEqual(r.path, "/s?cl=3&wd=" + QUERY_TYPED_AS_SENT)

    def test_twice_entry_puts_the_query_in_both_places(self):
        r = self.search(4, 7, "/download.jsp")
        self.assertEqual(r.path, "/download.jsp?title=" + QUERY_TYPED_AS_SENT + "&q=" +
                         QUERY_TYPED_AS_SENT + "&qx=")

    def test_encoded_entry_sends_utf8_escapes_and_the_box_keeps_the_users_text(self):
        s = self.session
        released = []

        def slow_result(request):
            # Hold the answer back, so the box can be read before the result page arrives.
            harness.wait_until(lambda: released, timeout=30, what="the test to release the page")
            return harness.solid_page("#c0ffc0")

        s.server.route("/results.aspx", slow_result)
        r = self.search(0, 9, "/results.aspx")
        self.assertEqual(r.path, "/results.aspx?q=" + QUERY_ENCODED_AS_SENT)
        self.assertEqual(self.box_text(), QUERY)
        released.append(True)
        s.wait_for_colour((0xc0, 0xff, 0xc0), fraction=0.8, box=(0, 40, 1024, 768))
        self.show_toolbar()
        s.wait_until(lambda: "/results.aspx?q=" in self.box_text(), timeout=20,
                     what="the result page's address in the box")

    def test_open_engine_box_of_image_search(self):
        s = self.session
        self.show_toolbar()
        self.choose(CATEGORY_BOX, 1)
        s.click(*ENGINE_BOX)
        time.sleep(1.0)
        s.save(s.screenshot(), "image-search-engines-open")
        s.key("Escape")
        # Where the lists lay, the page shows again.
        s.wait_for_colour((0xe0, 0xe0, 0xe0), fraction=0.98, box=(702, 40, 862, 240), timeout=5)


if __name__ == "__main__":
    harness.main()
