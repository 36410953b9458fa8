#!/usr/bin/python3
# ctest-timeout: 600
"""What a web page may take and where it runs: the memory limits end a page that
allocates without end (and an endless page) through the crash path, long before it could take
the machine; the web process runs in the engine's own sandbox where the machine can run it, and
where it cannot the view still works and the reason is logged. And no trap: a page's print
loop, scripted downloads or alert loop leave the program's menu and 退出 working, an address
the user types always leaves the page, and a page that keeps opening dialogs can be blocked.

Memory is kept low on purpose: every allocating page stops by itself at PAGE_CAP_MB, and the
limits are lowered through ZELMORA_WEB_MEMORY_LIMIT_MB, so no process here passes ~1 GB."""

import os
import shutil
import socket
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "gtk", "web"))
import harness  # noqa: E402
import viewer  # noqa: E402
from driver_client import Driver, wait_quiet  # noqa: E402

ERROR_TITLE = "网页无法显示"
PAGE_CAP_MB = 800         # an allocating page stops here whatever happens (a multiple of 8)
LIMIT_MB = 300


def allocating_page(cap_mb):
    """Keeps 8 MB more every 50 ms, each byte touched, up to cap_mb; the title tells how far."""
    return (f"""<!DOCTYPE html><html><head><meta charset='utf-8'><title>0</title></head><body>
<script>
const keep = []; let mb = 0;
function step() {{
  if (mb >= {cap_mb}) {{ document.title = 'allocated ' + mb; return; }}
  const a = new Uint8Array(8 << 20); a.fill(7); keep.push(a); mb += 8;
  document.title = String(mb);
  setTimeout(step, 50);
}}
step();
</script></body></html>""").encode()


