#!/usr/bin/python3
"""Names written on Windows: a start page that loads 200 files of its folder (180 pictures, 10
style sheets, 10 scripts), once by their names as on disk, once in another case (every one
needs the fallback), once under GBK names on disk asked in Chinese (the fallback and the
program's own scheme). Figures: the engine's load of the page from its request to its end
(all 200 files loaded), from the program's debug timeline, and seconds from the start until
the page turns green at its load event, beside surf on the names as on disk (surf cannot open
the others). Medians of ZELMORA_BENCH_RUNS starts. Figures, not pass/fail."""

import io
import os
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import harness  # noqa: E402

from PIL import Image  # noqa: E402

RUNS = int(os.environ.get("ZELMORA_BENCH_RUNS", "5"))
PICTURES, SHEETS, SCRIPTS = 180, 10, 10
GREEN = (0, 200, 0)


def png(i):
    out = io.BytesIO()
    Image.new("RGB", (8, 8), (i % 256, 0, 0)).save(out, "PNG")
    return out.getvalue()


def gbk(text):
    return os.fsdecode(text.encode("gbk"))


def tutorial(kind):
    """{relative path: bytes} of the folder, and the page's own names for its files."""
    def on_disk(folder, name):
        return f"{gbk(folder)}/{gbk(name)}" if kind == "gbk" else f"{folder}/{name}"

    def asked(folder, name):
        return f"{folder}/{name}".upper() if kind == "case" else f"{folder}/{name}"

    files, tags = {}, []
    for i in range(PICTURES):
        name = f"图{i:03d}.png" if kind == "gbk" else f"p{i:03d}.png"
        files[f"{kind}/{on_disk('图片' if kind == 'gbk' else 'pics', name)}"] = png(i)
        tags.append(f'<img src="{asked("图片" if kind == "gbk" else "pics", name)}" width="8" height="8">')
    for i in range(SHEETS):
        name = f"样式{i}.css" if kind == "gbk" else f"s{i}.css"
        files[f"{kind}/{on_disk('样式' if kind == 'gbk' else 'css', name)}"] = f".c{i}{{color:#010101}}"
        tags.append(f'<link rel="stylesheet" href="{asked("样式" if kind == "gbk" else "css", name)}">')
    for i in range(SCRIPTS):
        name = f"脚本{i}.js" if kind == "gbk" else f"j{i}.js"
        files[f"{kind}/{on_disk('脚本' if kind == 'gbk' else 'js', name)}"] = f"window.v{i}={i};"
        tags.append(f'<script src="{asked("脚本" if kind == "gbk" else "js", name)}"></script>')
    files[f"{kind}/index.html"] = (
        '<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0">'
        + "".join(tags) +
        '<script>addEventListener("load",()=>{document.body.style.cssText='
        '"margin:0;background:rgb(0,200,0);position:fixed;inset:0"})</script></body></html>')
    return files


def load_ms(log):
    """The engine's load of the start page, request sent to load finished, in ms."""
    marks = dict((m.group(2), float(m.group(1))) for m in re.finditer(
        r"start-up +([0-9.]+) ms: first load (started|finished)", log))
    if "started" not in marks or "finished" not in marks:
        return None
    return marks["finished"] - marks["started"]


def main():
    with harness.Session("bench_windows_names", wm=True) as s:
        print(f"load average before: {os.getloadavg()}")
        files = {}
        for kind in ("exact", "case", "gbk"):
            files.update(tutorial(kind))
        # A tutorial unpacked long ago: its folders' listings are kept from the first look.
        time.sleep(3)
        # The three kinds in turn, each round, so that a busy moment of the machine or the
        # first start's caches fall on all of them alike.
        loads = {kind: [] for kind in ("exact", "case", "gbk")}
        shown = {kind: [] for kind in loads}
        kinds = list(loads)
        for round_no in range(RUNS):
            # Each kind first in a third of the rounds: the one after a start is not favoured.
            for kind in kinds[round_no % 3:] + kinds[:round_no % 3]:
                t0 = time.monotonic()
                app = s.start_zelmora(one_txt=f"\\{kind}\\index.html", files=files, debug=True)
                shown[kind].append(common.time_until_covered(s, GREEN, t0))
                time.sleep(0.5)
                app.stop()
                with open(app.stdout_path, encoding="utf-8", errors="replace") as f:
                    ms = load_ms(f.read())
                if ms is not None:
                    loads[kind].append(ms)
        figures = {kind: (statistics.median(loads[kind]) if loads[kind] else None,
                          statistics.median(shown[kind])) for kind in loads}
        peer = None
        if "surf" in common.peers():
            folder = os.path.join(s.tmp, "surf-tutorial")
            for rel, data in tutorial("exact").items():
                harness.write_text(os.path.join(folder, rel), data)
            got = []
            for _ in range(RUNS):
                t0 = time.monotonic()
                proc = common.start_peer(s, "surf", "file://" + os.path.join(folder, "exact", "index.html"))
                got.append(common.time_until_covered(s, GREEN, t0))
                proc.stop()
            peer = statistics.median(got)
        exact_ms = figures["exact"][0]
        rows = []
        for kind, what in (("exact", "names as on disk"), ("case", "names in another case"),
                           ("gbk", "GBK names on disk")):
            ms, shown = figures[kind]
            ratio = f" ({ms / exact_ms:.2f}x the names as on disk)" if ms and exact_ms else ""
            print(f"{what}: page load {ms:.0f} ms{ratio}; start to page shown {shown:.2f} s")
            rows.append((f"200 files, {what}: start to page shown (s)", shown,
                         peer if kind == "exact" else None))
            if kind == "exact":
                common.record(f"page of 200 files, {what}: start to page shown (s)", shown,
                              "surf" if peer is not None else None, peer)
            else:
                # Beside the same page with the names as on disk; the goal is 1.2 times it.
                common.record(f"page of 200 files, {what}: page load (ms)", ms,
                              "names as on disk", exact_ms, goal=1.2 * exact_ms if exact_ms else None)
        common.table(rows, "surf", title=f"a page of 200 files, medians of {RUNS} starts")
        print(f"load average after: {os.getloadavg()}")


if __name__ == "__main__":
    main()
