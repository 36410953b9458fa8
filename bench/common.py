"""Benchmark helpers: CPU and memory of a process tree, time until the screen shows something,
a peer browser on the same display, and the comparison table. Figures, never pass/fail."""

import json
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "e2e"))
import harness  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


def tree_pids(pid):
    """pid and its living descendants (WebKitWebProcess, WebKitNetworkProcess, ...)."""
    return [pid] + harness.descendants(pid) if harness.pid_alive(pid) else []


def _cpu_of(pid):
    # utime + stime of the process, plus cutime + cstime: children that ended and were reaped
    # count there, living children are counted on their own, so nothing counts twice.
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            data = f.read().decode("ascii", "replace")
    except OSError:
        return 0
    fields = data[data.rfind(")") + 2:].split()
    return sum(int(fields[i]) for i in (11, 12, 13, 14))


def cpu_seconds(pid):
    """CPU time (user + system, seconds) used so far by the tree under pid."""
    return sum(_cpu_of(p) for p in tree_pids(pid)) / CLK_TCK


def on_cpu_ns(pid, tree=True):
    """Nanoseconds the process (and its living descendants) has run, threads that ended
    included, from the kernel's process CPU clock: exact where /proc/<pid>/stat counts in
    10 ms ticks, which cannot tell an idle 0.02 % from 0 over a few seconds."""
    total = 0
    for p in (tree_pids(pid) if tree else [pid]):
        try:
            # clock_getcpuclockid(p): the process-wide CPUCLOCK_SCHED clock of p.
            total += time.clock_gettime_ns(((~p) << 3) | 2)
        except OSError:
            pass
    return total