def status_kb(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def process_named(d, prefix):
    out = []
    for pid in harness.descendants(d.proc.pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().startswith(prefix):
                    out.append(pid)
        except OSError:
            pass
    return out


class PeakWatcher:
    """The highest resident size (VmHWM) any process of a kind reached while it was watched."""

    def __init__(self, d, prefix):
        self.d, self.prefix, self.peak_kb = d, prefix, 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.is_set():
            for pid in process_named(self.d, self.prefix):
                hwm = status_kb(pid, "VmHWM")
                if hwm:
                    self.peak_kb = max(self.peak_kb, hwm)
            time.sleep(0.05)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.peak_kb // 1024


class EndlessServer:
    """An HTTP server on 127.0.0.1 whose every answer is an HTML page that never ends, pausing
    between chunks of 67 KB (0.002 s: about 30 MB a second)."""

    def __init__(self, pause):
        self.pause = pause
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.port = self.sock.getsockname()[1]
        self.sent = 0
        self._stop = threading.Event()
        threading.Thread(target=self._serve, daemon=True).start()

    def url(self, path="/endless"):
        return f"http://127.0.0.1:{self.port}{path}"

    def _serve(self):
        self.sock.settimeout(0.5)
        while not self._stop.is_set():
            try:
                conn, _ = self.sock.accept()
            except OSError:
                continue
            threading.Thread(target=self._answer, args=(conn,), daemon=True).start()

    def _answer(self, conn):
        try:
            conn.recv(65536)
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                         b"Connection: close\r\n\r\n<!DOCTYPE html><html><head><title>endless</title>"
                         b"</head><body>")
            chunk = (b"<p>" + b"endless text " * 80 + b"</p>\n") * 64
            while not self._stop.is_set():
                conn.sendall(chunk)
                self.sent += len(chunk)
                if self.pause:
                    time.sleep(self.pause)
        except OSError:
            pass
        finally:
            conn.close()

    def close(self):
        self._stop.set()
        self.sock.close()


class EngineLimits(harness.E2ETestCase):
    wm = False

    def test_a_page_that_allocates_without_end_is_ended_and_reported(self):
        s = self.session
        s.server.route("/alloc", allocating_page(PAGE_CAP_MB))
        cases = [
            # (what, limit setting, ended by the engine)
            ("with a limit the page is ended", str(LIMIT_MB), True),
            # The control: the same page with a limit above its cap allocates to the end, so
            # the first row shows the limit at work and not a page that never allocated.
            ("with a limit above what the page takes it runs to the end", "4096", False),
        ]
        figures = []
        for what, limit, ended in cases:
            with self.subTest(what):
                d = Driver(self, env={"ZELMORA_WEB_MEMORY_LIMIT_MB": limit,
                                      "G_MESSAGES_DEBUG": "zelmora"}, name=f"driver-{limit}")
                watch = PeakWatcher(d, "WebKitWebProces")
                d.navigate("main", s.server.url("/alloc"))
                if ended:
                    d.wait_title("main", ERROR_TITLE, timeout=120)
                    self.assertEqual(d.address("main"), s.server.url("/alloc"))
                    s.save(s.screenshot(), "ended-past-its-limit")
                    # Ended, not reloaded: the page would only do it again.
                    since = time.monotonic()
                    wait_quiet(2)
                    self.assertEqual(s.server.recorded(lambda r: r.path == "/alloc" and r.time >= since), [])
                    # Said to be its memory, not a crash: the page is shown the memory text.
                    with open(d.proc.stdout_path, encoding="utf-8", errors="replace") as f:
                        self.assertIn("ended (past its memory limit), giving up", f.read())
                else:
                    d.wait_title("main", f"allocated {PAGE_CAP_MB}", timeout=120)
                peak = watch.stop()
                figures.append(f"limit {limit} MB: web process peak {peak} MB")
                if ended:
                    self.assertLess(peak, PAGE_CAP_MB, "the page was not ended before its own cap")
                d.close()
        harness.log("memory figures: " + "; ".join(figures))

    def test_a_page_in_a_web_process_started_later_is_ended_too(self):
        # The first process is found by the first look; the favorites view's own process starts
        # only with its first page, long after that, and must be watched as well.
        s = self.session
        s.server.route("/alloc", allocating_page(PAGE_CAP_MB))
        s.server.route("/first", b"<title>first</title>first")
        d = Driver(self, env={"ZELMORA_WEB_MEMORY_LIMIT_MB": str(LIMIT_MB),
                              "G_MESSAGES_DEBUG": "zelmora"})
        d.navigate("main", s.server.url("/first"))
        d.wait_title("main", "first")
        first = d.web_processes()
        wait_quiet(6)  # the watch has looked (every 1-4 s) with one process there
        watch = PeakWatcher(d, "WebKitWebProces")
        d.navigate("fav", s.server.url("/alloc"))
        s.wait_until(lambda: set(d.web_processes()) - set(first),
                     what="the favorites view's own web process")
        d.wait_title("fav", ERROR_TITLE, timeout=120)
        peak = watch.stop()
        self.assertLess(peak, PAGE_CAP_MB, "the page was not ended before its own cap")
        with open(d.proc.stdout_path, encoding="utf-8", errors="replace") as f:
            self.assertIn("ended (past its memory limit), giving up", f.read())
        # The first view and its process are left alone.
        self.assertEqual(d.title("main"), "first")
        self.assertTrue(all(harness.pid_alive(p) for p in first))
        harness.log(f"later process: web process peak {peak} MB (limit {LIMIT_MB} MB)")

    def test_an_endless_page_is_ended_past_the_memory_limit(self):
        # The engine ends the web process some way past its limit (it first collects garbage
        # and measures again), so the bound here is a multiple of the limit, far below what the
        # page would take without one. At about 30 MB a second the network process keeps up;
        # much faster, it buffers what the page cannot take in yet, and the engine does not end
        # it for its own limit: its figure is reported, not bounded here.
        s = self.session
        server = EndlessServer(0.002)
        self.addCleanup(server.close)
        d = Driver(self, env={"ZELMORA_WEB_MEMORY_LIMIT_MB": str(LIMIT_MB)})
        web = PeakWatcher(d, "WebKitWebProces")
        network = PeakWatcher(d, "WebKitNetworkPr")
        d.navigate("main", server.url())
        d.wait_title("main", ERROR_TITLE, timeout=180)
        web_peak, network_peak = web.stop(), network.stop()
        harness.log(f"endless page: {server.sent // (1 << 20)} MB sent; web process peak {web_peak} MB, "
                    f"network process peak {network_peak} MB (limit {LIMIT_MB} MB)")
        self.assertLess(web_peak, 4 * LIMIT_MB)
        # The view goes on.
        s.server.route("/after", b"<title>after</title>after")
        d.navigate("main", s.server.url("/after"))
        d.wait_title("main", "after")


SHOWN = (60, 150, 110)


class EngineSandbox(harness.E2ETestCase):
    wm = False
    dbus = True     # the engine proxies the session bus into its sandbox

    def test_the_web_process_runs_sandboxed_where_it_can(self):
        s = self.session
        s.server.route("/p", b"<title>p</title>p")
        long_run = os.path.join(s.tmp, "r" * 90)
        os.makedirs(long_run, mode=0o700)
        # The session's own folders are too deep for a socket path: a short one where it counts.
        short_run = tempfile.mkdtemp(prefix="zr-", dir="/tmp")
        self.addCleanup(shutil.rmtree, short_run, True)
        cases = [
            # (what, extra environment, sandboxed, reason logged)
            ("a machine that can", {"XDG_RUNTIME_DIR": short_run}, True, None),
            ("turned off", {"ZELMORA_WEB_SANDBOX": "0", "XDG_RUNTIME_DIR": short_run}, False,
             "ZELMORA_WEB_SANDBOX=0"),
            ("a runtime folder too long for the bus proxy's socket", {"XDG_RUNTIME_DIR": long_run},
             False, "too long"),
            ("a session bus that does not answer",
             {"DBUS_SESSION_BUS_ADDRESS": f"unix:path={s.tmp}/no-such-bus", "XDG_RUNTIME_DIR": short_run},
             False, "does not answer"),
        ]
        for i, (what, env, sandboxed, reason) in enumerate(cases):
            with self.subTest(what):
                e = {"G_MESSAGES_DEBUG": "zelmora"}
                e.update(env)
                d = Driver(self, env=e, name=f"driver-{i}")
                d.navigate("main", s.server.url("/p"))
                d.wait_title("main", "p")
                pids = d.web_processes()
                self.assertTrue(pids)
                own = os.readlink(f"/proc/{d.proc.pid}/ns/pid")
                for pid in pids:
                    self.assertEqual(os.readlink(f"/proc/{pid}/ns/pid") != own, sandboxed)
                    self.assertEqual(os.readlink(f"/proc/{pid}/ns/net") != os.readlink(f"/proc/{d.proc.pid}/ns/net"),
                                     sandboxed)
                with open(d.proc.stdout_path, encoding="utf-8", errors="replace") as f:
                    log = f.read()
                if reason:
                    self.assertIn("without the engine's sandbox", log)
                    self.assertIn(reason, log)
                else:
                    self.assertNotIn("without the engine's sandbox", log)
                d.close()

    def test_a_bubblewrap_that_refuses_turns_the_sandbox_off_and_the_page_shows(self):
        # The program checks early, while GTK starts; the check's answer must still count. A
        # bubblewrap that cannot make namespaces, bound over the real one in a mount namespace
        # of the program's own, is what the engine would also get.
        s = self.session
        if os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("needs root and unshare for a private mount namespace")
        s.server.route("/p", viewer.colour_page(SHOWN))
        fake = os.path.join(s.tmp, "bwrap")
        with open(fake, "w") as f:
            f.write("#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\nexit 1\n")
        os.chmod(fake, 0o755)
        short_run = tempfile.mkdtemp(prefix="zr-", dir="/tmp")
        self.addCleanup(shutil.rmtree, short_run, True)
        wrapper = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount --bind "$0" /usr/bin/bwrap && exec "$@"', fake]
        app = s.start_zelmora(one_txt=s.server.url("/p"), env={"XDG_RUNTIME_DIR": short_run},
                              debug=True, wrapper=wrapper)
        s.wait_for_colour(SHOWN, fraction=0.95, timeout=60)
        with open(app.stdout_path, encoding="utf-8", errors="replace") as f:
            log = f.read()
        self.assertIn("bubblewrap cannot make its namespaces here: bwrap: No permissions to create"
                      " new namespace", log)
        self.assertIn("sandbox off", log)
        own = os.readlink(f"/proc/{app.pid}/ns/pid")
        webs = [p for p in harness.descendants(app.pid)
                if open(f"/proc/{p}/comm").read().startswith("WebKitWebProces")]
        self.assertTrue(webs)
        for pid in webs:
            self.assertEqual(os.readlink(f"/proc/{pid}/ns/pid"), own)
        self.assertTrue(app.running())


TRAP = (40, 90, 160)
AFTER = (200, 120, 40)
BOX = (450, 16)       # the address box in the toolbar (see test_toolbar_address.py)
DIALOG_TITLES = ("^网页消息$", "^打印$", "^下载文件$")


def trap_page(script, body=""):
    r, g, b = TRAP
    return (f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>trap</title></head>"
            f"<body style='margin:0;background:rgb({r},{g},{b})'>{body}<script>{script}</script>"
            f"</body></html>").encode()


PRINT_LOOP = trap_page("setTimeout(() => { for (;;) print(); }, 300);")
DOWNLOAD_LOOP = trap_page("setInterval(() => { const a = document.createElement('a'); a.href = '/file.bin';"
                          " a.download = 'x.bin'; document.body.appendChild(a); a.click(); }, 300);")
ALERT_LOOP = trap_page("setTimeout(() => { for (;;) alert('别走'); }, 300);")
PRINT_BUTTON = trap_page("", "<button onclick='print()' style='width:100%;height:700px;opacity:0.01'>打印</button>")


class NoTrap(harness.E2ETestCase):
    # Dialogs are found by their title alone: xdotool joins --name and --pid with "or", and the
    # display is the test's own.
    wm = True

    def start(self, page):
        s = self.session
        s.server.route("/trap", page)
        s.server.route("/after", viewer.colour_page(AFTER).encode())
        s.server.route("/file.bin", harness.Response(200, "application/octet-stream", b"\0" * 4096,
                                                     (("Content-Disposition", "attachment; filename=x.bin"),)))
        s.move(500, 400)
        app = s.start_zelmora(one_txt=s.server.url("/trap"))
        wid = app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == "/trap")
        s.wait_for_colour(TRAP, fraction=0.5)
        return app, wid

    def dialogs(self, app):
        return {t: self.session.find_windows(name=t) for t in DIALOG_TITLES}

    def quit_through_the_menu(self, app, wid):
        s = self.session
        s.activate(wid)
        pointer = (300, 500)
        s.move(*pointer)
        s.request_close(wid)
        s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu over the trap")
        s.save(s.screenshot(), "menu-over-the-trap")
        s.key("Up")          # 退出, the menu's last item
        time.sleep(0.3)
        s.key("Return")
        self.assertEqual(app.wait(timeout=20), 0)

    def test_the_menu_and_quit_work_whatever_the_page_opens(self):
        s = self.session
        cases = [
            # (what, page, a click of the user first, dialog windows expected (title: count))
            ("print() in a loop: refused, no dialog", PRINT_LOOP, False, {}),
            ("a download clicked by script every 300 ms: refused, no dialog", DOWNLOAD_LOOP, False, {}),
            ("alert() in a loop: one dialog at a time", ALERT_LOOP, False, {"^网页消息$": 1}),
            ("print() the user clicked for: one dialog", PRINT_BUTTON, True, {"^打印$": 1}),
        ]
        for what, page, click, expected in cases:
            with self.subTest(what):
                app, wid = self.start(page)
                try:
                    if click:
                        s.click(500, 400)
                    if expected:
                        title = next(iter(expected))
                        s.wait_until(lambda: s.find_windows(name=title), timeout=30,
                                     what=f"the {title} dialog")
                    wait_quiet(3)       # the loops run on meanwhile
                    counts = {t: len(w) for t, w in self.dialogs(app).items() if w}
                    s.save(s.screenshot(), what.split(":")[0].replace(" ", "-"))
                    self.assertEqual(counts, expected)
                    self.assertEqual([n for n in os.listdir(app.home) if n.startswith("x")], [])
                    self.quit_through_the_menu(app, wid)
                finally:
                    if app.running():   # a failed row leaves nothing for the next one
                        app.stop()

    def test_a_typed_address_leaves_a_page_caught_in_alerts(self):
        s = self.session
        app, wid = self.start(ALERT_LOOP)
        s.wait_until(lambda: s.find_windows(name="^网页消息$"), timeout=30, what="the alert")
        s.activate(wid)
        s.move(*BOX)
        time.sleep(1)
        s.click(*BOX)
        s.key("ctrl+a")
        since = time.monotonic()
        s.type(s.server.url("/after"))
        s.key("Return")
        s.server.wait_for_request(lambda r: r.route == "/after", after=since, timeout=30)
        s.move(500, 400)
        s.wait_for_colour(AFTER, fraction=0.9, box=(0, 60, 1024, 768))
        s.wait_until(lambda: not s.find_windows(name="^网页消息$"), timeout=10,
                     what="the alert to go with its page")
        self.quit_through_the_menu(app, wid)


