#!/usr/bin/python3
# The real player control (GStreamer) on its own, in the small driver window: songs that end,
# items that cannot be played, an http stream, and the control's own pause, play and stop.
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness
import viewer

STOPPED = "已停止"


def driver_path():
    build = os.environ.get("ZELMORA_BINARY_DIR", os.path.join(harness.SOURCE_DIR, "build"))
    path = os.path.join(build, "tests", "gtk", "media", "zelmora-player-driver")
    if not os.access(path, os.X_OK):
        raise harness.HarnessError(f"no player driver at {path}")
    return path


class Events:
    """What the driver printed: status changes as (ms, play state, status, url), and the
    places of the control's parts."""

    def __init__(self, text):
        self.changes = []
        self.widgets = {}
        for line in text.splitlines():
            if line.startswith("widget "):
                _, name, x, y, w, h = line.split(" ")
                self.widgets[name] = (int(x), int(y), int(w), int(h))
                continue
            head, sep, url = line.partition(" | ")
            if not sep:
                continue
            ms, state, status = head.split(" ", 2)
            self.changes.append((int(ms), int(state), status, url))

    def statuses(self, url):
        return [c[2] for c in self.changes if c[3] == url]


class PlayerControl(harness.E2ETestCase):
    wm = False

    def setUp(self):
        super().setUp()
        self.media = os.path.join(self.session.tmp, "media")
        os.makedirs(self.media, exist_ok=True)

    def file(self, name):
        return os.path.join(self.media, name)

    def run_driver(self, urls, extra=(), timeout=60):
        proc = self.session.start("driver", [driver_path(), *extra, *urls])
        code = proc.wait(timeout)
        self.assertEqual(code, 0, proc.stderr()[-2000:])
        return Events(proc.stdout())

    def test_songs_end_and_bad_items_stop_quickly(self):
        s = self.session
        viewer.make_wav(self.file("a.wav"), 1.0)
        viewer.make_wav(self.file("b.wav"), 0.6, 660)
        with open(self.file("text.mp3"), "w") as f:
            f.write("this is no audio\n" * 50)
        with open(self.file("b.wav"), "rb") as f:
            s.server.route("/b.wav", harness.Response(200, "audio/x-wav", f.read()))
        http_wav = s.server.url("/b.wav")
        bad = [self.file("missing.wav"), self.file("text.mp3"), "http://127.0.0.1:1/x.mp3",
               "fd://0", self.media]
        urls = [self.file("a.wav"), *bad, http_wav, self.file("b.wav")]
        # A bad item that held the player up would keep the driver past run_driver's timeout.
        ev = self.run_driver(urls)

        for url in (self.file("a.wav"), http_wav, self.file("b.wav")):
            with self.subTest(song=url):
                st = ev.statuses(url)
                self.assertIn("正在播放", st)
                self.assertEqual(st[-1], STOPPED)
        # A song plays about as long as it lasts, not shorter.
        a = [c for c in ev.changes if c[3] == self.file("a.wav")]
        playing = next(c[0] for c in a if c[2] == "正在播放")
        ended = next(c[0] for c in a if c[2] == STOPPED)
        self.assertGreater(ended - playing, 800)
        for url in bad:
            with self.subTest(bad=url):
                self.assertNotIn("正在播放", ev.statuses(url))
        s.server.wait_for_request(lambda r: r.path == "/b.wav", timeout=5)

    def test_a_silent_server_does_not_block_the_control(self):
        # Accepts and never answers: the control must go on drawing while it connects.
        import socket
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        self.addCleanup(listener.close)
        url = f"http://127.0.0.1:{listener.getsockname()[1]}/silent.mp3"
        s = self.session
        proc = s.start("driver", [driver_path(), url])
        wid = s.wait_for_window(name="player-driver", pid=proc.pid, timeout=30)
        s.wait_until(lambda: "正在连接" in proc.stdout(), timeout=10, what="connecting")
        # The window still answers: it maps, draws and takes a stop from its own button.
        def widgets():
            return Events(proc.stdout()).widgets
        s.wait_until(lambda: "播放器1.stop" in widgets(), timeout=10, what="widgets listed")
        x0, y0, _, _ = s.geometry(wid)
        x, y, w, h = widgets()["播放器1.stop"]
        s.click(x0 + x + w // 2, y0 + y + h // 2)
        self.assertEqual(proc.wait(15), 0)
        self.assertEqual(Events(proc.stdout()).statuses(url)[-1], STOPPED)

    def test_pause_play_and_stop_from_the_control_itself(self):
        s = self.session
        song = self.file("long.wav")
        # Far longer than the test's own waits add up to: a stop is never the song's end.
        viewer.make_wav(song, 90.0)
        proc = s.start("driver", [driver_path(), song])
        wid = s.wait_for_window(name="player-driver", pid=proc.pid, timeout=30)

        def ev():
            return Events(proc.stdout())

        presses = [0]

        def press(part):
            # Never the spot the pointer is on already: a synced move there waits for a motion
            # that does not come.
            presses[0] += 1
            x0, y0, _, _ = s.geometry(wid)
            x, y, w, h = ev().widgets["播放器1." + part]
            s.click(x0 + x + w // 2 + presses[0] % 2, y0 + y + h // 2)

        s.wait_until(lambda: "正在播放" in ev().statuses(song) and "播放器1.play" in ev().widgets,
                     timeout=20, what="playing")
        time.sleep(0.5)
        s.save(s.screenshot(), "playing")
        press("play")  # the play button is pause while playing
        s.wait_until(lambda: ev().statuses(song)[-1] == "已暂停", timeout=5, what="paused")
        paused = [c for c in ev().changes if c[2] == "已暂停"][-1]
        self.assertEqual(paused[1], 2)
        time.sleep(1.0)
        self.assertEqual(ev().statuses(song)[-1], "已暂停")  # a pause is not a stop
        s.save(s.screenshot(), "paused")
        press("play")
        s.wait_until(lambda: ev().statuses(song)[-1] == "正在播放", timeout=5, what="resumed")
        press("stop")
        self.assertEqual(proc.wait(10), 0)
        last = ev().changes[-1]
        self.assertEqual((last[1], last[2]), (1, STOPPED))


if __name__ == "__main__":
    harness.main()
