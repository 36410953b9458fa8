#!/usr/bin/python3
# Loading feedback in the web view: while the server holds a page back, a thin line at the top
# edge of the view shows the load's progress without moving the page; it goes when the load
# ends and when it is stopped; 停止 stays visible beside it.
# ctest-timeout: 300
import os
import sys
import ctypes
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

LINE = (0x1a, 0x73, 0xe8)
PAGE = (224, 224, 224)
HELD = (60, 160, 60)
STOP = (148, 14)       # 超级按钮3 "停止": toolbar at window row 2, the button 4 px lower
TOOLBAR_BOTTOM = 28    # the toolbar (window rows 2 to 27) covers the main view's top two rows


def solid(colour):
    return harness.solid_page("#%02x%02x%02x" % colour)


def line_rows(img, x, top, bottom):
    px = img.load()
    return [y for y in range(top, bottom) if harness.near(px[x, y], LINE, 40)]


def line_width(img, y):
    """How far from the left the line's colour reaches on row y."""
    px = img.load()
    x = 0
    while x < img.width and harness.near(px[x, y], LINE, 40):
        x += 1
    return x


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class Pointer:
    """The pointer's shape on a display, read through XFixes."""

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xfixes = ctypes.CDLL("libXfixes.so.3")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
        self.xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        self.dpy = self.x11.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise harness.HarnessError("cannot open " + display_name)

    def shape(self):
        img = self.xfixes.XFixesGetCursorImage(self.dpy)
        if not img:
            return None
        c = img.contents
        shape = (c.width, c.height, c.xhot, c.yhot,
                 tuple(c.pixels[i] & 0xffffffff for i in range(c.width * c.height)))
        self.x11.XFree(img)
        return shape

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


