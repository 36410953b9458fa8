#!/usr/bin/python3
# The web process's memory limit holds for a page that allocates as fast as the engine lets
# it: its process is ended before it passes 1.25 times the limit, and the view says why.
# ctest-timeout: 300
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

ALLOC = (120, 40, 150)
BELOW_TOOLBAR = (0, 60, 1024, 768)
# Painted first, then 16 MB more at a time, each byte touched, without a pause; the page
# stops by itself at its cap, far above every limit tried here.
FAST = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>fast</title></head>"
        "<body style='margin:0;background:#%02x%02x%02x'><script>"
        "setTimeout(function () { const keep = []; for (let mb = 0; mb < 6000; mb += 16) {"
        " const a = new Uint8Array(16 << 20); a.fill(7); keep.push(a); }"
        " document.title = 'done ' + keep.length; }, 500);"
        "</script></body></html>" % ALLOC)


def web_processes(app):
    out = []
    for pid in harness.descendants(app.pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().startswith("WebKitWebProces"):
                    out.append(pid)
        except OSError:
            pass
    return out


class Peak:
    """The highest memory of its own (resident anonymous pages and shared memory, not the
    library and file pages every process maps: what the limit counts) the program's web
    processes reached, read every few milliseconds; and the kernel's own high-water mark of all
    resident pages."""

    def __init__(self, app):
        self.app, self.kb, self.hwm_kb, self.grew_kb_per_s = app, 0, 0, 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        pids, last = [], {}
        n = 0
        while not self._stop.is_set():
            if n % 50 == 0:
                pids = web_processes(self.app)
            n += 1
            for pid in pids:
                try:
                    with open(f"/proc/{pid}/status") as f:
                        fields = dict(line.split(":", 1) for line in f if ":" in line)
                    own = int(fields["RssAnon"].split()[0]) + int(fields["RssShmem"].split()[0])
                    self.hwm_kb = max(self.hwm_kb, int(fields["VmHWM"].split()[0]))
                except (OSError, KeyError, ValueError):
                    continue
                now = time.monotonic()
                if pid in last and now > last[pid][0] + 0.05:
                    t0, kb0 = last[pid]
                    self.grew_kb_per_s = max(self.grew_kb_per_s, (own - kb0) / (now - t0))
                    last[pid] = (now, own)
                last.setdefault(pid, (now, own))
                self.kb = max(self.kb, own)
            time.sleep(0.002)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.kb // 1024


class MemoryLimit(harness.E2ETestCase):
    wm = False

    def test_a_page_allocating_at_full_speed_stays_within_its_limit(self):
        s = self.session
        s.server.route("/fast", FAST.encode())
        figures = []
        for limit in (512, 1024):
            with self.subTest(limit=limit):
                app = s.start_zelmora(one_txt=s.server.url("/fast"), debug=True,
                                      env={"ZELMORA_WEB_MEMORY_LIMIT_MB": str(limit)},
                                      name=f"limit{limit}")
                try:
                    app.wait_for_window()
                    peak = Peak(app)
                    s.wait_for_colour(ALLOC, fraction=0.9, box=BELOW_TOOLBAR)
                    # Ended and said so: the page is replaced by the program's own.
                    s.wait_until(lambda: harness.fraction_near(s.screenshot(), ALLOC, BELOW_TOOLBAR) < 0.1,
                                 timeout=60, what="the page ended")
                    s.save(s.screenshot(), f"ended-{limit}")
                    mb = peak.stop()
                    with open(app.stdout_path, encoding="utf-8", errors="replace") as f:
                        self.assertIn("ended (past its memory limit), giving up", f.read())
                    figures.append(f"limit {limit} MB: peak {mb} MB ({mb / limit:.2f}x; all resident "
                                   f"pages {peak.hwm_kb // 1024} MB), growth up to "
                                   f"{peak.grew_kb_per_s / 1024:.0f} MB/s")
                    self.assertLessEqual(mb, 1.25 * limit)
                finally:
                    app.stop()
        harness.log("memory figures: " + "; ".join(figures))


if __name__ == "__main__":
    harness.main()