def cpu_over(pid, seconds):
    """(CPU seconds used by the tree during the next `seconds`, as % of one core)."""
    before = cpu_seconds(pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    used = cpu_seconds(pid) - before
    wall = time.monotonic() - t0
    return used, 100.0 * used / wall


def memory_kb(pid):
    """{'pss': kB, 'rss': kB, 'processes': n} summed over the tree (smaps_rollup; rss from
    statm where smaps_rollup is unreadable). PSS shares pages fairly between the processes;
    RSS counts shared pages once per process."""
    pss = rss = n = 0
    for p in tree_pids(pid):
        got = False
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
                        got = True
                    elif line.startswith("Rss:"):
                        rss += int(line.split()[1])
        except OSError:
            pass
        if not got:
            try:
                with open(f"/proc/{p}/statm") as f:
                    rss += int(f.read().split()[1]) * PAGE_KB
            except OSError:
                continue
        n += 1
    return {"pss": pss, "rss": rss, "processes": n}


def time_until(predicate, since, timeout=120.0, interval=0.05):
    """Seconds from monotonic `since` until predicate() first holds (raises TimeoutError)."""
    harness.wait_until(predicate, timeout=timeout, interval=interval)
    return time.monotonic() - since


def time_until_covered(session, colour, since, fraction=0.95, timeout=120.0, tol=16):
    """Seconds from `since` until `fraction` of the screen is near colour."""
    return time_until(lambda: harness.fraction_near(session.screenshot(), colour, None, tol)
                      >= fraction, since, timeout)


def peers():
    """{name: argv prefix} of the peer browsers installed here; the URL is appended."""
    found = {}
    if shutil.which("surf"):
        # -F full screen, -b no scroll bars, -d no disk cache, -N no inspector.
        found["surf"] = ["surf", "-F", "-b", "-d", "-N"]
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            found["chromium"] = [name, "--kiosk", "--no-first-run", "--no-default-browser-check",
                                 "--disable-gpu", "--password-store=basic",
                                 "--disable-background-networking"]
            break
    return found


def start_peer(session, name, url):
    """Start a peer browser on the session's display with a private HOME; returns its Proc."""
    argv = list(peers()[name])
    home, env = session.make_home(f"{name}-home")
    if name == "chromium":
        argv.append(f"--user-data-dir={home}/chromium")
    return session.start(name, argv + [url], env=env)


def start_zelmora(session, url):
    """The program on url (its 1.txt), as the benchmarks start it."""
    return session.start_zelmora(one_txt=url)


def measure_start(session, start, colour, idle_seconds=5.0, timeout=120.0):
    """Start something (start() -> Proc) showing a page of one colour; figures:
    'start to covered (s)', 'idle CPU (% of a core)', 'PSS (MB)', 'RSS (MB)', 'processes'."""
    t0 = time.monotonic()
    proc = start()
    shown = time_until_covered(session, colour, t0, timeout=timeout)
    time.sleep(1.0)   # let late start-up work finish before the idle window
    _, idle = cpu_over(proc.pid, idle_seconds)
    mem = memory_kb(proc.pid)
    figures = {"start to covered (s)": shown,
               "idle CPU (% of a core)": idle,
               "PSS (MB)": mem["pss"] / 1024,
               "RSS (MB)": mem["rss"] / 1024,
               "processes": mem["processes"]}
    proc.stop()
    return figures


def measure_repeated(session, start, colour, runs=3, **kw):
    """measure_start `runs` times; the median of each figure (single starts scatter, PSS most)."""
    import statistics
    all_figures = [measure_start(session, start, colour, **kw) for _ in range(runs)]
    return {k: statistics.median(f[k] for f in all_figures) for k in all_figures[0]}


def _fmt(v):
    if v is None:
        return "-"
    if isinstance(v, float):
        return f"{v:.3f}" if abs(v) < 1 else f"{v:.2f}"
    return str(v)


def ratio_text(z, p):
    """z / p to two places, or '-' where either is not a number or p is 0."""
    if isinstance(z, (int, float)) and isinstance(p, (int, float)) and p:
        return f"{z / p:.2f}"
    return "-"


def print_rows(head, rows, title=None):
    """Print rows of texts under head as columns 'a | b | c', each as wide as its widest cell."""
    widths = [max(len(str(r[i])) for r in [head] + list(rows)) for i in range(len(head))]
    if title:
        print(f"\n{title}")
    print(" | ".join(str(h).ljust(w) for h, w in zip(head, widths)))
    print("-|-".join("-" * w for w in widths))
    for r in rows:
        print(" | ".join(str(c).ljust(w) for c, w in zip(r, widths)))
    sys.stdout.flush()


def table(rows, peer_name="peer", title=None):
    """Print rows [(what, zelmora value, peer value)] as 'what | zelmora | peer | ratio'."""
    print_rows(("what", "zelmora", peer_name, "ratio"),
               [(what, _fmt(z), _fmt(p), ratio_text(z, p)) for what, z, p in rows], title)


def compare(zelmora_figures, peer_figures, peer_name, title=None):
    """table() of two dicts of figures with the same keys (missing ones show '-')."""
    keys = list(zelmora_figures or peer_figures)
    for k in peer_figures or {}:
        if k not in keys:
            keys.append(k)
    table([(k, (zelmora_figures or {}).get(k), (peer_figures or {}).get(k)) for k in keys],
          peer_name, title)


def record(figure, zelmora, peer_name=None, peer=None, goal=None):
    """Puts a headline figure into the summary `make bench` prints at its end: the program's
    value beside a peer's from the same run (their ratio), or beside a goal where no peer
    can show the same thing. Outside `make bench` it does nothing."""
    path = os.environ.get("ZELMORA_BENCH_SUMMARY")
    if not path:
        return
    row = {"bench": os.path.basename(sys.argv[0]), "figure": figure, "zelmora": zelmora,
           "peer_name": peer_name, "peer": peer, "goal": goal}
    with open(path, "a", encoding="utf-8") as f:
        f.write(json.dumps(row, ensure_ascii=False) + "\n")


def summary_rows(path):
    """[(bench, figure, zelmora, peer, peer's value, ratio, goal)] from record()'s file."""
    rows = []
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError:
        return rows
    for line in lines:
        r = json.loads(line)
        z, p = r.get("zelmora"), r.get("peer")
        rows.append((r["bench"], r["figure"], _fmt(z), r.get("peer_name") or "-", _fmt(p),
                     ratio_text(z, p), _fmt(r.get("goal"))))
    return rows


def print_summary(path):
    rows = summary_rows(path)
    if not rows:
        return
    print("\n===== summary: every headline figure of this run =====")
    print_rows(("bench", "figure", "zelmora", "peer", "peer's", "zelmora / peer", "goal"), rows)


def run_all(scripts):
    """Run each benchmark script in turn, every one even when one fails, then the summary of
    their headline figures; exit 1 if any failed."""
    import subprocess
    failed = []
    if not scripts:
        print("no bench/bench_*.py yet")
    with tempfile.TemporaryDirectory(prefix="zelmora-bench-") as tmp:
        summary = os.path.join(tmp, "summary.jsonl")
        env = dict(os.environ, ZELMORA_BENCH_SUMMARY=summary)
        for script in scripts:
            print(f"\n===== {os.path.basename(script)} =====", flush=True)
            rc = subprocess.call([sys.executable, script], env=env)
            if rc != 0:
                failed.append(f"{os.path.basename(script)} (exit {rc})")
        print_summary(summary)
    if failed:
        print("\nbenchmarks that did not finish: " + ", ".join(failed), flush=True)
        return 1
    return 0


if __name__ == "__main__" and len(sys.argv) > 1 and sys.argv[1] == "--run":
    sys.exit(run_all(sys.argv[2:]))