class NoTrapTray(harness.E2ETestCase):
    """The tray's menu and its 退出 as well, while a page loops on dialogs or downloads."""
    wm = True
    tray = True

    def test_the_tray_menu_quits_while_the_page_loops(self):
        s = self.session
        cases = [
            ("an alert loop with its dialog up", ALERT_LOOP, "^网页消息$"),
            ("a print loop", PRINT_LOOP, None),
        ]
        for i, (what, page, dialog) in enumerate(cases):
            with self.subTest(what):
                s.server.route(f"/trap{i}", page)
                app = s.start_zelmora(one_txt=s.server.url(f"/trap{i}"))
                try:
                    wid = viewer.main_window(s, app)
                    s.server.wait_for_request(lambda r: r.route == f"/trap{i}")
                    s.wait_for_colour(TRAP, fraction=0.5)
                    if dialog:
                        s.wait_until(lambda: s.find_windows(name=dialog), timeout=30, what="the page's dialog")
                    wait_quiet(2)
                    _, (x, y, w, h) = s.wait_until(lambda: s.tray_icons(pid=app.pid), timeout=30,
                                                   what="the tray icon")[0]
                    # A window of another program brings the tray's panel to the front (the
                    # focused full-screen window covers it), as a user would.
                    holder = s.start(f"holder{i}", ["xmessage", "-title", f"zelmora-e2e-holder{i}",
                                                    "-geometry", "+300+300", "another window"])
                    s.activate(s.wait_for_window(name=f"^zelmora-e2e-holder{i}$"))
                    s.wait_until(lambda: s.fraction_near(s.screenshot(), TRAP, box=(x, y, x + w, y + h)) < 0.9,
                                 timeout=15, what="the tray icon in view")
                    s.right_click(x + w // 2, y + h // 2)
                    s.wait_until(lambda: viewer.popups(s), timeout=15, what="the tray's menu")
                    s.save(s.screenshot(), f"tray-menu-{i}")
                    s.key("Up")          # 退出
                    time.sleep(0.3)
                    s.key("Return")
                    self.assertEqual(app.wait(timeout=20), 0)
                    self.assertTrue(wid)
                    holder.stop()
                finally:
                    if app.running():
                        app.stop()


BURST = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>start</title></head><body><script>"
         "setTimeout(() => { let n = 0; for (let i = 0; i < 30; i++) { alert('第' + i + '个'); n++; }"
         " document.title = 'done ' + n; }, 200);</script></body></html>").encode()


