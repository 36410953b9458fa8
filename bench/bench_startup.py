#!/usr/bin/python3
"""Start-up: time from starting the process until its start page covers the screen, then the
memory (PSS, RSS) and idle CPU of the whole process tree; the program beside surf on the same
page of the recording server in the same run. Figures, not pass/fail.

Two rounds: cold, each start with a fresh HOME (a first start on a machine: GStreamer builds
its plugin registry, Mesa its shader cache); warm, each side reusing one HOME whose caches a
first, unmeasured start has filled (every later start of a user)."""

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
    return {k: statistics.median(r[k] for r in runs) for k in runs[0]}


def measure(s, sides, runs_per_side):
    runs = {name: [] for name in sides}
    # Alternate the two, so a busy moment does not fall on one side only.
    for i in range(runs_per_side):
        for name, start in sides.items():
            figures = common.measure_start(s, start, COLOUR)
            runs[name].append(figures)
            print(f"  run {i + 1} {name}: " + ", ".join(
                f"{k} {v:.2f}" if isinstance(v, float) else f"{k} {v}" for k, v in figures.items()),
                flush=True)
            # The page must be gone before the next start is timed.
            harness.wait_until(lambda: harness.fraction_near(s.screenshot(), COLOUR) < 0.5,
                               timeout=30)
    return runs


def main():
    if "surf" not in common.peers():
        print("surf is not installed: no peer to compare with")
        return 1
    with harness.Session("bench_startup", size=(1024, 768, 24), wm=True) as s:
        s.server.route("/start", PAGE)
        url = s.server.url("/start")
        surf_argv = common.peers()["surf"] + [url]

        print("cold: a fresh HOME for every start", flush=True)
        cold = measure(s, {"zelmora": lambda: common.start_zelmora(s, url),
                           "surf": lambda: common.start_peer(s, "surf", url)}, RUNS)

        _, zelmora_env = s.make_home("zelmora-warm")
        _, surf_env = s.make_home("surf-warm")
        warm_sides = {"zelmora": lambda: s.start_zelmora(one_txt=url, env=zelmora_env),
                      "surf": lambda: s.start("surf", surf_argv, env=surf_env)}
        print("warm: one HOME per side, caches filled by a first start", flush=True)
        measure(s, warm_sides, 1)
        warm = measure(s, warm_sides, RUNS)

        common.compare(median_figures(cold["zelmora"]), median_figures(cold["surf"]), "surf",
                       title=f"cold start, median of {RUNS} runs each (1024x768, openbox)")
        common.compare(median_figures(warm["zelmora"]), median_figures(warm["surf"]), "surf",
                       title=f"warm start, median of {RUNS} runs each (1024x768, openbox)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
