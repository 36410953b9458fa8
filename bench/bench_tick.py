"""Instructions per tick of 时钟1 (the tick routine, onTimer1Tick), counted by callgrind.

1. bench_tick (the routine on the headless toolkit, through the real binding table) in each
   state of the toolbar: the rules' own cost, without any toolkit behind them.
2. The real program under callgrind on a private display, the pointer held in the top band
   (toolbar shown) and below it (hidden): the routine with the GTK toolkit's moves and
   show/hide calls, which skip what would change nothing.

Each figure is the difference of two runs (N ticks and 0 ticks, or two collected windows), so
set-up costs cancel. Figures, never pass/fail.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
import harness  # noqa: E402  (common puts tests/e2e on the path)

TICK_FN = "zelmora::browse::onTimer1Tick*"
STATES = ["shown", "hidden", "lingering", "both-shown", "both-hidden", "off"]


def bench_binary():
    d = os.environ.get("ZELMORA_BINARY_DIR") or os.path.join(harness.SOURCE_DIR, "build")
    return os.path.join(d, "bench", "bench_tick")


def callgrind(argv, toggle=None, env=None, out_dir=None):
    """Runs argv under callgrind; answers the collected Ir and the file."""
    out = os.path.join(out_dir or tempfile.mkdtemp(prefix="zelmora-cg-"), "callgrind.out")
    vg = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"]
    if toggle:
        vg.append(f"--toggle-collect={toggle}")
    r = subprocess.run(vg + argv, capture_output=True, text=True, env=env, timeout=600)
    if r.returncode != 0:
        raise RuntimeError(f"{argv[0]} under callgrind failed: {r.stderr[-800:]}")
    return total_ir(out), out


def total_ir(path):
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    return 0


def calls_of(path, fn_pattern):
    """How many times the function was called (sum of the calls= lines after its cfn=)."""
    names = {}
    calls = 0
    want = False
    rx = re.compile(fn_pattern)
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("cfn="):
                m = re.match(r"cfn=\((\d+)\)(?: (.*))?", line.strip())
                if m:
                    if m.group(2):
                        names[m.group(1)] = m.group(2)
                    want = bool(rx.search(names.get(m.group(1), "")))
                continue
            if line.startswith("fn="):
                m = re.match(r"fn=\((\d+)\)(?: (.*))?", line.strip())
                if m and m.group(2):
                    names[m.group(1)] = m.group(2)
            if want and line.startswith("calls="):
                calls += int(line.split("=", 1)[1].split()[0])
                want = False
    return calls


def headless_rows(n=250):
    exe = bench_binary()
    if not os.path.exists(exe):
        print(f"no {exe}: build the target bench_tick first")
        return []
    rows = []
    for state in STATES:
        routine_n, _ = callgrind([exe, state, str(n)], toggle=TICK_FN)
        routine_0, _ = callgrind([exe, state, "0"], toggle=TICK_FN)
        whole_n, _ = callgrind([exe, state, str(n)])
        whole_0, _ = callgrind([exe, state, "0"])
        rows.append((state, (routine_n - routine_0) / n, (whole_n - whole_0) / n))
    return rows


def real_program_figures(seconds=20.0):
    """{'shown': Ir per tick, 'hidden': Ir per tick} of the real program, or {} without it."""
    try:
        src = harness.dist_dir()
    except harness.HarnessError as e:
        print(f"real program: {e}")
        return {}
    figures = {}
    for state, y in (("hidden", 400), ("shown", 10)):
        with harness.Session(f"bench_tick-{state}") as s:
            s.server.route("/", harness.solid_page("#3366cc"))
            folder = os.path.join(s.tmp, "dist")
            shutil.copytree(src, folder, symlinks=True)
            harness.write_text(os.path.join(folder, "1.txt"), s.server.url("/"))
            home, home_env = s.make_home("home", {})
            out = os.path.join(s.tmp, "callgrind.out")
            env = dict(home_env, LANG="C.UTF-8", LC_ALL="C.UTF-8", NO_AT_BRIDGE="1")
            s.move(500, y)
            proc = s.start("zelmora-callgrind", [
                "valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                f"--toggle-collect={TICK_FN}", "--trace-children=no",
                os.path.join(folder, "zelmora")], env=env, cwd=folder)
            s.server.wait_for_request(lambda r: r.path == "/", timeout=300)
            time.sleep(seconds)
            proc.signal_tree(15)
            proc.wait(timeout=120)
            ir = total_ir(out) if os.path.exists(out) else 0
            n = calls_of(out, r"onTimer1Tick") if os.path.exists(out) else 0
            figures[state] = (ir / n if n else None, n)
    return figures


def print_table(title, head, rows):
    cells = [head] + [tuple(common._fmt(c) for c in r) for r in rows]
    widths = [max(len(r[i]) for r in cells) for i in range(len(head))]
    print(f"\n{title}")
    print(" | ".join(h.ljust(w) for h, w in zip(head, widths)))
    print("-|-".join("-" * w for w in widths))
    for r in cells[1:]:
        print(" | ".join(c.ljust(w) for c, w in zip(r, widths)))
    sys.stdout.flush()


def main():
    rows = headless_rows()
    if rows:
        print_table("Instructions per tick of 时钟1 on the headless toolkit (callgrind Ir)",
                    ("state", "tick routine", "whole raised tick"), rows)
    real = real_program_figures()
    if real:
        print_table("Instructions per tick of 时钟1 in the real program (GTK toolkit)",
                    ("state", "tick routine", "ticks counted"),
                    [(state, ir, n) for state, (ir, n) in real.items()])


if __name__ == "__main__":
    main()
