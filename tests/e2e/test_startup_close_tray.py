#!/usr/bin/python3
# The close request opens the popup menu and the window stays; "退出" ends with code 0; the tray
# icon's left click toggles the window and its right click opens the menu.
# ctest-timeout: 400
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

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


if __name__ == "__main__":
    harness.main()
