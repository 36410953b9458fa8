#!/usr/bin/python3
# What start-up takes from its surroundings: nothing from the command line (GTK's own options
# such as --display, --class or --name change nothing) and nothing written into the home folder
# by a start, a page, the popup menu and "退出" (GLib's settings stay in memory).
import os
import sys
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
        written = {p for p in tree(app.home) - made if not p.startswith(".cache/mesa_shader_cache")}
        self.assertEqual(sorted(written), [])


if __name__ == "__main__":
    harness.main()
