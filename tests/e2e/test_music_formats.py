#!/usr/bin/python3
# ctest-timeout: 300
# The formats the audio dialog offers, played by the real program: MP3, WMA (ASF) and Ogg
# Vorbis rows, made at test time with GStreamer's own encoders, each play and step on to the
# row above; mms:// and mmsh:// rows, which no installed element plays, are refused at once
# with a status line that says so.
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness
import viewer

PANEL = viewer.MUSIC_PANEL
LIST_TOP = PANEL[1] + 194
LIST_LEFT = PANEL[0] + 6
REFUSED = re.compile(r"player: cannot play (.*?): (.+?)\s*$")

# name, encoder chain after the raw audio, elements it needs.
FORMATS = [
    ("一.mp3", "lamemp3enc ! id3v2mux", ["lamemp3enc", "id3v2mux"]),
    ("二.wma", "avenc_wmav2 ! avmux_asf", ["avenc_wmav2", "avmux_asf", "asfdemux"]),
    ("三.ogg", "vorbisenc ! oggmux", ["vorbisenc", "oggmux", "vorbisdec"]),
]


statuses = viewer.player_statuses


def make_fixture(path, chain, needs, seconds=1.0, rate=44100):
    for tool in ("gst-launch-1.0", "gst-inspect-1.0"):
        if not shutil.which(tool):
            raise harness.HarnessError(f"{tool} missing (Debian package gstreamer1.0-tools)")
    for element in needs:
        if subprocess.run(["gst-inspect-1.0", element], capture_output=True).returncode != 0:
            raise harness.HarnessError(f"GStreamer element {element} missing "
                                       "(tools/debian-packages.txt installs it)")
    buffers = int(seconds * rate / 1024)
    pipeline = (f"audiotestsrc num-buffers={buffers} samplesperbuffer=1024 freq=523 ! "
                f"audio/x-raw,rate={rate},channels=2 ! audioconvert ! {chain} ! "
                f"filesink location={path}")
    subprocess.run(["gst-launch-1.0", "-q", *pipeline.split()], check=True, timeout=60,
                   capture_output=True)
    if os.path.getsize(path) < 1000:
        raise harness.HarnessError(f"fixture {path} came out empty")


class Formats(harness.E2ETestCase):
    wm = True

    def setUp(self):
        super().setUp()
        self.media = os.path.join(self.session.tmp, "媒体")
        os.makedirs(self.media, exist_ok=True)

    def open_panel_with(self, rows):
        return viewer.open_music_list(self.session, self.media, rows)

    def row_centre(self, i):
        return (LIST_LEFT + 120, LIST_TOP + 20 + 10 + 20 * i)

    def test_mp3_wma_and_ogg_rows_play_and_step_on(self):
        s = self.session
        rows = []
        for name, chain, needs in FORMATS:
            path = os.path.join(self.media, name)
            make_fixture(path, chain, needs)
            rows.append(path)
        app = self.open_panel_with(rows)
        # The last row first; then the watch timer walks up: 二.wma, 一.mp3, and wraps.
        s.double_click(*self.row_centre(len(rows) - 1))

        def starts():
            return [url for st, url in statuses(app) if st == "正在播放"]
        s.wait_until(lambda: len(starts()) >= 4, timeout=40, what="four songs started")
        s.save(s.screenshot(), "playing")
        self.assertEqual(starts()[:4], [rows[2], rows[1], rows[0], rows[2]])
        # Each played to its end: stopped before the next one started, and none failed.
        order = [(st, url) for st, url in statuses(app) if st in ("正在播放", "已停止")]
        self.assertEqual(order[:6], [("正在播放", rows[2]), ("已停止", rows[2]),
                                     ("正在播放", rows[1]), ("已停止", rows[1]),
                                     ("正在播放", rows[0]), ("已停止", rows[0])])
        self.assertNotIn("player: error", app.stdout())
        self.assertTrue(app.running())

    def test_mms_rows_are_refused_at_once(self):
        s = self.session
        song = os.path.join(self.media, "一.mp3")
        make_fixture(song, FORMATS[0][1], FORMATS[0][2], seconds=0.5)
        rows = [song, "mms://127.0.0.1/电台", "mmsh://127.0.0.1:8080/电台"]
        app = self.open_panel_with(rows)
        s.double_click(*self.row_centre(2))
        s.wait_until(lambda: [u for st, u in statuses(app) if st == "正在播放"][:1] == [song],
                     timeout=20, what="the mp3 above the mms rows reached")
        reasons = {m.group(1): m.group(2) for m in map(REFUSED.search, app.stdout().splitlines())
                   if m}
        self.assertIn("mmsh://", reasons.get(rows[2], ""))
        self.assertIn("mms://", reasons.get(rows[1], ""))
        # Refused at once: never connecting, never playing.
        for row in rows[1:]:
            with self.subTest(row=row):
                seen = [st for st, u in statuses(app) if u == row]
                self.assertTrue(seen)
                self.assertEqual(set(seen), {"已停止"})
        # The status line says why while an mms row is the current one: let the mp3 end and
        # the wrap come back to the mmsh row, then look.
        s.wait_until(lambda: sum(1 for st, u in statuses(app) if u == rows[2]) >= 2,
                     timeout=20, what="the mmsh row again")
        s.save(s.screenshot(), "mms-refused")
        self.assertTrue(app.running())


if __name__ == "__main__":
    harness.main()
