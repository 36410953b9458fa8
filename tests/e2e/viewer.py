# What several e2e scripts need of the viewer's screen: pages, popup menus, the music panel,
# sound files. Not a test itself (only test_*.py are registered).
import math
import os
import re
import struct
import wave

import harness

SCREEN = (1024, 768)
MUSIC_PANEL = (SCREEN[0] - 406 - 20, SCREEN[1] - 416 - 20)  # parked 20 px from the corner
MUSIC_BUTTON = (26 + 17, 2 + 4 + 8)  # 音乐 in the toolbar


# A page of one colour with a red stripe across its top, to see where the view begins.
GREEN = (34, 170, 68)
RED = (220, 30, 30)
STRIPE = 10  # rows (CSS pixels) of red at the top of the page


def striped_page():
    r, g, b = GREEN
    return (f'<!DOCTYPE html><html><head><meta charset="utf-8"><style>'
            f'html,body{{margin:0;padding:0;height:100%;overflow:hidden;background:rgb({r},{g},{b})}}'
            f'#top{{height:{STRIPE}px;background:rgb{RED}}}</style></head>'
            f'<body><div id="top"></div></body></html>').encode()


def view_top(img, tops=(0, 26), scale=1, x0=300, x1=1000):
    """The screen row where the striped page begins, among tops (logical rows, counted in
    screen pixels at scale), or None: the stripe's last row red and the next one green."""
    for top in tops:
        end = (top + STRIPE) * scale
        if (harness.is_uniform(img, RED, (x0, end - 1, x1, end))
                and harness.is_uniform(img, GREEN, (x0, end, x1, end + 1))):
            return top * scale
    return None


def colour_page(colour):
    r, g, b = colour
    return (f'<!DOCTYPE html><html><head><meta charset="utf-8"></head>'
            f'<body style="margin:0;background:rgb({r},{g},{b})"></body></html>')


def main_window(s, app, timeout=60):
    """The program's window that covers the screen (a tray icon of the same program may map
    first, and would be the largest window for a moment)."""
    screen = (0, 0) + tuple(harness.DEFAULT_SCREEN[:2])
    app.wait_for_window(timeout=timeout)
    return s.wait_until(lambda: next((w for w in app.windows() if s.geometry(w) == screen), None),
                        timeout=timeout, what="the main window covering the screen")


def popups(s):
    """[(wid, (x, y, w, h))] of the mapped override-redirect windows big enough to be a menu."""
    out = s.display.run(["xwininfo", "-root", "-children"], check=False).stdout
    found = []
    for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", out, re.M):
        wid = int(m.group(1), 16)
        info = s.xwininfo(wid)
        if info.get("Override Redirect State") != "yes" or info.get("Map State") != "IsViewable":
            continue
        g = s.geometry(wid)
        if g and g[2] >= 60 and g[3] >= 100:
            found.append((wid, g))
    return found


def at_pointer(g, p, slack=6):
    """The menu lies at the pointer: one of its corners is where the pointer is (a menu near
    the screen's edge opens up or to the left of it)."""
    x, y, w, h = g
    xs = (abs(x - p[0]) <= slack) or (abs(x + w - p[0]) <= slack)
    ys = (abs(y - p[1]) <= slack) or (abs(y + h - p[1]) <= slack)
    return xs and ys


def show_music_panel(s, what="panel shown"):
    """Brings the toolbar down with the pointer and opens the music panel with its 音乐."""
    s.move(500, 5)
    s.wait_until(lambda: not harness.is_uniform(s.screenshot(), (255, 255, 255), (26, 6, 60, 20)),
                 timeout=20, what="toolbar shown")
    s.click(*MUSIC_BUTTON)
    s.move(300, 400)
    x, y = MUSIC_PANEL
    # The player's dark screen at the top of the panel.
    s.wait_until(lambda: harness.region_stats(s.screenshot(), (x + 20, y + 20, x + 380, y + 100))
                 ["mean"][2] < 120, timeout=20, what=what)


# The music panel's list and its 打开列表 button, on the 1024x768 screen.
MUSIC_LIST_LEFT = MUSIC_PANEL[0] + 6
MUSIC_LIST_TOP = MUSIC_PANEL[1] + 194
MUSIC_OPEN_LIST = (MUSIC_PANEL[0] + 128 + 31, MUSIC_PANEL[1] + 168 + 12)
PLAYER_STATUS = re.compile(r"player: status (\S+), play state (\d+) \((.*)\)\s*$")


def player_statuses(app):
    """[(status, url)] in the order the player reported them in the debug log (the program
    started with debug=True; GLib puts debug lines on stdout)."""
    out = []
    for line in app.stdout().splitlines():
        m = PLAYER_STATUS.search(line)
        if m:
            out.append((m.group(1), m.group(3)))
    return out


def choose_music_list(s, path):
    """打开列表 on the shown music panel, then path typed into its 打开 dialog."""
    s.click(*MUSIC_OPEN_LIST)
    chooser = s.wait_for_window(name="打开", timeout=30)
    s.type(path)
    s.key("Return")
    s.wait_until(lambda: s.geometry(chooser) is None or not s.is_viewable(chooser),
                 timeout=30, what="file dialog closed")


def open_music_list(s, folder, rows):
    """Starts the program with the debug log, shows the music panel and opens a list file of
    rows (GBK, CR LF) written into folder through 打开列表; answers the App once the rows show."""
    listfile = os.path.join(folder, "歌单.txt")
    with open(listfile, "wb") as f:
        f.write(b"".join(r.encode("gbk") + b"\r\n" for r in rows))
    app = s.start_zelmora(one_txt=b"", debug=True)
    app.wait_for_window()
    # The toolbar shows while the pointer is at the top; its 音乐 shows the panel.
    show_music_panel(s, what="panel shown (the player's dark screen)")
    choose_music_list(s, listfile)
    # Rows drawn: some dark text in the list below its header.
    left, top = MUSIC_LIST_LEFT, MUSIC_LIST_TOP
    s.wait_until(lambda: not harness.is_uniform(
        s.screenshot(), (255, 255, 255), (left + 4, top + 22, left + 300, top + 22 + 20 * len(rows)),
        tol=40), timeout=20, what="rows shown")
    return app


def make_wav(path, seconds, freq=440, rate=22050):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = int(rate * seconds)
        w.writeframes(b"".join(struct.pack("<h", int(6000 * math.sin(2 * math.pi * freq * i / rate)))
                               for i in range(frames)))
