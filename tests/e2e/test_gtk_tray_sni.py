#!/usr/bin/python3
# Where the session runs a StatusNotifierWatcher, the tray icon is a StatusNotifierItem on the
# session bus: the host's Activate is the left click (the window hides and comes back), its
# ContextMenu the right click (the popup menu at the pointer). A stand-in watcher
# (sni_watcher.py) plays the desktop's part on a private bus. A watcher that starts after the
# program gets the item; one that quits while the window is hidden gives the window back.
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ITEM = "org.kde.StatusNotifierItem"


class StatusNotifierItem(harness.E2ETestCase):
    wm = True
    dbus = True

    def call(self, service, method, *args):
        return self.session.run(["gdbus", "call", "--session", "--dest", service,
                                 "--object-path", "/StatusNotifierItem", "--method",
                                 method, *args]).stdout

    def test_host_clicks_toggle_the_window_and_open_the_menu(self):
        s = self.session
        watcher = s.start("watcher", ["/usr/bin/python3", os.path.join(HERE, "sni_watcher.py")])
        s.wait_until(lambda: "ready" in watcher.stdout(), timeout=20, what="the watcher")
        app = s.start_zelmora(one_txt=b"")
        wid = app.wait_for_window()
        m = s.wait_until(lambda: re.search(r"^registered (\S+)$", watcher.stdout(), re.M),
                         timeout=30, what="the item registered")
        service = m.group(1)

        # What the host shows: the mark as pixmaps and the tip.
        tip = self.call(service, "org.freedesktop.DBus.Properties.Get", ITEM, "ToolTip")
        self.assertIn("'Zelmora'", tip)
        pixmaps = self.call(service, "org.freedesktop.DBus.Properties.Get", ITEM, "IconPixmap")
        self.assertIn("(16, 16, ", pixmaps)
        self.assertIn("(48, 48, ", pixmaps)

        self.assertTrue(s.is_viewable(wid))
        self.call(service, f"{ITEM}.Activate", "0", "0")
        s.wait_until(lambda: not s.is_viewable(wid), timeout=10, what="the window hidden")
        self.call(service, f"{ITEM}.Activate", "0", "0")
        s.wait_until(lambda: s.is_viewable(wid), timeout=10, what="the window shown again")

        pointer = (400, 300)
        s.move(*pointer)
        known = s.find_windows(pid=app.pid)
        self.call(service, f"{ITEM}.ContextMenu", str(pointer[0]), str(pointer[1]))
        menu = s.wait_for_new_window(app.pid, known=known, min_size=60)
        self.assertTrue(s.override_redirect(menu))
        x, y, _, _ = s.geometry(menu)
        self.assertLessEqual(abs(x - pointer[0]), 2)
        self.assertLessEqual(abs(y - pointer[1]), 2)
        s.save(s.screenshot(), "menu-from-the-host")
        s.key("Escape")
        time.sleep(0.3)
        # A middle click (SecondaryActivate) does nothing to the window.
        self.call(service, f"{ITEM}.SecondaryActivate", "0", "0")
        time.sleep(0.5)
        self.assertTrue(s.is_viewable(wid))
        self.assertTrue(app.running())

        # The panel restarts: the new watcher learns of the item too.
        watcher.stop()
        again = s.start("watcher", ["/usr/bin/python3", os.path.join(HERE, "sni_watcher.py")])
        s.wait_until(lambda: f"registered {service}" in again.stdout(), timeout=20,
                     what="the item registered with the new watcher")

    def test_a_watcher_that_comes_later_gets_the_item_and_one_that_goes_gives_the_window_back(self):
        s = self.session
        app = s.start_zelmora(one_txt=b"")
        wid = viewer.main_window(s, app)
        s.activate(wid)
        # No host yet: 隐藏窗体 minimizes, so the window manager can still bring it back.
        s.click(13, 12)   # the menu button
        s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu")
        s.move(1000, 700)
        time.sleep(0.3)
        for key in ["Up"] * 5:   # 隐藏窗体, counted from the bottom
            s.key(key)
            time.sleep(0.1)
        s.key("Return")
        s.wait_until(lambda: not s.is_viewable(wid), timeout=10, what="the window minimized")
        self.assertIn("_NET_WM_STATE_HIDDEN", s.wm_state(wid), "minimized, not hidden")
        s.activate(wid)
        s.wait_until(lambda: s.is_viewable(wid), timeout=10, what="the window restored")

        watcher = s.start("watcher", ["/usr/bin/python3", os.path.join(HERE, "sni_watcher.py")])
        m = s.wait_until(lambda: re.search(r"^registered (\S+)$", watcher.stdout(), re.M),
                         timeout=30, what="the item registered with a watcher that came later")
        service = m.group(1)
        self.call(service, f"{ITEM}.Activate", "0", "0")
        s.wait_until(lambda: not s.is_viewable(wid), timeout=10, what="the window hidden")
        self.assertNotIn("_NET_WM_STATE_HIDDEN", s.wm_state(wid), "hidden, not minimized")

        # The panel quits while the window is hidden: nothing could bring it back, so it shows.
        watcher.stop()
        s.wait_until(lambda: s.is_viewable(wid), timeout=15, what="the window shown again")
        self.assertTrue(app.running())


if __name__ == "__main__":
    harness.main()
