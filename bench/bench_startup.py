#!/usr/bin/python3
"""Start-up: time from starting the process until its start page covers the screen, then the
memory (PSS, RSS) and idle CPU of the whole process tree; the program beside surf on the same
page of the recording server in the same run. Figures, not pass/fail."""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import harness  # noqa: E402

RUNS = int(os.environ.get("ZELMORA_BENCH_RUNS", "3"))
COLOUR = (30, 140, 90)
PAGE = ('<!DOCTYPE html><html><head><meta charset="utf-8"></head>'
        '<body style="margin:0;background:rgb(30,140,90)"></body></html>')


def median_figures(runs):
    keys = runs[0].keys()
    return {k: statistics.median(r[k] for r in runs) for k in keys}


def main():
    peers = common.peers()
    if "surf" not in peers:
        print("surf is not installed: no peer to compare with")
        return 1
    with harness.Session("bench_startup", size=(1024, 768, 24), wm=True) as s:
        s.server.route("/start", PAGE)
        url = s.server.url("/start")
        sides = {"zelmora": lambda: common.start_zelmora(s, url),
                 "surf": lambda: common.start_peer(s, "surf", url)}
        runs = {name: [] for name in sides}
        # Alternate the two, so a cold cache or a busy moment does not fall on one side only.
        for i in range(RUNS):
            for name, start in sides.items():
                figures = common.measure_start(s, start, COLOUR)
                runs[name].append(figures)
                print(f"run {i + 1} {name}: " + ", ".join(f"{k} {v:.2f}" if isinstance(v, float)
                                                          else f"{k} {v}" for k, v in figures.items()),
                      flush=True)
                # The screen must show something else before the next side starts.
                harness.wait_until(lambda: harness.fraction_near(s.screenshot(), COLOUR) < 0.5,
                                   timeout=30)
        common.compare(median_figures(runs["zelmora"]), median_figures(runs["surf"]), "surf",
                       title=f"start-up, median of {RUNS} runs each (1024x768, openbox)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
