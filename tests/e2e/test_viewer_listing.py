#!/usr/bin/python3
# Our own folder listing in the 224-pixel favorites view, read by pixels: a subfolder, a long
# Chinese name, a shortcut and a hostile name are found as text, each compared with the same
# words rendered by the same engine on a reference page in the main view; the hostile name
# shows as text; the shortcut and the subfolder open on a click.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

W, H = harness.DEFAULT_SCREEN[:2]
FAVORITES_BUTTON = (263, 13)   # 超级按钮6 "收藏夹"
PANEL_BOX = (0, 30, 224, H - 10)
LONG = "一个很长很长的中文文件名字用来测试收藏夹里的显示效果.html"
HOSTILE = "<img src=x onerror=alert(1)>.html"
PURPLE = (150, 40, 170)
STYLE = "font:13px 'Noto Sans CJK SC','Noto Sans',sans-serif;color:#0000ee;position:absolute;left:400px"
# What the reference page shows, and at which top.
WORDS = {"long": ("一个很长", 200), "hostile": ("&lt;img src=x", 260), "link": ("链接", 320),
         "folder": ("子文件夹", 380), "inner": ("里面的页", 440)}
# The date column's caption, in the captions' grey.
CAPTION = ("修改日期", 500)
CAPTION_STYLE = "font:13px 'Noto Sans CJK SC','Noto Sans',sans-serif;color:#666;position:absolute;left:400px"


def blue(p):
    return p[2] > 150 and p[0] < 120 and p[1] < 120


def grey(p):
    return max(p) < 170 and max(p) - min(p) < 12


def mask(img, box, ink=blue):
    """The pixels of ink inside box, relative to their bounding box's corner."""
    px = img.load()
    pts = [(x, y) for y in range(box[1], box[3]) for x in range(box[0], box[2]) if ink(px[x, y])]
    if not pts:
        return None
    x0 = min(x for x, _ in pts)
    y0 = min(y for _, y in pts)
    return {(x - x0, y - y0) for x, y in pts}


def find(img, m, box, ink=blue):
    """Where in box the pixels of ink match mask m best (intersection over union), as
    (score, x, y) of the mask's corner."""
    blue = ink  # noqa: F841 (the search below reads the ink it was given)
    px = img.load()
    w = max(x for x, _ in m) + 1
    h = max(y for _, y in m) + 1
    left, top, right, bottom = box
    rows = [y for y in range(top, bottom) if any(blue(px[x, y]) for x in range(left, right))]
    starts = {x for y in rows for x in range(left, right) if blue(px[x, y]) and not blue(px[x - 1, y])}
    best = (0.0, None, None)
    for y in rows:
        for x in starts:
            if x + w > right or y + h > bottom:
                continue
            got = {(dx, dy) for dy in range(h) for dx in range(w) if blue(px[x + dx, y + dy])}
            score = len(got & m) / len(got | m)
            if score > best[0]:
                best = (score, x, y)
    return best


