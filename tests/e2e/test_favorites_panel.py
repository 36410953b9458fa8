#!/usr/bin/python3
# The favorites panel with real clicks: 收藏夹 opens it on ~/Favorites, which lists a subfolder
# and a .url shortcut; clicking the shortcut opens its address (the recording server) in the
# panel's view while the main view stays; fold and unfold through the tab.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GREEN = (34, 170, 68)
PURPLE = (150, 40, 170)
W, H = harness.DEFAULT_SCREEN[:2]
FAVORITES_BUTTON = (263, 13)   # 超级按钮6 "收藏夹" in the toolbar
PANEL = (0, 0, 224, H)


def hexc(c):
    return "#%02x%02x%02x" % c


def link_rows(img, top, bottom=H - 10):
    """[(x, y)] of the middle of each line of link-blue text in the panel between top and
    bottom, top to bottom."""
    rows = []
    start = None
    for y in range(top, bottom):
        xs = [x for x in range(2, 222)
              if (lambda p: p[2] > 150 and p[0] < 120 and p[1] < 120)(img.getpixel((x, y)))]
        if xs and start is None:
            start, left = y, min(xs)
        elif xs:
            left = min(left, min(xs))
        elif start is not None:
            if y - start >= 4:
                rows.append((left + 8, (start + y) // 2))
            start = None
    return rows


class FavoritesPanel(harness.E2ETestCase):
    def start(self):
        s = self.session
        s.server.route("/", harness.solid_page(hexc(GREEN)))
        s.server.route("/fav-target", harness.solid_page(hexc(PURPLE)))
        favorites = {
            "本站.url": "[InternetShortcut]\r\nURL=" + s.server.url("/fav-target") + "\r\n",
            "子目录/说明.txt": "说明\r\n",
        }
        s.move(600, 400)
        app = s.start_zelmora(one_txt=s.server.url("/"), favorites=favorites)
        app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == "/")
        s.wait_for_colour(GREEN, fraction=0.95)
        return app

    def open_panel(self):
        s = self.session
        s.move(*FAVORITES_BUTTON)
        s.wait_until(lambda: s.fraction_near(s.screenshot(), GREEN, (300, 2, 1000, 27)) < 0.1,
                     timeout=10, what="the toolbar")
        s.click(*FAVORITES_BUTTON)
        # The listing: not the main view's green, and some link-blue text in it.
        return s.wait_until(
            lambda: (lambda i: i if s.fraction_near(i, GREEN, (0, 40, 224, H - 40)) < 0.05
                     and link_rows(i, 40) else None)(s.screenshot()),
            timeout=30, what="the Favorites listing in the panel")

    def settle_hidden(self):
        """Pointer down in the page until the toolbar hides and the panel moves up."""
        s = self.session
        s.move(600, 400)
        s.wait_until(lambda: s.fraction_near(s.screenshot(), GREEN, (300, 2, 1000, 27)) > 0.9,
                     timeout=15, what="the toolbar to hide")
        time.sleep(0.3)
        return s.screenshot()

    def test_listing_and_the_shortcut_opens_in_the_panel(self):
        s = self.session
        self.start()
        img = self.open_panel()
        s.save(img, "favorites-open-beside-toolbar")
        # The main view keeps its page beside the panel.
        self.assertGreater(s.fraction_near(img, GREEN, (300, 60, W, H)), 0.98)

        img = self.settle_hidden()
        s.save(img, "favorites-open-toolbar-hidden")
        rows = link_rows(img, 30)  # below the row and the menu button
        harness.log(f"link rows in the listing: {rows}")
        # The subfolder and the shortcut; folders come first in the listing.
        self.assertEqual(len(rows), 2, "a subfolder and a .url file")

        t = time.monotonic()
        s.click(*rows[1])
        s.server.wait_for_request(lambda r: r.path == "/fav-target", after=t, timeout=30)
        img = s.wait_for_colour(PURPLE, fraction=0.95, box=(0, 40, 224, H - 10), timeout=30)
        s.save(img, "shortcut-opened-in-panel")
        self.assertGreater(s.fraction_near(img, GREEN, (300, 60, W, H)), 0.98,
                           "the main view is not driven by the panel")
        self.assertEqual(len(s.server.recorded(lambda r: r.route == "/" and r.time >= t)), 0)

    def test_fold_to_the_tab_and_unfold(self):
        s = self.session
        self.start()
        self.open_panel()
        # The row lies at top 24 while the toolbar shows; pressing it takes the pointer just
        # below the band, so each press follows a pass through the band (the countdown starts
        # again from 300 ticks, about 4.8 s).
        listing = s.screenshot().crop((0, 40, 224, 200))

        def press(x, y):
            s.move(x, 14)
            time.sleep(0.1)
            s.click(x, y)
            s.move(600, 14)

        press(216, 32)  # 超级4 "<<": left 208, 16 by 16
        img = s.wait_until(
            lambda: (lambda i: i if s.fraction_near(i, GREEN, (10, 40, 224, H - 10)) > 0.98
                     else None)(s.screenshot()),
            timeout=10, what="the panel folded away")
        s.save(img, "folded")
        # Only the tab (超级5: left 0, top 24, 6 by 16) remains at the left edge.
        self.assertLess(s.fraction_near(img, GREEN, (0, 28, 6, 40)), 0.5, "the tab shows")
        self.assertGreater(s.fraction_near(img, GREEN, (10, 28, 224, 40)), 0.9, "the row is gone")

        press(3, 32)
        img = s.wait_until(
            lambda: (lambda i: i if s.fraction_near(i, GREEN, (10, 40, 224, H - 10)) < 0.05
                     else None)(s.screenshot()),
            timeout=10, what="the panel unfolded")
        s.save(img, "unfolded")
        # Same page, same place: unfolding neither navigates nor moves the view.
        # (Text may come out a shade different when painted again: compare within a few levels.)
        after = list(img.crop((0, 40, 224, 200)).getdata())
        before = list(listing.getdata())
        apart = sum(1 for a, b in zip(after, before) if max(abs(p - q) for p, q in zip(a, b)) > 24)
        self.assertLess(apart, len(before) // 200, f"{apart} pixels differ")
        self.assertGreater(s.fraction_near(img, GREEN, (300, 60, W, H)), 0.98)


if __name__ == "__main__":
    harness.main()
