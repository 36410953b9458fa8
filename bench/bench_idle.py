"""CPU of the idle viewer: 10 s with the toolbar hidden and the pointer still, then 10 s with the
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
WINDOW = 10.0
ROUNDS = 2
BELOW = (600, 400)
BAND = (600, 10)


def process_cpu(pid):
    """CPU seconds of one process alone (the program's own, where the tick runs)."""
    return common._cpu_of(pid) / common.CLK_TCK


def idle_figures(s, proc, label):
    """{figure: value} for the pointer below the band and in it."""
    out = {}
    for where, point in (("pointer below the band", BELOW), ("pointer in the band", BAND)):
        s.move(*point)
        time.sleep(2.0)  # let the toolbar show or hide and the page settle
        own0 = process_cpu(proc.pid)
        used, pct = common.cpu_over(proc.pid, WINDOW)
        own = process_cpu(proc.pid) - own0
        out[f"{where}: tree (% of a core)"] = pct
        out[f"{where}: main process (% of a core)"] = 100.0 * own / WINDOW
        harness.log(f"{label} {where}: tree {pct:.2f} %, main process {100.0 * own / WINDOW:.2f} %")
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
    own0 = process_cpu(proc.pid)
    _, pct = common.cpu_over(proc.pid, WINDOW)
    own = 100.0 * (process_cpu(proc.pid) - own0) / WINDOW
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
            time.sleep(1.0)
            figures = idle_figures(s, app, f"zelmora round {round_no + 1}")
            figures.update(toolbar_off_figures(s, app, f"zelmora round {round_no + 1}"))
            zel.append(figures)
            app.stop()
            if "surf" in peers:
                s.move(*BELOW)
                t0 = time.monotonic()
                peer = common.start_peer(s, "surf", url)
                common.time_until_covered(s, COLOUR, t0)
                time.sleep(1.0)
                surf.append(idle_figures(s, peer, f"surf round {round_no + 1}"))
                peer.stop()
    common.compare(mean(zel), mean(surf) if surf else {}, "surf",
                   title=f"Idle CPU over {WINDOW:.0f} s, mean of {ROUNDS} rounds "
                         f"(surf has no toolbar: the same figures with the pointer in the same places)")


if __name__ == "__main__":
    main()