class LoadingFeedback(harness.E2ETestCase):
    wm = False

    def held_route(self, path, colour):
        """A route whose answer waits until the returned event is set."""
        release = threading.Event()

        def answer(_request):
            release.wait(120)
            return harness.Response(200, "text/html; charset=utf-8", solid(colour))
        self.session.server.route(path, answer)
        self.addCleanup(release.set)
        return release

    def test_line_shows_while_the_page_is_held_back_and_goes_when_it_arrives(self):
        s = self.session
        release = self.held_route("/held", HELD)
        s.move(500, 400)
        s.server.route("/start", solid(PAGE))
        app = s.start_zelmora(one_txt=s.server.url("/held"))
        app.wait_for_window()
        s.server.wait_for_request(lambda r: r.path == "/held")

        img = s.wait_until(lambda: (lambda i: i if line_width(i, 1) >= 16 else None)(s.screenshot()),
                           timeout=20, what="the progress line at the view's top edge")
        s.save(img, "held")
        # Three rows at the very top, no more.
        self.assertEqual(line_rows(img, 60, 0, 60), [0, 1, 2])
        self.assertLess(line_width(img, 1), 1024, "the line shows progress, not a full bar")

        release.set()
        img = s.wait_for_colour(HELD, fraction=0.99, timeout=30)
        img = s.wait_until(lambda: (lambda i: i if line_width(i, 1) == 0 else None)(s.screenshot()),
                           timeout=10, what="the line gone after the load")
        s.save(img, "arrived")
        # The page was never moved: its colour starts at the very top row (right of the menu
        # button).
        self.assertTrue(harness.is_uniform(img, HELD, (40, 0, 1024, 768), 16))

    def test_the_pointer_is_busy_over_the_view_while_a_page_loads(self):
        s = self.session
        release = self.held_route("/held", HELD)
        # A click anywhere on the start page goes to the held page: the pointer never moves.
        s.server.route("/start", (
            "<!DOCTYPE html><html><body style='margin:0;height:100vh;background:#e0e0e0'"
            " onclick=\"location.href='/held'\"></body></html>").encode())
        s.move(500, 400)
        app = s.start_zelmora(one_txt=s.server.url("/start"))
        app.wait_for_window()
        s.wait_for_colour(PAGE, fraction=0.95)
        pointer = Pointer(s.display.name)
        self.addCleanup(pointer.close)
        s.move(520, 420)
        s.move(500, 400)
        idle = s.wait_until(lambda: (lambda a, b: a if a and a == b else None)(pointer.shape(), pointer.shape()),
                            timeout=10, what="the page's pointer")
        s.click()
        s.server.wait_for_request(lambda r: r.path == "/held")
        s.wait_until(lambda: pointer.shape() != idle, timeout=10, what="the busy pointer")
        release.set()
        s.wait_for_colour(HELD, fraction=0.95, timeout=30)
        s.wait_until(lambda: pointer.shape() == idle, timeout=10,
                     what="the page's own pointer back once the page is there")

    def test_the_pointer_is_busy_while_the_start_page_loads(self):
        # The start page's load begins before the window is even shown: the pointer over the
        # view is busy from its first frame until the page is there.
        s = self.session
        release = self.held_route("/held", HELD)
        s.move(500, 400)
        app = s.start_zelmora(one_txt=s.server.url("/held"))
        app.wait_for_window()
        s.server.wait_for_request(lambda r: r.path == "/held")
        pointer = Pointer(s.display.name)
        self.addCleanup(pointer.close)
        s.move(520, 420)
        s.move(500, 400)
        busy = s.wait_until(lambda: (lambda a, b: a if a and a == b else None)(pointer.shape(), pointer.shape()),
                            timeout=10, what="the pointer over the loading view")
        release.set()
        s.wait_for_colour(HELD, fraction=0.95, timeout=30)
        s.move(520, 420)
        s.move(500, 400)
        s.wait_until(lambda: pointer.shape() != busy, timeout=10,
                     what="the page's own pointer once the page is there, not the busy one")

    def test_stop_ends_the_line_and_stop_stays_visible(self):
        s = self.session
        s.server.route("/start", solid(PAGE))
        release = self.held_route("/held", HELD)
        s.move(500, 400)
        app = s.start_zelmora(one_txt=s.server.url("/start"))
        app.wait_for_window()
        s.wait_for_colour(PAGE, fraction=0.95)
        pointer = Pointer(s.display.name)
        self.addCleanup(pointer.close)
        s.move(500, 60)
        time.sleep(0.5)
        idle = pointer.shape()
        s.move(*STOP)
        s.wait_until(lambda: not harness.near(harness.pixel(s.screenshot(), 500, 10), PAGE, 8),
                     timeout=10, what="the toolbar")
        before = s.screenshot(save="toolbar")
        # The address box sends the view to the held page.
        s.click(450, 16)
        s.key("ctrl+a")
        s.type(s.server.url("/held"))
        s.key("Return")
        s.server.wait_for_request(lambda r: r.path == "/held")
        s.move(*STOP)
        img = s.wait_until(
            lambda: (lambda i: i if line_width(i, TOOLBAR_BOTTOM) >= 16 else None)(s.screenshot()),
            timeout=20, what="the line at the top of the view below the toolbar")
        s.save(img, "loading-below-toolbar")
        # All three rows of the line show, right below the toolbar.
        self.assertEqual(line_rows(img, 60, 0, 60), [TOOLBAR_BOTTOM, TOOLBAR_BOTTOM + 1, TOOLBAR_BOTTOM + 2])
        # The toolbar, 停止 and 刷新 included, looks as it did before the load.
        self.assertEqual(harness.region_stats(img, (130, 2, 210, 24)),
                         harness.region_stats(before, (130, 2, 210, 24)))
        # Over the page the pointer is busy while the page loads.
        pointer = Pointer(s.display.name)
        self.addCleanup(pointer.close)
        s.move(500, 60)
        busy = s.wait_until(lambda: (lambda sh: sh if sh and sh != idle else None)(pointer.shape()),
                            timeout=10, what="the busy pointer over the view")
        s.move(*STOP)
        s.wait_until(lambda: pointer.shape() != busy, timeout=10, what="the toolbar's own pointer")
        s.click(*STOP)
        s.move(500, 60)
        s.wait_until(lambda: pointer.shape() == idle, timeout=10,
                     what="the page's own pointer back after 停止")
        s.move(*STOP)
        img = s.wait_until(
            lambda: (lambda i: i if line_width(i, TOOLBAR_BOTTOM) == 0 else None)(s.screenshot()),
            timeout=10, what="the line gone after 停止")
        s.save(img, "stopped")
        self.assertTrue(harness.near(harness.pixel(img, 500, TOOLBAR_BOTTOM), PAGE, 16))
        release.set()


if __name__ == "__main__":
    harness.main()
