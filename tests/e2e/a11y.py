# The accessibility tree of a program under test, read through AT-SPI: the texts GTK shows
# (button captions, column headers) without reading pixels. Not a test itself.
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
