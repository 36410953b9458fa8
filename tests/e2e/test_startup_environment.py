#!/usr/bin/python3
# What start-up takes from its surroundings: nothing from the command line (GTK's own options
# such as --display, --class or --name change nothing) and nothing written into the home folder
# by a start, a page, the popup menu and "退出" (GLib's settings stay in memory); and what it
# gives: the engine's processes load the self-bound speech voice first, and an unsandboxed web
# process Mesa's LLVM too (a sandboxed one loads it itself, ahead of its EGL display), while a
# tool started from the menu gets the machine's environment without any of it.
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

PAGE = (30, 120, 200)
SCREEN = (0, 0, 1024, 768)


def tree(root):
    """Every path under root, relative, folders with a trailing slash."""
    found = set()
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        for d in dirs:
            found.add(os.path.normpath(os.path.join(rel, d)) + "/")
        for f in files:
            found.add(os.path.normpath(os.path.join(rel, f)))
    return found


class Surroundings(harness.E2ETestCase):
    wm = True

    def test_gtk_options_on_the_command_line_change_nothing(self):
        s = self.session
        s.server.route("/page", viewer.colour_page(PAGE))
        # A display that does not exist would end GTK's start; a class and a name would rename
        # the window for the window manager.
        app = s.start_zelmora(one_txt=s.server.url("/page"),
                              args=["--display=:987", "--class=Hijacked", "--name=hijacked",
                                    "--gtk-debug=all", "--g-fatal-warnings"])
        wid = app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == "/page")
        img = s.wait_for_colour(PAGE, fraction=0.95)
        s.save(img, "started-with-gtk-options")
        self.assertEqual(s.geometry(wid), SCREEN)
        wm_class = s.xprop(wid, "WM_CLASS")
        self.assertNotIn("ijacked", wm_class)
        self.assertIn("zelmora", wm_class.lower())
        self.assertTrue(app.running())

    def test_a_session_writes_nothing_into_home(self):
        s = self.session
        s.server.route("/page", viewer.colour_page(PAGE))
        # Without a runtime folder GLib's caches fall back into the home folder, where a
        # settings backend that writes would show.
        app = s.start_zelmora(one_txt=s.server.url("/page"), env={"XDG_RUNTIME_DIR": ""})
        made = tree(app.home)
        wid = app.wait_for_window()
        s.wait_for_colour(PAGE, fraction=0.95)
        s.activate(wid)
        s.move(600, 400)
        s.key("alt+F4")
        s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu")
        s.save(s.screenshot(), "menu")
        # "退出" is the menu's last item.
        s.key("Up")
        time.sleep(0.3)
        s.key("Return")
        self.assertEqual(app.wait(timeout=20), 0)
        # Mesa's shader cache is the graphics driver's, shared by every program that draws with
        # it, and may be deleted at any time: a cache where XDG puts caches, not the program's.
        # So is fontconfig's, which an ordinary user gets for a font folder the system's cache
        # is out of date for (as a fresh install leaves it), where root rewrites the system's.
        shared = (".cache/mesa_shader_cache", ".cache/fontconfig")
        written = {p for p in tree(app.home) - made if not p.startswith(shared)}
        self.assertEqual(sorted(written), [])


LIBS = "/usr/lib/x86_64-linux-gnu"
ENGINE = os.path.join(LIBS, "webkit2gtk-4.1")
VOICE = "libflite_cmu_time_awb.so"
PRELOAD = "LD_PRELOAD="
# Names Mesa's LLVM to the web process, which loads it itself where it is sandboxed.
EARLY = "ZELMORA_WEB_EARLY_LLVM="


def environment_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        return [e.decode("utf-8", "replace") for e in f.read().split(b"\0") if e]


