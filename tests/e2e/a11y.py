# The accessibility tree of a program under test, read through AT-SPI: the texts GTK shows
# (button captions, column headers, edit boxes) and the text of the pages the web views show,
# without reading pixels. Not a test itself.
#
# Each query runs in a child python, because AT-SPI's client library binds itself to the first
# session bus it meets and every test session has a bus of its own.
import json
import os
import subprocess
import sys

# Environment for the program: GTK then exports its widgets on the session's accessibility bus
# (the harness turns the bridge off by default).
A11Y_ENV = {"NO_AT_BRIDGE": "0", "GTK_A11Y": "atspi"}

_DUMP = r"""
import json, sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
pid, roles = int(sys.argv[1]), set(sys.argv[2].split(","))
out = []
def walk(node, depth):
    if depth > 40:
        return
    try:
        role, name = node.get_role_name(), node.get_name()
        states = node.get_state_set()
        showing = states.contains(Atspi.StateType.SHOWING)
    except Exception:
        return
    if name and role in roles:
        out.append([role, name, showing])
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1)
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    try:
        if app is not None and app.get_process_id() == pid:
            walk(app, 0)
    except Exception:
        pass
print(json.dumps(out))
"""


def texts(session, pid, roles=("push button", "table column header", "label"), timeout=30):
    """[(role, name, showing)] of the program's accessible objects with those roles."""
    env = dict(session.env)
    r = subprocess.run([sys.executable, "-c", _DUMP, str(pid), ",".join(roles)], env=env,
                       capture_output=True, text=True, timeout=timeout)
    if r.returncode != 0:
        raise RuntimeError(f"AT-SPI query failed: {r.stderr.strip()[-500:]}")
    return [tuple(row) for row in json.loads(r.stdout or "[]")]


def showing(session, pid, role, timeout=30):
    """Names of the program's objects of one role that are on screen now."""
    return [name for r, name, shown in texts(session, pid, (role,), timeout) if r == role and shown]


_PAGES = r"""
import json, sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
pid = int(sys.argv[1])
pages = []
def text_of(node, depth, out, buttons):
    if depth > 60:
        return
    try:
        t = node.get_text_iface()
        if t is not None:
            s = t.get_text(0, -1).replace("\ufffc", " ").strip()
            if s:
                out.append(s)
        role, name = node.get_role_name(), node.get_name()
        if name and role in ("push button", "link"):
            out.append(f"[{role}: {name}]")
        if name and role == "push button":
            b = node.get_extents(Atspi.CoordType.SCREEN)
            states = node.get_state_set()
            buttons.append({"name": name, "box": [b.x, b.y, b.width, b.height],
                            "enabled": states.contains(Atspi.StateType.ENABLED)})
        n = node.get_child_count()
    except Exception:
        return
    for i in range(n):
        child = node.get_child_at_index(i)
        if child is not None:
            text_of(child, depth + 1, out, buttons)
def walk(node, depth):
    if depth > 40:
        return
    try:
        role = node.get_role_name()
        showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:
        return
    if role == "document web":
        try:
            box = node.get_extents(Atspi.CoordType.SCREEN)
            where = [box.x, box.y, box.width, box.height]
        except Exception:
            where = None
        out, buttons = [], []
        text_of(node, 0, out, buttons)
        pages.append({"title": node.get_name() or "", "box": where, "showing": showing,
                      "text": "\n".join(out), "buttons": buttons})
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1)
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    try:
        if app is not None and app.get_process_id() == pid:
            walk(app, 0)
    except Exception:
        pass
print(json.dumps(pages))
"""


def pages(session, pid, timeout=30):
    """[{title, box (x, y, w, h on the screen), showing, text, buttons}] of the program's web
    views: the text of every accessible object of the page, one a line, links and buttons also
    as "[link: name]" / "[push button: name]"; buttons as [{name, box, enabled}]."""
    r = subprocess.run([sys.executable, "-c", _PAGES, str(pid)], env=dict(session.env),
                       capture_output=True, text=True, timeout=timeout)
    if r.returncode != 0:
        raise RuntimeError(f"AT-SPI query failed: {r.stderr.strip()[-500:]}")
    return json.loads(r.stdout or "[]")


def page_at(session, pid, x, y, timeout=30):
    """The showing page whose view holds the screen point (x, y), the smallest one where views
    lie over each other (the favorites view over the main view), or None."""
    hits = [p for p in pages(session, pid, timeout)
            if p["showing"] and p["box"] and p["box"][0] <= x < p["box"][0] + p["box"][2]
            and p["box"][1] <= y < p["box"][1] + p["box"][3]]
    return min(hits, key=lambda p: p["box"][2] * p["box"][3], default=None)


_ENTRIES = r"""
import json, sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
pid = int(sys.argv[1])
out = []
def walk(node, depth):
    if depth > 40:
        return
    try:
        role = node.get_role_name()
        if role == "document web":
            return
        if role == "text":
            t = node.get_text_iface()
            showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
            out.append([t.get_text(0, -1) if t is not None else "", showing])
        n = node.get_child_count()
    except Exception:
        return
    for i in range(n):
        child = node.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1)
desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    try:
        if app is not None and app.get_process_id() == pid:
            walk(app, 0)
    except Exception:
        pass
print(json.dumps(out))
"""


def entries(session, pid, timeout=30):
    """[(text, showing)] of the program's edit boxes (not the pages' own fields)."""
    r = subprocess.run([sys.executable, "-c", _ENTRIES, str(pid)], env=dict(session.env),
                       capture_output=True, text=True, timeout=timeout)
    if r.returncode != 0:
        raise RuntimeError(f"AT-SPI query failed: {r.stderr.strip()[-500:]}")
    return [tuple(row) for row in json.loads(r.stdout or "[]")]
