#!/usr/bin/python3
# ctest-timeout: 300
"""The web view unit when its web process dies: it reloads the page; if the process dies again
before the reloaded page has stayed up for the recovery window (10 s) it shows an error page of
its own; once the page has stayed up that long, a death reloads again; the next navigation works.
The process is killed for real, found through /proc as a child of the driver."""

import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "gtk", "web"))
import harness  # noqa: E402
from driver_client import Driver, wait_quiet  # noqa: E402

ERROR_TITLE = "网页无法显示"


def page(title):
    return harness.titled_page(title, title, colour=None)


class WebProcessCrash(harness.E2ETestCase):
    wm = False

    def kill_and_wait(self, d):
        """Kill every web process of the driver (only the main view has loaded anything) once
        one is there; returns the monotonic time of the kill."""
        pids = self.session.wait_until(lambda: d.web_processes() or None, what="a web process")
        when = time.monotonic()
        d.kill_web_processes(pids)
        self.session.wait_until(lambda: not any(harness.pid_alive(p) for p in pids),
                                what="the web processes to die")
        return when

    def test_reload_once_then_error_page_then_recovery(self):
        s = self.session
        d = Driver(self)
        s.server.route("/victim", page("victim"))
        s.server.route("/after", page("after"))
        victim = s.server.url("/victim")
        d.navigate("main", victim)
        d.wait_after("main", victim)
        d.wait_title("main", "victim")

        # First death: the page comes back by itself.
        killed = self.kill_and_wait(d)
        s.server.wait_for_request(lambda r: r.path == "/victim", after=killed)
        d.wait_after("main", victim)
        d.wait_title("main", "victim")
        self.assertEqual(d.address("main"), victim)

        # Second death: our error page, still under the page's address, and no further reload.
        killed = self.kill_and_wait(d)
        d.wait_title("main", ERROR_TITLE)
        self.assertEqual(d.address("main"), victim)
        s.save(s.screenshot(), "error-page-after-second-crash")
        wait_quiet(2)
        self.assertEqual(s.server.recorded(lambda r: r.path == "/victim" and r.time >= killed), [])
        self.assertTrue(d.proc.running())

        # The next navigation works, and a crash after it is again reloaded once.
        d.navigate("main", s.server.url("/after"))
        d.wait_after("main", s.server.url("/after"))
        d.wait_title("main", "after")
        killed = self.kill_and_wait(d)
        s.server.wait_for_request(lambda r: r.path == "/after", after=killed)
        d.wait_title("main", "after")

    def test_a_page_that_stayed_up_is_reloaded_again_after_every_later_crash(self):
        # The window is lowered for the test (ZELMORA_WEB_CRASH_WINDOW_MS); the last row keeps
        # the default 10 s.
        cases = [
            # (what, window in ms or None, pause after each reload in s, deaths, reloads expected)
            ("three crashes each after the window: all reload", 1500, 2.5, 3, [True, True, True]),
            ("a crash inside the window after one outside: error page", 1500, 2.5, 2, None),
            ("the default window of 10 s", None, 10.5, 2, [True, True]),
        ]
        for what, window, pause, deaths, expected in cases:
            with self.subTest(what):
                s = self.session
                env = {"ZELMORA_WEB_CRASH_WINDOW_MS": str(window)} if window else {}
                d = Driver(self, env=env, name=f"driver-{len(what)}-{deaths}")
                s.server.route("/victim", page("victim"))
                victim = s.server.url("/victim")
                d.navigate("main", victim)
                d.wait_title("main", "victim")
                if expected is None:
                    # One crash long after the start, then one right after its reload.
                    killed = self.kill_and_wait(d)
                    s.server.wait_for_request(lambda r: r.path == "/victim", after=killed)
                    d.wait_title("main", "victim")
                    time.sleep(pause)
                    killed = self.kill_and_wait(d)
                    s.server.wait_for_request(lambda r: r.path == "/victim", after=killed)
                    d.wait_title("main", "victim")
                    killed = self.kill_and_wait(d)
                    d.wait_title("main", ERROR_TITLE)
                    wait_quiet(1)
                    self.assertEqual(s.server.recorded(lambda r: r.path == "/victim" and r.time >= killed), [])
                else:
                    for i in range(deaths):
                        killed = self.kill_and_wait(d)
                        s.server.wait_for_request(lambda r: r.path == "/victim", after=killed)
                        d.wait_title("main", "victim")
                        self.assertEqual(d.address("main"), victim)
                        if i + 1 < deaths:
                            time.sleep(pause)   # the reloaded page stays up past the window
                d.close()

    def test_a_page_that_dies_while_loading_is_loaded_again(self):
        s = self.session
        d = Driver(self)
        s.server.route("/before", page("before"))

        def slow(req):
            time.sleep(4)
            return harness.Response(body=page("slow"))
        s.server.route("/slow", slow)
        d.navigate("main", s.server.url("/before"))
        d.wait_title("main", "before")
        start = time.monotonic()
        d.navigate("main", s.server.url("/slow"))
        s.server.wait_for_request(lambda r: r.path == "/slow", after=start)
        killed = self.kill_and_wait(d)
        s.server.wait_for_request(lambda r: r.path == "/slow", after=killed)
        d.wait_after("main", s.server.url("/slow"))
        d.wait_title("main", "slow")
        self.assertEqual(s.server.recorded(lambda r: r.path == "/before" and r.time >= killed), [])

    def test_refresh_on_the_error_page_loads_the_page_again(self):
        s = self.session
        d = Driver(self)
        s.server.route("/victim", page("victim"))
        victim = s.server.url("/victim")
        d.navigate("main", victim)
        d.wait_title("main", "victim")
        killed = self.kill_and_wait(d)
        s.server.wait_for_request(lambda r: r.path == "/victim", after=killed)
        d.wait_title("main", "victim")
        self.kill_and_wait(d)
        d.wait_title("main", ERROR_TITLE)
        before = time.monotonic()
        d.command("main", "refresh")
        s.server.wait_for_request(lambda r: r.path == "/victim", after=before)
        d.wait_title("main", "victim")


if __name__ == "__main__":
    harness.main()