def engine_processes(pid):
    found = []
    for p in harness.descendants(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                comm = f.read().strip()
        except OSError:
            continue
        if comm.startswith(("WebKitWebProces", "WebKitNetworkPr")):
            found.append((comm, p))
    return found


class EngineLinking(harness.E2ETestCase):
    wm = True
    dbus = True     # the engine sandboxes its web processes where the session bus answers

    def test_engine_processes_get_the_preload_and_a_tool_started_from_the_menu_does_not(self):
        s = self.session
        linked = subprocess.run(["ldd", os.path.join(ENGINE, "WebKitWebProcess")],
                                capture_output=True, text=True).stdout
        if VOICE not in linked:
            self.skipTest("this engine is built without the flite voice")
        # Mesa's LLVM comes second where Mesa is glvnd's one EGL vendor, named by its driver.
        vendors = [n for d in ("/etc/glvnd/egl_vendor.d", "/usr/share/glvnd/egl_vendor.d")
                   if os.path.isdir(d) for n in os.listdir(d) if n.endswith(".json")]
        llvm = None
        driver = os.path.join(LIBS, "dri", "swrast_dri.so")
        if vendors and all("mesa" in n for n in vendors) and os.path.exists(driver):
            dynamic = subprocess.run(["readelf", "-d", driver], capture_output=True, text=True).stdout
            llvm = next((n for n in re.findall(r"Shared library: \[(\S+)\]", dynamic)
                         if n.startswith("libLLVM")), None)
        s.server.route("/page", viewer.colour_page(PAGE))
        # A calculator that writes down the environment it was started with.
        tools = os.path.join(s.tmp, "tools")
        os.makedirs(tools)
        told = os.path.join(s.tmp, "calculator.env")
        calculator = os.path.join(tools, "gnome-calculator")
        with open(calculator, "w") as f:
            f.write(f"#!/bin/sh\nenv > {told}.part && mv {told}.part {told}\n")
        os.chmod(calculator, 0o755)
        # The session's own folders are too deep for the bus proxy's socket path.
        short_run = tempfile.mkdtemp(prefix="zr-", dir="/tmp")
        self.addCleanup(shutil.rmtree, short_run, True)
        path = tools + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        cases = [
            # (what, environment, sandboxed)
            ("sandboxed", {}, True),
            ("not sandboxed", {"ZELMORA_WEB_SANDBOX": "0"}, False),
            # The engine's own switch starts bubblewrap although the program's check said no.
            ("forced by the engine's switch", {"ZELMORA_WEB_SANDBOX": "0",
                                               "WEBKIT_FORCE_SANDBOX": "1"}, True),
        ]
        for what, extra, sandboxed in cases:
            with self.subTest(what):
                env = {"XDG_RUNTIME_DIR": short_run, "PATH": path, **extra}
                app = s.start_zelmora(one_txt=s.server.url("/page"), env=env, debug=True)
                wid = viewer.main_window(s, app)
                s.wait_for_colour(PAGE, fraction=0.95)
                own_pid_ns = os.readlink(f"/proc/{app.pid}/ns/pid")
                engine = engine_processes(app.pid)
                self.assertEqual(sorted({c[:10] for c, _ in engine}), ["WebKitNetw", "WebKitWebP"])
                for comm, pid in engine:
                    # Bubblewrap and its bus proxy would load LLVM too, slower than it saves;
                    # the network process opens no EGL display.
                    want_llvm = llvm if not sandboxed and comm.startswith("WebKitWebProces") else None
                    preload = [e for e in environment_of(pid) if e.startswith(PRELOAD)]
                    self.assertEqual(len(preload), 1, (comm, preload))
                    names = [os.path.basename(p) for p in preload[0][len(PRELOAD):].split(":")]
                    self.assertEqual(len(names), 2 if want_llvm else 1, names)
                    self.assertTrue(names[0].startswith(VOICE), names)
                    if want_llvm:
                        self.assertEqual(names[1], want_llvm)
                    with open(f"/proc/{pid}/maps") as f:
                        maps = f.read()
                    self.assertIn(VOICE, maps, comm)
                    if not want_llvm and comm.startswith("WebKitNetworkPr"):
                        self.assertNotIn("libLLVM", maps)
                    # Sandboxed, the web process is told which LLVM to load itself.
                    early = [e[len(EARLY):] for e in environment_of(pid) if e.startswith(EARLY)]
                    self.assertEqual([os.path.basename(e) for e in early],
                                     [llvm] if sandboxed and llvm else [], comm)
                    if llvm and comm.startswith("WebKitWebProces"):
                        # The page was drawn: Mesa's driver came, with the one LLVM, preloaded
                        # or loaded ahead of it.
                        self.assertIn("swrast_dri.so", maps)
                        self.assertEqual(sorted({os.path.basename(w) for w in maps.split()
                                                 if w.startswith("/") and
                                                 os.path.basename(w).startswith("libLLVM")}),
                                         [llvm])
                    if comm.startswith("WebKitWebProces"):
                        self.assertEqual(os.readlink(f"/proc/{pid}/ns/pid") != own_pid_ns, sandboxed)
                ahead = "loaded ahead of the EGL display"
                with open(app.stdout_path, encoding="utf-8", errors="replace") as f:
                    said = [line for line in f if ahead in line]
                self.assertEqual(len(said), 1 if sandboxed and llvm else 0, said)
                # 工具 (the menu's sixth item) > 计算器 (its second).
                if os.path.exists(told):
                    os.remove(told)
                s.activate(wid)
                s.move(600, 400)
                s.key("alt+F4")
                menus = s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu")
                _, (x, y, w, h) = menus[0]
                s.move(x + w + 80, y + h + 80)
                time.sleep(0.3)
                s.key(*["Down"] * 6)
                s.key("Right")
                s.wait_until(lambda: len(viewer.popups(s)) == 2, timeout=10, what="the submenu of 工具")
                time.sleep(0.3)
                s.key("Down", "Return")
                s.wait_until(lambda: os.path.exists(told), timeout=15, what="the calculator started")
                with open(told, encoding="utf-8", errors="replace") as f:
                    given = f.read().splitlines()
                self.assertEqual([e for e in given if e.startswith(PRELOAD)], [])
                self.assertEqual([e for e in given if e.startswith("ZELMORA_OUTER")], [])
                self.assertEqual([e for e in given if e.startswith(EARLY)], [])
                app.stop()


if __name__ == "__main__":
    harness.main()
