#!/usr/bin/python3
# The menu button opens the popup menu at the pointer; the window commands 窗口总在前,
# 最小化窗口 and 隐藏窗体 act on the window as the window manager sees it (隐藏窗体 hides only
# while a tray shows the icon, else minimizes); "关于·说明" shows the about message.
# ctest-timeout: 400
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402
import harness  # noqa: E402
import viewer  # noqa: E402

SCREEN = (0, 0, 1024, 768)
BUTTON_CENTRE = (13, 12)   # the menu button lies at 2, 0, 23 by 24

# Keys from a freshly opened menu to each item: Up from nothing selected goes to the last
# item, and the separators are skipped.
ITEM_KEYS = {
    "打开收藏夹": ["Down"] * 5,
    "工具栏": ["Down"] * 7,
    "退出": ["Up"],
    "窗口总在前": ["Up", "Up"],
    "关于·说明": ["Up"] * 3,
    "最小化窗口": ["Up"] * 4,
    "隐藏窗体": ["Up"] * 5,
}

START_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>教程</title></head>
<body style="margin:0;background:#f4f0e0;font-family:sans-serif">
<h1 style="margin:120px 0 0 300px;color:#333">全屏教程 · Full-screen tutorial</h1>
<p style="margin:20px 0 0 300px;color:#555">第一课：打开菜单。Lesson one: the menu.</p>
</body></html>"""
PAGE = (0xf4, 0xf0, 0xe0)


def wm_hidden(s, wid):
    """Iconified as the window manager records it."""
    return "_NET_WM_STATE_HIDDEN" in s.wm_state(wid) or "Iconic" in (s.xprop(wid, "WM_STATE") or "")


class MenuCase(harness.E2ETestCase):
    wm = True

    def start(self):
        s = self.session
        s.server.route("/page", START_PAGE)
        app = s.start_zelmora(one_txt=s.server.url("/page"))
        # The tray icon may map before the main window: take the one that covers the screen.
        wid = viewer.main_window(s, app)
        s.server.wait_for_request(lambda r: r.route == "/page")
        s.wait_for_colour(PAGE, fraction=0.8)
        s.activate(wid)
        return app, wid

    def open_menu(self, button=1):
        s = self.session
        s.click(*BUTTON_CENTRE, button=button)
        menus = s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu")
        self.assertEqual(len(menus), 1, menus)
        self.assertTrue(viewer.at_pointer(menus[0][1], BUTTON_CENTRE),
                        f"menu at {menus[0][1]}, pointer at {BUTTON_CENTRE}")
        return menus[0]

    def choose(self, item):
        s = self.session
        _, (x, y, w, h) = self.open_menu()
        # The menu opens with its corner under the pointer, which may light an item up; with
        # the pointer away from it the keys count from the bottom.
        s.move(x + w + 80, y + h + 80)
        time.sleep(0.3)
        for key in ITEM_KEYS[item]:
            s.key(key)
            time.sleep(0.1)
        time.sleep(0.3)
        s.key("Return")
        s.wait_until(lambda: not viewer.popups(s), timeout=10, what="the menu closing")


class MenuButton(MenuCase):
    def test_click_and_right_press_open_the_menu_at_the_pointer(self):
        s = self.session
        app, wid = self.start()
        _, g = self.open_menu()
        img = s.screenshot(save="start-page-with-menu")
        # The menu is drawn: far from the page's colour inside it.
        self.assertLess(s.fraction_near(img, PAGE, box=(g[0], g[1], g[0] + g[2], g[1] + g[3])), 0.5)
        # The tools' submenu, sixth item down, opens beside it.
        s.key(*["Down"] * 6)
        s.key("Right")
        s.wait_until(lambda: len(viewer.popups(s)) == 2, timeout=10, what="the submenu of 工具")
        s.save(s.screenshot(), "tools-submenu")
        s.key("Escape", "Escape")
        s.wait_until(lambda: not viewer.popups(s), timeout=10, what="the menu closing")
        self.open_menu(button=3)
        s.key("Escape")
        s.wait_until(lambda: not viewer.popups(s), timeout=10, what="the menu closing")
        self.assertTrue(app.running())
        self.assertTrue(s.is_viewable(wid))


    def test_a_click_at_its_centre_opens_the_menu_whatever_the_toolbar_and_panel(self):
        # With the toolbar turned off and the favorites panel open, the panel's row (top 2)
        # and view (top 18) reach into the button's corner: the button still takes the click.
        s = self.session
        app, wid = self.start()

        def panel_open():
            return s.fraction_near(s.screenshot(), PAGE, box=(0, 60, 224, 700)) < 0.5

        states = [
            ("toolbar on, panel closed", []),
            ("toolbar on, panel open", ["打开收藏夹"]),
            ("toolbar off, panel closed", ["工具栏"]),
            ("toolbar off, panel open", ["打开收藏夹"]),
        ]
        for n, (state, items) in enumerate(states):
            with self.subTest(state):
                for item in items:
                    self.choose(item)
                s.move(500, 400)
                if "panel open" in state:
                    s.wait_until(panel_open, timeout=15, what="the favorites panel")
                else:
                    s.wait_until(lambda: not panel_open(), timeout=15, what="no favorites panel")
                if "toolbar off" in state:
                    s.wait_until(lambda: s.fraction_near(s.screenshot(), PAGE, box=(300, 2, 1000, 27)) > 0.9,
                                 timeout=15, what="the toolbar gone")
                s.save(s.screenshot(), f"state-{n}")
                _, g = self.open_menu()
                s.save(s.screenshot(), f"menu-{n}")
                s.key("Escape")
                s.wait_until(lambda: not viewer.popups(s), timeout=10, what="the menu closing")
        self.assertTrue(app.running())


class WindowCommands(MenuCase):
    def test_always_on_top_sets_and_clears_the_state(self):
        s = self.session
        app, wid = self.start()
        self.assertFalse(s.is_keep_above(wid))
        self.choose("窗口总在前")
        s.wait_until(lambda: s.is_keep_above(wid), timeout=10, what="_NET_WM_STATE_ABOVE set")
        self.choose("窗口总在前")
        s.wait_until(lambda: not s.is_keep_above(wid), timeout=10,
                     what="_NET_WM_STATE_ABOVE cleared")
        self.assertTrue(s.is_viewable(wid))
        self.assertEqual(s.geometry(wid), SCREEN)

    def test_minimize_iconifies(self):
        s = self.session
        app, wid = self.start()
        self.choose("最小化窗口")
        s.wait_until(lambda: wm_hidden(s, wid), timeout=10, what="the window iconified")
        self.assertFalse(s.is_viewable(wid))
        self.assertTrue(app.running())
        # Restored (as a task bar does, through the window manager) once the toolbar has had
        # time to hide, the pointer away from the top band: the menu button is back at once,
        # without the toolbar shown first.
        s.move(500, 400)
        time.sleep(6)
        s.xdotool("windowactivate", str(wid))
        s.wait_until(lambda: s.is_viewable(wid), timeout=10, what="the window restored")
        img = s.wait_until(lambda: (lambda i: i if self.menu_button_shown(i) else None)(s.screenshot()),
                           timeout=5, what="the menu button back")
        s.save(img, "restored")
        self.assertGreater(s.fraction_near(img, PAGE, box=(300, 2, 1000, 27)), 0.9, "no toolbar")

    @staticmethod
    def menu_button_shown(img):
        """The product mark's blue where the button lies, not the page's colour."""
        return harness.fraction_near(img, PAGE, box=(4, 2, 22, 20), tol=30) < 0.5

    def test_about_message(self):
        s = self.session
        app, wid = self.start()
        self.choose("关于·说明")
        box = s.wait_until(lambda: s.find_windows(name="关于·说明"), timeout=15,
                           what="the about message")[0]
        time.sleep(0.5)
        img = s.screenshot(save="about-message")
        x, y, w, h = s.geometry(box)
        self.assertGreater(w, 300)
        self.assertGreater(h, 300)
        # Its one button closes it; the viewer goes on.
        s.activate(box)
        s.key("Return")
        s.wait_until(lambda: not s.find_windows(name="关于·说明"), timeout=10,
                     what="the about message closing")
        self.assertTrue(app.running())
        self.assertTrue(s.is_viewable(wid))


class AboutText(MenuCase):
    dbus = True  # the message's text is read through the accessibility bus

    def test_the_about_message_takes_full_width_punctuation(self):
        s = self.session
        s.server.route("/page", START_PAGE)
        app = s.start_zelmora(one_txt=s.server.url("/page"), env=a11y.A11Y_ENV)
        wid = viewer.main_window(s, app)
        s.wait_for_colour(PAGE, fraction=0.8)
        s.activate(wid)
        self.choose("关于·说明")
        s.wait_until(lambda: s.find_windows(name="关于·说明"), timeout=15, what="the about message")
        text = s.wait_until(lambda: next((n for n in a11y.showing(s, app.pid, "label")
                                          if "一般浏览器" in n), None),
                            timeout=20, what="the about text")
        s.screenshot(save="about-message")
        self.assertIn("教程时，无法完全全屏浏览，", text)
        self.assertIn("1.txt文件内的地址就写：", text)
        self.assertIn("http://www.example.com/1.swf", text)
        chinese = text.replace("http://www.example.com/1.swf", "").replace("1.txt", "").replace(".swf", "")
        for half in ",;:()":
            self.assertNotIn(half, chinese)
        self.assertNotRegex(chinese, r"[\u4e00-\u9fff]\.")


class HideWithTray(MenuCase):
    tray = True

    def test_hide_unmaps_and_the_tray_brings_it_back(self):
        s = self.session
        app, wid = self.start()
        icons = s.wait_until(lambda: s.tray_icons(), timeout=30, what="the tray icon")
        self.choose("隐藏窗体")
        s.wait_until(lambda: not s.is_viewable(wid), timeout=10, what="the window unmapped")
        self.assertFalse(wm_hidden(s, wid), "hidden, not iconified")
        self.assertTrue(app.running())
        _, (x, y, w, h) = icons[0]
        s.click(x + w // 2, y + h // 2)
        s.wait_until(lambda: s.is_viewable(wid), timeout=10, what="the window back")
        self.assertEqual(s.geometry(wid), SCREEN)

    def test_a_minimized_window_comes_back_restored_through_the_tray(self):
        s = self.session
        app, wid = self.start()
        self.choose("最小化窗口")
        s.wait_until(lambda: wm_hidden(s, wid), timeout=10, what="the window iconified")
        s.click_tray_icon(1, app.pid)  # hides it
        time.sleep(1.0)
        s.click_tray_icon(1, app.pid)  # shows it
        s.wait_until(lambda: s.is_viewable(wid), timeout=10, what="the window restored")
        self.assertFalse(wm_hidden(s, wid))
        self.assertEqual(s.geometry(wid), SCREEN)

    def test_a_tray_that_quits_while_the_window_is_hidden_gives_it_back(self):
        s = self.session
        app, wid = self.start()
        s.wait_until(lambda: s.tray_icons(app.pid), timeout=30, what="the tray icon")
        self.choose("隐藏窗体")
        s.wait_until(lambda: not s.is_viewable(wid), timeout=10, what="the window unmapped")
        s.tray.stop()
        s.wait_until(lambda: s.is_viewable(wid), timeout=15, what="the window shown again")
        self.assertFalse(wm_hidden(s, wid))
        self.assertEqual(s.geometry(wid), SCREEN)
        self.assertTrue(app.running())


class HideWithoutTray(MenuCase):
    """No tray host at all (GNOME without an extension, a kiosk): hiding would strand the
    window, so 隐藏窗体 minimizes it, where the window manager (a task bar) brings it back."""

    def test_hide_minimizes_and_the_window_manager_brings_it_back(self):
        s = self.session
        app, wid = self.start()
        self.choose("隐藏窗体")
        s.wait_until(lambda: wm_hidden(s, wid), timeout=10, what="the window minimized")
        s.activate(wid)
        s.wait_until(lambda: s.is_viewable(wid), timeout=10, what="the window restored")
        self.assertEqual(s.geometry(wid), SCREEN)

    def test_a_tray_that_starts_later_gets_the_icon_and_then_hiding_hides(self):
        s = self.session
        app, wid = self.start()
        s.start_tray()
        icons = s.wait_until(lambda: s.tray_icons(app.pid), timeout=30,
                             what="the icon in a tray that started after the program")
        s.activate(wid)
        self.choose("隐藏窗体")
        s.wait_until(lambda: not s.is_viewable(wid), timeout=10, what="the window unmapped")
        self.assertFalse(wm_hidden(s, wid), "hidden, not minimized, now that a tray shows the icon")
        _, (x, y, w, h) = icons[0]
        s.click(x + w // 2, y + h // 2)
        s.wait_until(lambda: s.is_viewable(wid), timeout=10, what="the window back")


class HideWithoutWindowManager(MenuCase):
    """Neither a tray nor a window manager: nothing could minimize or bring back the window,
    so it stays where it is."""
    wm = False

    def test_hide_leaves_the_window_in_sight(self):
        s = self.session
        app, wid = self.start()
        self.choose("隐藏窗体")
        time.sleep(1.5)
        self.assertTrue(s.is_viewable(wid))
        self.open_menu()
        s.key("Escape")
        self.assertTrue(app.running())


if __name__ == "__main__":
    harness.main()