class DialogBlock(harness.E2ETestCase):
    wm = True

    def test_from_the_second_dialog_within_a_second_the_page_can_be_blocked(self):
        s = self.session
        s.server.route("/burst", BURST)
        d = Driver(self)
        d.navigate("main", s.server.url("/burst"))

        def next_dialog(known):
            return s.wait_until(lambda: [w for w in s.find_windows(name="^网页消息$")
                                         if w not in known] or None, what="the next dialog")[0]

        seen = []
        for i, tick in enumerate((False, False, True)):   # dialogs 1, 2 and 3
            wid = next_dialog(seen)
            seen.append(wid)
            s.activate(wid)
            time.sleep(0.5)
            s.save(s.screenshot(), f"dialog-{i + 1}")
            if tick:
                s.key("space")      # the block box has the focus when it is offered
                time.sleep(0.3)
            s.key("Return")
            s.wait_until(lambda: wid not in s.find_windows(name="^网页消息$"),
                         what="the dialog to close")
        d.wait_title("main", "done 30")
        self.assertEqual(s.find_windows(name="^网页消息$"), [])

    def test_confirm_and_prompt_answer_what_the_user_chose(self):
        s = self.session
        s.server.route("/ask", ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>start</title></head>"
                                "<body><script>setTimeout(() => { const a = confirm('c1'); const b = confirm('c2');"
                                " const p = prompt('p', 'given'); const q = prompt('q', 'kept');"
                                " document.title = [a, b, p, q].join('|'); }, 200);</script></body></html>").encode())
        d = Driver(self)
        d.navigate("main", s.server.url("/ask"))
        seen = []
        # (keys, what the page gets): OK, Escape, a typed answer, Cancel on a prompt
        for keys in (["Return"], ["Escape"], ["ctrl+a", "TYPE:typed", "Return"], ["Tab", "Escape"]):
            wid = s.wait_until(lambda: [w for w in s.find_windows(name="^网页消息$") if w not in seen] or None,
                               what="the next dialog")[0]
            seen.append(wid)
            s.activate(wid)
            time.sleep(0.5)
            for k in keys:
                if k.startswith("TYPE:"):
                    s.type(k[5:])
                else:
                    s.key(k)
            s.wait_until(lambda: wid not in s.find_windows(name="^网页消息$"), what="the dialog to close")
        d.wait_title("main", "true|false|typed|")


if __name__ == "__main__":
    harness.main()