class Listing(harness.E2ETestCase):
    def test_names_are_readable_in_the_favorites_view(self):
        s = self.session
        ref = "".join(f"<div style=\"{STYLE};top:{top}px\">{text}</div>" for text, top in WORDS.values())
        ref += f"<div style=\"{CAPTION_STYLE};top:{CAPTION[1]}px\">{CAPTION[0]}</div>"
        s.server.route("/ref", (f"<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
                                f"<body style='margin:0;background:#fff'>{ref}</body></html>").encode())
        s.server.route("/target", harness.solid_page("#%02x%02x%02x" % PURPLE))
        favorites = {
            "子文件夹/里面的页.html": "<p>x</p>",
            "链接.url": "[InternetShortcut]\r\nURL=" + s.server.url("/target") + "\r\n",
            LONG: "<p>long</p>",
            HOSTILE: "<p>hostile</p>",
        }
        s.move(600, 400)
        app = s.start_zelmora(one_txt=s.server.url("/ref"), favorites=favorites)
        app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == "/ref")
        s.wait_until(lambda: mask(s.screenshot(), (390, 190, 700, 230)), timeout=30, what="the reference page")

        s.move(*FAVORITES_BUTTON)
        s.wait_until(lambda: harness.near(harness.pixel(s.screenshot(), 500, 10), (255, 255, 255), 40),
                     timeout=10, what="the toolbar")
        s.click(*FAVORITES_BUTTON)
        s.move(600, 600)

        def listing():
            img = s.screenshot()
            m = mask(img, (390, WORDS["link"][1] - 10, 700, WORDS["link"][1] + 30))
            return img if m and find(img, m, PANEL_BOX)[0] > 0.9 else None
        img = s.wait_until(listing, timeout=30, what="the listing in the favorites view")
        s.save(img, "favorites-listing")
        caption = mask(img, (390, CAPTION[1] - 10, 700, CAPTION[1] + 30), grey)
        self.assertLess(find(img, caption, PANEL_BOX, grey)[0], 0.5, "no date column in the 224-px view")
        found = {}
        for key in ("long", "hostile", "link", "folder"):
            _, top = WORDS[key]
            m = mask(img, (390, top - 10, 700, top + 30))
            self.assertIsNotNone(m, key)
            score, x, y = find(img, m, PANEL_BOX)
            harness.log(f"{key}: {score:.2f} at {x},{y}")
            self.assertGreater(score, 0.9, f"the first characters of the {key} name are shown as rendered")
            found[key] = (x, y)
        # Folders first, then files by name: the hostile "<" before the long "一", before "链".
        order = sorted(found, key=lambda k: found[k][1])
        self.assertEqual(order, ["folder", "hostile", "long", "link"])
        # Names start at the same place: full width, no size or date column before or beside.
        self.assertEqual(len({x for x, _ in found.values()}), 1, found)

        t = time.monotonic()
        s.click(found["link"][0] + 6, found["link"][1] + 6)
        s.server.wait_for_request(lambda r: r.route == "/target", after=t, timeout=30)
        s.wait_for_colour(PURPLE, fraction=0.9, box=(0, 60, 224, H - 20), timeout=30)

        # Back to the listing with the panel's back button (超级2), then into the subfolder.
        s.move(*FAVORITES_BUTTON)
        s.wait_until(lambda: harness.near(harness.pixel(s.screenshot(), 500, 10), (255, 255, 255), 40),
                     timeout=10, what="the toolbar")
        s.click(*self.panel_back(s))
        s.move(600, 600)
        img = s.wait_until(listing, timeout=30, what="the listing again")
        score, x, y = find(img, mask(img, (390, WORDS["folder"][1] - 10, 700, WORDS["folder"][1] + 30)), PANEL_BOX)
        s.click(x + 6, y + 6)
        s.move(600, 600)  # a name under the pointer is underlined
        inner = mask(img, (390, WORDS["inner"][1] - 10, 700, WORDS["inner"][1] + 30))
        img = s.wait_until(lambda: (lambda i: i if find(i, inner, PANEL_BOX)[0] > 0.9 else None)(s.screenshot()),
                           timeout=30, what="the subfolder's listing")
        s.save(img, "subfolder-listing")

        # The main view is wide: the same folder there has the size and date columns.
        s.key("ctrl+l")
        time.sleep(0.3)
        s.type(os.path.join(app.home, "Favorites"))
        s.key("Return")
        s.move(600, 700)
        main_box = (230, 30, W - 10, H - 10)
        img = s.wait_until(lambda: (lambda i: i if find(i, caption, main_box, grey)[0] > 0.9 else None)(s.screenshot()),
                           timeout=30, what="the date column in the main view's listing")
        s.save(img, "main-view-listing")

    def test_a_remote_page_gets_no_local_folder(self):
        s = self.session
        secret = os.path.join(s.tmp, "secret-folder")
        os.makedirs(secret)
        harness.write_text(os.path.join(secret, "秘密-planted.txt"), "planted secret")
        uri = "file://" + secret
        s.server.route("/remote", (
            "<!DOCTYPE html><html><body style='margin:0;background:#c87828'>"
            f"<a id='a' href='{uri}' style='position:absolute;left:0;top:100px;width:400px;height:200px;"
            "background:#fff'>x</a>"
            f"<iframe src='{uri}' style='position:absolute;left:500px;top:100px;width:400px;height:300px'></iframe>"
            "</body></html>").encode())
        s.server.route("/bounce", harness.Response(302, "text/html", b"", (("Location", uri),)))
        s.move(600, 600)
        app = s.start_zelmora(one_txt=s.server.url("/remote"))
        app.wait_for_window()
        s.wait_for_colour((200, 120, 40), fraction=0.5, timeout=30)
        s.click(200, 200)
        # A redirect to the folder from the server: the address box sends the view there.
        s.key("ctrl+l")
        time.sleep(0.3)
        s.type(s.server.url("/bounce"))
        s.key("Return")
        s.server.wait_for_request(lambda r: r.route == "/bounce", timeout=20)
        s.move(600, 700)
        # The engine refuses the redirect (it ends the page's process) and the view shows our
        # error page on its grey. Neither the link, the frame nor the redirect lists the
        # folder: no listing's blue names anywhere, and no log names the folder.
        # (Not the white of the page still loading, under its blue progress line.)
        img = s.wait_for_colour((244, 244, 244), fraction=0.6, box=(0, 30, W, H), tol=3, timeout=60)
        s.save(img, "after-attempts")
        self.assertIsNone(mask(img, (0, 30, W, H)), "something link-blue (a listing) is on the screen")
        self.assertNotIn("secret-folder", app.stdout() + app.stderr())

    def panel_back(self, s):
        """超级2, the panel's back button, in the panel's row below the toolbar."""
        return (15, 34)


if __name__ == "__main__":
    harness.main()
