#!/usr/bin/python3
# The close request opens the popup menu and the window stays; "退出" ends with code 0; the tray
# icon's left click toggles the window and its right click opens the menu; 退出 from the tray's
# menu while a dialog is open ends the program at once.
# ctest-timeout: 400
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

PAGE = (40, 90, 160)
SCREEN = (0, 0, 1024, 768)


class Shell(harness.E2ETestCase):
    wm = True

    def start(self):
        s = self.session
        s.server.route("/page", viewer.colour_page(PAGE))
        app = s.start_zelmora(one_txt=s.server.url("/page"))
        # The tray icon may map before the main window: take the one that covers the screen.
        wid = viewer.main_window(s, app)
        s.server.wait_for_request(lambda r: r.route == "/page")
        s.wait_for_colour(PAGE, fraction=0.95)
        return app, wid

    def wait_menu(self, pointer):
        s = self.session
        menus = s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu")
        self.assertEqual(len(menus), 1, menus)
        wid, g = menus[0]
        self.assertTrue(viewer.at_pointer(g, pointer), f"menu at {g}, pointer at {pointer}")
        return wid, g

    def choose_quit(self, app):
        # "退出" is the menu's last item: Up from the freshly opened menu selects it.
        s = self.session
        s.key("Up")
        time.sleep(0.3)
        s.key("Return")
        self.assertEqual(app.wait(timeout=20), 0)

    def test_alt_f4_opens_the_menu_at_the_pointer_and_quit_exits_0(self):
        s = self.session
        app, wid = self.start()
        s.activate(wid)
        pointer = (600, 420)
        s.move(*pointer)
        s.key("alt+F4")
        menu_wid, g = self.wait_menu(pointer)
        img = s.screenshot(save="menu-after-alt-f4")
        self.assertLess(s.fraction_near(img, PAGE, box=(g[0], g[1], g[0] + g[2], g[1] + g[3])), 0.5)
        self.assertTrue(app.running())
        self.assertTrue(s.is_viewable(wid))
        self.assertEqual(s.geometry(wid), SCREEN)

        # Escape closes the menu; a second close request, sent the way a title bar's close
        # button sends it, opens it again at the pointer's new place.
        s.key("Escape")
        s.wait_until(lambda: not viewer.popups(s), timeout=10, what="the menu closing")
        pointer = (200, 150)
        s.move(*pointer)
        s.request_close(wid)
        self.wait_menu(pointer)
        self.assertTrue(app.running())
        self.assertTrue(s.is_viewable(wid))

        self.choose_quit(app)
        self.assertFalse(s.find_windows(pid=app.pid))


