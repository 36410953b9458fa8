#!/usr/bin/python3
# A page whose script never returns cannot keep the learner: a typed address, 后退, 前进, 刷新,
# 主页 and 停止 each take effect within a couple of seconds while the page's web process runs
# `for(;;){}` at full speed, and the menu and 退出 work throughout.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

FIRST = (40, 90, 160)
TRAP = (150, 30, 120)
AFTER = (200, 120, 40)
BELOW_TOOLBAR = (0, 60, 1024, 768)
BOX = (450, 16)        # 搜索框
BACK = (78, 14)        # 超级按钮1 "后退"
FORWARD = (111, 14)    # 超级按钮2 "前进"
STOP = (148, 14)       # 超级按钮3 "停止"
REFRESH = (186, 14)    # 超级按钮4 "刷新"
HOME = (224, 14)       # 超级按钮5 "主页"
# Leaving must happen long before this; before the watch, none of these left within 120 s.
DEADLINE = 15

# Painted first, then caught in a loop that never yields.
BUSY = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>busy</title></head>"
        "<body style='margin:0;background:#%02x%02x%02x'>"
        "<script>setTimeout(function () { for (;;) {} }, 400);</script></body></html>" % TRAP)


def solid(colour):
    return harness.solid_page("#%02x%02x%02x" % colour)


def web_cpu_busy(app, seconds=1.0):
    """The CPU share the program's web processes used over the next seconds (1.0 = a core)."""
    def ticks():
        total = 0
        for pid in harness.descendants(app.pid):
            try:
                with open(f"/proc/{pid}/comm") as f:
                    if not f.read().startswith("WebKitWebProces"):
                        continue
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += int(fields[11]) + int(fields[12])
            except (OSError, IndexError, ValueError):
                pass
        return total
    hz = os.sysconf("SC_CLK_TCK")
    a = ticks()
    time.sleep(seconds)
    return (ticks() - a) / hz / seconds


