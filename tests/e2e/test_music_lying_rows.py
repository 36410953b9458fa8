#!/usr/bin/python3
# ctest-timeout: 240
# Media rows that lie: a 4 GB sparse WAV whose chunks lead the parser through gigabytes of
# nothing, and a WAV whose header claims 4 GB of sound over a fifth of a second. Each, alone in
# a one-row list, is given up like a failed row (已停止 and why) within a few seconds, then
# known and refused at once: the player's threads stay under 10 % of a core and the row's
# status does not churn.
import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

RATE = 22050
TICKS = os.sysconf("SC_CLK_TCK")
WATCH_S = 12


def header(riff_size, data_size=None):
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    out = b"RIFF" + struct.pack("<I", riff_size) + b"WAVE" + b"fmt " + struct.pack("<I", 16) + fmt
    if data_size is not None:
        out += b"data" + struct.pack("<I", data_size)
    return out


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


class LyingRows(harness.E2ETestCase):
    wm = True

    def test_a_row_that_lies_about_its_size_is_stepped_over_cheaply(self):
        s = self.session
        media = os.path.join(s.tmp, "媒体")
        os.makedirs(media, exist_ok=True)
        sparse = os.path.join(media, "空洞.wav")
        with open(sparse, "wb") as f:
            f.write(header(0xFFFFFFF0))
            f.truncate(4 << 30)
        liar = os.path.join(media, "夸大.wav")
        with open(liar, "wb") as f:
            f.write(header(0xFFFFF000 + 36, 0xFFFFF000) + b"\x00\x10" * (RATE // 5))
        figures = []
        for what, path, reason in (("a 4 GB sparse WAV", sparse, "未能及时开始播放"),
                                   ("a header claiming 4 GB", liar, "文件头所说的长度比文件长得多")):
            with self.subTest(what):
                folder = os.path.join(media, what.replace(" ", "-"))
                os.makedirs(folder, exist_ok=True)
                app = viewer.open_music_list(s, folder, [path])
                try:
                    # One row, played: the watch timer gives it again at every stop.
                    s.double_click(viewer.MUSIC_LIST_LEFT + 120, viewer.MUSIC_LIST_TOP + 30)
                    started = time.monotonic()
                    s.wait_until(lambda: f"player: cannot play {path}: {reason}" in app.stdout(),
                                 timeout=30, what="the row known as failed and refused")
                    given_up = time.monotonic() - started
                    s.save(s.screenshot(), what.replace(" ", "-"))
                    before, t0 = cpu_seconds(app.pid), time.monotonic()
                    changes0 = len(viewer.player_statuses(app))
                    time.sleep(WATCH_S)
                    used = (cpu_seconds(app.pid) - before) / (time.monotonic() - t0)
                    changes = len(viewer.player_statuses(app)) - changes0
                    figures.append(f"{what}: given up after {given_up:.1f} s, then {used:.1%} of a "
                                   f"core and {changes} status changes in {WATCH_S} s")
                    self.assertLess(used, 0.10)
                    self.assertLess(changes, 4, "a refused row does not churn its status")
                    self.assertFalse([u for st, u in viewer.player_statuses(app) if st == "正在播放"
                                      and u == path and what == "a 4 GB sparse WAV"])
                finally:
                    app.stop()
        harness.log("figures: " + "; ".join(figures))


if __name__ == "__main__":
    harness.main()
