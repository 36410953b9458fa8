"""CPU of the idle viewer: 30 s with the toolbar hidden and the pointer still, then 30 s with the
pointer resting in the top band (toolbar shown, its layout applied again on every tick), beside
surf idle on the same page in the same run. Goal: under 1 % of one core, no more than surf.
Figures, never pass/fail."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
import harness  # noqa: E402

COLOUR = "#3366cc"
# The engine's web process, as surf runs it, measures its own memory every 30 s (some 6-20 ms
# of CPU each time); a shorter window would count that or not by its phase, so each window
# spans one such period whatever the phase.
WINDOW = 30.0
# After a page has loaded, the engine's web process collects its script heap once, some 15-30 s
# later (25-60 ms of CPU on the program's pages, which run the Flash embed script; surf's run no
# script): the page's start, not idle, so the windows begin after it.
SETTLE = 35.0
ROUNDS = 2
BELOW = (600, 400)
BAND = (600, 10)


def wakeups(pid):
    """Times the main thread has gone to sleep and woken (its voluntary context switches)."""
    try:
        with open(f"/proc/{pid}/task/{pid}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def idle_figures(s, proc, label):
    """{figure: value} for the pointer below the band and in it."""
    out = {}
    for where, point in (("pointer below the band", BELOW), ("pointer in the band", BAND)):
        s.move(*point)
        time.sleep(2.0)  # let the toolbar show or hide and the page settle
        own0, tree0 = common.on_cpu_ns(proc.pid, tree=False), common.on_cpu_ns(proc.pid)
        woke0, t0 = wakeups(proc.pid), time.monotonic()
        time.sleep(WINDOW)
        wall = time.monotonic() - t0
        pct = 100.0 * (common.on_cpu_ns(proc.pid) - tree0) / 1e9 / wall
        own = 100.0 * (common.on_cpu_ns(proc.pid, tree=False) - own0) / 1e9 / wall
        woke = (wakeups(proc.pid) - woke0) / wall
        out[f"{where}: tree (% of a core)"] = pct
        out[f"{where}: main process (% of a core)"] = own
        out[f"{where}: main thread wake-ups a second"] = woke
        harness.log(f"{label} {where}: tree {pct:.3f} %, main process {own:.3f} %, "
                    f"main thread woke {woke:.1f}/s")
    return out


def toolbar_off_figures(s, proc, label):
    """The same window with "工具栏" unchecked through the menu: the tick then reads neither the
    pointer nor the layouts, so what is left is the cost of the timer's wake-ups alone."""
    wid = s.wait_for_window(pid=proc.pid)
    s.activate(wid)
    s.click(13, 12)  # the menu button
    time.sleep(1.0)
    s.key(*["Up"] * 7)  # from the end, separators skipped: "工具栏"
    time.sleep(0.3)
    s.key("Return")
    s.move(*BELOW)
    time.sleep(2.0)
    own0, tree0 = common.on_cpu_ns(proc.pid, tree=False), common.on_cpu_ns(proc.pid)
    t0 = time.monotonic()
    time.sleep(WINDOW)
    wall = time.monotonic() - t0
    pct = 100.0 * (common.on_cpu_ns(proc.pid) - tree0) / 1e9 / wall
    own = 100.0 * (common.on_cpu_ns(proc.pid, tree=False) - own0) / 1e9 / wall
    harness.log(f"{label} 工具栏 off: tree {pct:.2f} %, main process {own:.2f} %")
    return {"工具栏 off, pointer below: tree (% of a core)": pct,
            "工具栏 off, pointer below: main process (% of a core)": own}


def mean(dicts):
    keys = list(dicts[0]) if dicts else []
    return {k: sum(d[k] for d in dicts) / len(dicts) for k in keys}


def main():
    peers = common.peers()
    if "surf" not in peers:
        print("surf is not installed: no peer to compare with")
    zel, surf = [], []
    with harness.Session("bench_idle") as s:
        s.server.route("/", harness.solid_page(COLOUR))
        url = s.server.url("/")
        for round_no in range(ROUNDS):
            s.move(*BELOW)
            t0 = time.monotonic()
            app = common.start_zelmora(s, url)
            common.time_until_covered(s, COLOUR, t0)
            time.sleep(SETTLE)
            figures = idle_figures(s, app, f"zelmora round {round_no + 1}")
            figures.update(toolbar_off_figures(s, app, f"zelmora round {round_no + 1}"))
            zel.append(figures)
            app.stop()
            if "surf" in peers:
                s.move(*BELOW)
                t0 = time.monotonic()
                peer = common.start_peer(s, "surf", url)
                common.time_until_covered(s, COLOUR, t0)
                time.sleep(SETTLE)
                surf.append(idle_figures(s, peer, f"surf round {round_no + 1}"))
                peer.stop()
    z, p = mean(zel), mean(surf) if surf else {}
    for key in ("pointer below the band: tree (% of a core)", "pointer in the band: tree (% of a core)",
                "pointer below the band: main thread wake-ups a second"):
        common.record(f"idle CPU, {key}", z.get(key), "surf" if p else None, p.get(key))
    common.compare(z, p, "surf",
                   title=f"Idle CPU over {WINDOW:.0f} s, mean of {ROUNDS} rounds "
                         f"(surf has no toolbar: the same figures with the pointer in the same places)")


if __name__ == "__main__":
    main()
