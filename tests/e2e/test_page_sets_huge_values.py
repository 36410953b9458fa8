#!/usr/bin/python3
# What a page sets cannot grow the program's own process: a page that sets a 10 MB
# location.hash sixty times, or a 10 MB title, or pushes or replaces sixty 10 MB history entries,
# is ended at the first long address (or, for the title, left alone: the program keeps none),
# so the program's main process keeps under 300 MB and answers. Past 2 MB the page's own web
# process ends it before the engine sends the address on; the engine still passes what it sent
# first (the navigation's policy check, the history item's first changes) through the program's
# side, some 100 MB for a moment, hence the bound on the peak. A 1.5 MB address is the web
# view's to refuse, after the engine has passed it on.
# ctest-timeout: 300
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

PAGE = (60, 130, 90)
AFTER = (200, 120, 40)
BELOW_TOOLBAR = (0, 60, 1024, 768)
BOX = (450, 16)
KEPT_MB = 300     # what the process holds once the page is done
PEAK_MB = 380     # what the engine sent of one 10 MB address before its process ended (310-350
                  # MB measured under load), never sixty; 470-490 MB without the guard


def attack(statement, kb=10 << 10):
    """A page that runs statement sixty times, 150 ms apart, with big a text of kb KB and n the
    round."""
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>start</title></head>"
            "<body style='margin:0;background:#%02x%02x%02x'><script>"
            "const big = 'x'.repeat(%d << 10); let n = 0;"
            "function step() { %s; n++; if (n < 60) setTimeout(step, 150);"
            " else document.body.dataset.done = '1'; }"
            "setTimeout(step, 300);</script></body></html>" % (PAGE + (kb, statement))).encode()


def rss_kb(pid, field="VmRSS"):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def cpu_s(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Peak:
    def __init__(self, pid):
        self.pid, self.kb, self.anon_kb = pid, 0, 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            self.kb = max(self.kb, rss_kb(self.pid))
            self.anon_kb = max(self.anon_kb, rss_kb(self.pid, "RssAnon"))
            time.sleep(0.005)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.kb // 1024


class HugeValues(harness.E2ETestCase):
    wm = True

    def test_the_program_stays_small_whatever_the_page_sets(self):
        s = self.session
        # Who ended the page, by the debug log: the web process's own guard (past 2 MB), the
        # view with its page saying why (it saw the address: in the navigation's policy check,
        # on the history item), both, or nobody (a title is no address). Each row: the enders
        # that must show, and those that may not.
        guard = "page guard: the page gave itself an address of"
        view = "the page gave itself an address of"
        cases = [
            ("location.hash", "location.hash = big + n", 10 << 10, ({guard, view}, set())),
            ("document.title", "document.title = big + n", 10 << 10, (set(), {guard, view})),
            # The guard ends it before the view sees anything of the address, as a rule: it is
            # then loaded again once, as after any crash, and the crash page says it ended.
            ("history.pushState", "history.pushState(null, '', '#' + big + n)", 10 << 10,
             ({guard}, set())),
            ("history.replaceState", "history.replaceState(null, '', '#' + big + n)", 10 << 10,
             ({guard, view}, set())),
            ("location.hash of 1.5 MB", "location.hash = big + n", 1536, ({view}, {guard})),
        ]
        figures = []
        for n, (what, statement, kb, enders) in enumerate(cases):
            with self.subTest(what):
                s.server.route(f"/attack{n}", attack(statement, kb))
                s.server.route("/after", harness.solid_page("#%02x%02x%02x" % AFTER))
                s.move(500, 400)
                app = s.start_zelmora(one_txt=s.server.url(f"/attack{n}"), name=f"attack{n}",
                                      debug=True)
                try:
                    wid = app.wait_for_window()
                    peak = Peak(app.pid)
                    s.wait_for_colour(PAGE, fraction=0.9, box=BELOW_TOOLBAR)
                    cpu0, t0 = cpu_s(app.pid), time.monotonic()
                    time.sleep(0.3 + 60 * 0.15 + 3)   # the sixty rounds and a little more
                    busy = (cpu_s(app.pid) - cpu0) / (time.monotonic() - t0)
                    s.save(s.screenshot(), f"after-the-page-{n}")
                    # The program still answers: an address typed now opens.
                    s.move(*BOX)
                    time.sleep(0.6)
                    s.click(*BOX)
                    s.key("ctrl+a")
                    s.type(s.server.url("/after"))
                    s.key("Return")
                    s.wait_for_colour(AFTER, fraction=0.9, box=BELOW_TOOLBAR, timeout=60)
                    mb = peak.stop()
                    kept = rss_kb(app.pid) // 1024
                    figures.append(f"{what}: main process peak {mb} MB (heap {peak.anon_kb // 1024} MB), {kept} MB after, "
                                   f"main thread {busy:.0%} busy")
                    self.assertLessEqual(kept, KEPT_MB)
                    self.assertLessEqual(mb, PEAK_MB)
                    with open(app.stdout_path, encoding="utf-8", errors="replace") as f:
                        log = f.read()
                    ended_by = {e for e in (guard, view)
                                if any(e in line and (e == guard or guard not in line)
                                       for line in log.splitlines())}
                    must, mustnot = enders
                    self.assertEqual((must - ended_by, mustnot & ended_by), (set(), set()),
                                     "who ended the page: missing, and there that may not be")
                    self.quit(app, wid)
                finally:
                    if app.running():
                        app.stop()
        harness.log("figures: " + "; ".join(figures))

    def quit(self, app, wid):
        s = self.session
        s.activate(wid)
        s.move(300, 500)
        s.request_close(wid)
        s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu")
        s.key("Up")
        time.sleep(0.3)
        s.key("Return")
        self.assertEqual(app.wait(timeout=20), 0)


if __name__ == "__main__":
    harness.main()