class BusyPage(harness.E2ETestCase):
    wm = True

    def start(self):
        s = self.session
        s.server.route("/first", solid(FIRST))
        s.server.route("/busy", BUSY.encode())
        s.server.route("/after", solid(AFTER))
        s.move(500, 400)
        app = s.start_zelmora(one_txt=s.server.url("/first"), debug=True)
        wid = app.wait_for_window()
        s.wait_for_colour(FIRST, fraction=0.95)
        return app, wid

    def toolbar(self):
        s = self.session
        s.move(*BOX)
        time.sleep(0.6)    # the toolbar shows on the next tick

    def type_address(self, path):
        s = self.session
        self.toolbar()
        s.click(*BOX)
        s.key("ctrl+a")
        s.type(s.server.url(path))
        since = time.monotonic()
        s.key("Return")
        return since

    def go_busy(self, app):
        s = self.session
        self.type_address("/busy")
        s.wait_for_colour(TRAP, fraction=0.9, box=BELOW_TOOLBAR)
        # The loop runs: the page's web process takes a core.
        s.wait_until(lambda: web_cpu_busy(app) > 0.8, timeout=20, what="the page's loop running")

    def quit(self, app, wid):
        s = self.session
        s.activate(wid)
        s.move(300, 500)
        s.request_close(wid)
        s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu")
        s.key("Up")          # 退出, the last item
        time.sleep(0.3)
        s.key("Return")
        self.assertEqual(app.wait(timeout=20), 0)

    def test_every_way_out_leaves_a_page_caught_in_a_loop(self):
        s = self.session
        # (what, the user's action: answers its monotonic time, what must follow)
        def typed(_app):
            return self.type_address("/after")

        def button(at):
            def press(_app):
                self.toolbar()
                since = time.monotonic()
                s.click(*at)
                return since
            return press

        cases = [
            ("a typed address on the same site", typed, "after"),
            ("后退", button(BACK), "first"),
            ("刷新", button(REFRESH), "busy again"),
            ("主页", button(HOME), "first"),
            ("停止", button(STOP), "stopped"),
            ("前进", None, "busy forward"),
        ]
        for what, act, then in cases:
            with self.subTest(what):
                app, wid = self.start()
                try:
                    if then == "busy forward":
                        # Back from the busy page, forward into it, then forward out of it.
                        self.type_address("/after")
                        s.wait_for_colour(AFTER, fraction=0.9, box=BELOW_TOOLBAR)
                        self.go_busy(app)
                        self.toolbar()
                        s.click(*BACK)
                        s.wait_for_colour(AFTER, fraction=0.9, box=BELOW_TOOLBAR, timeout=DEADLINE)
                        self.toolbar()
                        s.click(*FORWARD)
                        s.wait_until(lambda: web_cpu_busy(app) > 0.8, timeout=20,
                                     what="the loop running again")
                        self.toolbar()
                        since = time.monotonic()
                        s.click(*BACK)
                        s.wait_for_colour(AFTER, fraction=0.9, box=BELOW_TOOLBAR, timeout=DEADLINE)
                    else:
                        self.go_busy(app)
                        since = act(app)
                        if then == "after":
                            s.server.wait_for_request(lambda r: r.route == "/after", after=since,
                                                      timeout=DEADLINE)
                            s.wait_for_colour(AFTER, fraction=0.9, box=BELOW_TOOLBAR,
                                              timeout=DEADLINE)
                        elif then == "first":
                            s.wait_for_colour(FIRST, fraction=0.9, box=BELOW_TOOLBAR,
                                              timeout=DEADLINE)
                        elif then == "busy again":
                            s.server.wait_for_request(lambda r: r.route == "/busy", after=since,
                                                      timeout=DEADLINE)
                        elif then == "stopped":
                            # The page goes; the loop with it.
                            s.wait_until(lambda: harness.fraction_near(
                                s.screenshot(), TRAP, BELOW_TOOLBAR) < 0.1, timeout=DEADLINE,
                                what="the stopped page replaced")
                            s.wait_until(lambda: web_cpu_busy(app) < 0.3, timeout=DEADLINE,
                                         what="the loop gone")
                            s.save(s.screenshot(), "stopped")
                            # 刷新 brings the page back, loop and all.
                            self.toolbar()
                            again = time.monotonic()
                            s.click(*REFRESH)
                            s.server.wait_for_request(lambda r: r.route == "/busy", after=again,
                                                      timeout=DEADLINE)
                            s.wait_until(lambda: web_cpu_busy(app) > 0.8, timeout=20,
                                         what="the loop running again")
                            # And an address typed after 停止 opens.
                            later = self.type_address("/after")
                            s.wait_for_colour(AFTER, fraction=0.9, box=BELOW_TOOLBAR,
                                              timeout=DEADLINE)
                            harness.log(f"typed after 停止: {time.monotonic() - later:.2f} s")
                    harness.log(f"{what}: the page left {time.monotonic() - since:.2f} s after "
                                f"the action")
                    self.quit(app, wid)
                finally:
                    if app.running():
                        app.stop()

    def test_a_favorite_opens_while_the_main_page_loops(self):
        from test_favorites_panel import FAVORITES_BUTTON, link_rows
        s = self.session
        s.server.route("/first", solid(FIRST))
        s.server.route("/busy", BUSY.encode())
        s.server.route("/fav", solid(AFTER))
        s.move(500, 400)
        app = s.start_zelmora(one_txt=s.server.url("/first"), debug=True,
                              favorites={"课.url": "[InternetShortcut]\r\nURL=" + s.server.url("/fav") + "\r\n"})
        wid = app.wait_for_window()
        s.wait_for_colour(FIRST, fraction=0.95)
        self.go_busy(app)
        s.move(*FAVORITES_BUTTON)
        time.sleep(0.6)
        s.click(*FAVORITES_BUTTON)
        listing = s.wait_until(
            lambda: (lambda i: i if link_rows(i, 40) else None)(s.screenshot()),
            timeout=DEADLINE, what="the Favorites listing beside the looping page")
        s.move(600, 400)       # the toolbar hides, the panel's row moves up
        time.sleep(6)
        rows = link_rows(s.screenshot(), 30)
        self.assertTrue(rows, "the favorite in the listing")
        since = time.monotonic()
        s.click(*rows[0])
        s.server.wait_for_request(lambda r: r.route == "/fav", after=since, timeout=DEADLINE)
        s.wait_for_colour(AFTER, fraction=0.9, box=(0, 40, 224, 700), timeout=DEADLINE)
        harness.log(f"a favorite beside the looping page: shown {time.monotonic() - since:.2f} s "
                    f"after the click")
        s.save(listing, "favorites-beside-the-loop")
        self.quit(app, wid)


if __name__ == "__main__":
    harness.main()