class Tray(harness.E2ETestCase):
    wm = True
    tray = True

    def reach_icon(self, box):
        """While the window has the focus it covers the tray's panel as well (the window
        manager stacks a focused screen-sized window above docks); so, as a user would, work
        in another window for a moment, which brings the panel to the front."""
        s = self.session
        if not getattr(self, "holder", None):
            self.holder = s.start("holder", ["xmessage", "-title", "zelmora-e2e-holder",
                                             "-geometry", "+300+300", "another window"])
            self.holder_wid = s.wait_for_window(name="^zelmora-e2e-holder$")
        s.activate(self.holder_wid)
        s.wait_until(lambda: s.fraction_near(s.screenshot(), PAGE, box=box) < 0.9, timeout=15,
                     what="the tray icon in view")

    def test_left_click_toggles_right_click_opens_the_menu(self):
        s = self.session
        s.server.route("/page", viewer.colour_page(PAGE))
        app = s.start_zelmora(one_txt=s.server.url("/page"))
        # The tray icon may map before the main window: take the one that covers the screen.
        wid = viewer.main_window(s, app)
        s.server.wait_for_request(lambda r: r.route == "/page")
        s.wait_for_colour(PAGE, fraction=0.9)
        icons = s.wait_until(lambda: s.tray_icons(), timeout=30, what="the tray icon")
        # The icon's window and the one it draws in lie in the same place: one icon.
        self.assertEqual(len({g for _, g in icons}), 1, icons)
        _, (x, y, w, h) = icons[0]
        box = (x, y, x + w, y + h)
        centre = (x + w // 2, y + h // 2)

        self.reach_icon(box)
        s.save(s.screenshot(), "tray-icon")
        s.click(*centre)
        s.wait_until(lambda: not s.is_viewable(wid), timeout=15, what="the window hiding")
        self.assertTrue(app.running())
        s.click(*centre)
        s.wait_until(lambda: s.is_viewable(wid), timeout=15, what="the window coming back")
        self.assertEqual(s.geometry(wid), SCREEN)
        s.wait_for_colour(PAGE, fraction=0.9)

        self.reach_icon(box)
        s.right_click(*centre)
        s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu")
        menus = viewer.popups(s)
        self.assertEqual(len(menus), 1)
        self.assertTrue(viewer.at_pointer(menus[0][1], centre), f"menu at {menus[0][1]}, icon at {centre}")
        s.save(s.screenshot(), "tray-menu")
        self.assertTrue(s.is_viewable(wid))

        s.key("Up")
        time.sleep(0.3)
        s.key("Return")
        self.assertEqual(app.wait(timeout=20), 0)
        s.wait_until(lambda: not s.tray_icons(), timeout=10, what="the tray icon going")


class QuitFromADialog(harness.E2ETestCase):
    """退出 reached from the tray's menu (the desktop's StatusNotifier host still talks to the
    program while a modal dialog holds its windows) ends the program at once, exit code 0, with
    the about box, a message box or a file dialog open."""
    wm = True
    dbus = True

    def test_quit_with_a_dialog_open_exits_0(self):
        s = self.session
        cases = [
            ("the about box", ["Up"] * 3, "关于·说明"),
            ("the open dialog", ["Down"], "打开"),
        ]
        watcher = s.start("watcher", ["/usr/bin/python3", os.path.join(HERE, "sni_watcher.py")])
        s.wait_until(lambda: "ready" in watcher.stdout(), timeout=20, what="the watcher")
        for n, (what, keys, title) in enumerate(cases):
            with self.subTest(what):
                s.server.route("/page", viewer.colour_page(PAGE))
                app = s.start_zelmora(name=f"dialog{n}", one_txt=s.server.url("/page"))
                wid = viewer.main_window(s, app)
                s.wait_for_colour(PAGE, fraction=0.95)
                service = s.wait_until(
                    lambda: re.search(rf"^registered (\S+-{app.pid}-\S+)$", watcher.stdout(), re.M),
                    timeout=30, what="the item registered").group(1)
                s.activate(wid)
                s.click(13, 12)
                s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu")
                s.move(1000, 700)
                time.sleep(0.3)
                for key in keys:
                    s.key(key)
                    time.sleep(0.1)
                s.key("Return")
                dialog = s.wait_until(lambda: next(iter(s.find_windows(name=f"^{title}$")), None),
                                      timeout=20, what=f"the dialog {title}")
                time.sleep(0.5)
                s.save(s.screenshot(), f"dialog-{n}")
                processes = app.tree()
                s.move(500, 400)
                s.run(["gdbus", "call", "--session", "--dest", service, "--object-path",
                       "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem.ContextMenu",
                       "500", "400"])
                s.wait_until(lambda: viewer.popups(s), timeout=15, what="the menu over the dialog")
                s.save(s.screenshot(), f"menu-over-dialog-{n}")
                s.move(1000, 700)
                time.sleep(0.3)
                s.key("Up")   # 退出, the last item
                time.sleep(0.3)
                s.key("Return")
                self.assertEqual(app.wait(timeout=20), 0)
                self.assertFalse(s.find_windows(pid=app.pid))
                self.assertFalse(s.is_viewable(dialog) if s.geometry(dialog) else False)
                # The web engine's processes go with it.
                s.wait_until(lambda: not [p for p in processes if harness.pid_alive(p)],
                             timeout=20, what="the program's processes gone")


if __name__ == "__main__":
    harness.main()
