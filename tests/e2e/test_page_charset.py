#!/usr/bin/python3
# ctest-timeout: 300
"""Pages that do not say their charset are read as a browser on Chinese Windows reads them:
GBK, unless their bytes are well-formed UTF-8 beyond ASCII (a modern editor's page). A charset
the page or its server declares wins. The pages' bytes are written here; the real program
shows them."""

import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

from PIL import Image  # noqa: E402

GREEN = (0, 200, 0)
BLUE = (0, 0, 220)
RED = (220, 0, 0)
YELLOW = (220, 220, 0)
BACKGROUND = (820, 450, 1000, 700)
INSIDE = (110, 110, 390, 390)
LINK = (500, 100, 800, 400)
TEXT = "中文课程"


def gbk(text):
    """A name as a zip from Chinese Windows leaves it on disk."""
    return os.fsdecode(text.encode("gbk"))


def png(colour):
    out = io.BytesIO()
    Image.new("RGB", (300, 300), colour).save(out, "PNG")
    return out.getvalue()


def page(text, picture, head="", link=None, link_colour=(255, 255, 255)):
    """A page green when the engine read its text as written, blue when not; its picture
    (red) shows only when its name was read right too. The script is ASCII: any charset
    reads it alike."""
    expected = "".join(f"\\u{ord(c):04x}" for c in text)
    anchor = (f'<a href="{link}" style="position:absolute;left:{LINK[0]}px;top:{LINK[1]}px;'
              f'width:300px;height:300px;background:rgb{link_colour}">_</a>' if link else "")
    return (f"<!doctype html><html><head>{head}<title>t</title></head>"
            '<body style="margin:0;background:#fff">'
            f'<p id="t" style="position:absolute;left:0;top:600px">{text}</p>'
            f'<img src="{picture}" style="position:absolute;left:100px;top:100px;width:300px;'
            f'height:300px">{anchor}<script>document.body.style.background='
            f"document.getElementById('t').textContent==='{expected}'?"
            f"'rgb{GREEN}':'rgb{BLUE}';</script></body></html>")


class UndeclaredCharset(harness.E2ETestCase):
    def shows_right(self, what, timeout=60):
        s = self.session
        img = s.wait_for_colour(RED, box=INSIDE, fraction=0.95, timeout=timeout)
        s.save(img, what)
        self.assertGreater(harness.fraction_near(img, GREEN, BACKGROUND), 0.95,
                           f"{what}: the text was read in another charset")

    def test_local_pages(self):
        s = self.session
        latin = "Café"
        cases = {
            # name: (the page's file name on disk, its bytes, the picture's files)
            "undeclared GBK": (
                "lesson.html", page(TEXT, "图片/红.png").encode("gbk"),
                {f"{gbk('图片')}/{gbk('红.png')}": png(RED)}),
            "undeclared UTF-8": (
                "lesson.html", page(TEXT, "图片/红.png").encode("utf-8"),
                {"图片/红.png": png(RED)}),
            "undeclared GBK under a GBK name": (
                gbk("第一课.html"), page(TEXT, "红.png").encode("gbk"),
                {gbk("红.png"): png(RED)}),
            "declared ISO-8859-1": (
                "lesson.html",
                page(latin, "red.png", '<meta charset="iso-8859-1">').encode("latin-1"),
                {"red.png": png(RED)}),
            "declared ISO-8859-1 under a GBK name": (
                gbk("第一课.html"),
                page(latin, "red.png", '<meta charset="iso-8859-1">').encode("latin-1"),
                {"red.png": png(RED)}),
            "declared UTF-8": (
                "lesson.html", page(TEXT, "图片.png", '<meta charset="utf-8">').encode("utf-8"),
                {"图片.png": png(RED)}),
            "declared GB2312 by http-equiv": (
                "lesson.html",
                page(TEXT, "图片.png",
                     '<meta http-equiv="Content-Type" content="text/html; charset=gb2312">')
                .encode("gbk"),
                {"图片.png": png(RED)}),
        }
        for what, (name, data, pictures) in cases.items():
            with self.subTest(what):
                one_txt = "\\第一课.html" if name == gbk("第一课.html") else "\\lesson.html"
                app = s.start_zelmora(one_txt=one_txt, files=dict(pictures, **{name: data}))
                app.wait_for_window()
                self.shows_right(what)
                app.stop()

    def test_a_link_between_pages_of_either_charset(self):
        # Each page is read as its own bytes say, not as the one before it.
        s = self.session
        files = {
            "a.html": page(TEXT, "甲.png", link="b.html").encode("utf-8"),
            "b.html": page(TEXT, "乙.png", link="c.html", link_colour=YELLOW).encode("gbk"),
            "c.html": page(TEXT, "丙.png").encode("utf-8"),
            "甲.png": png(RED), gbk("乙.png"): png(RED), "丙.png": png(RED),
        }
        app = s.start_zelmora(one_txt="\\a.html", files=files)
        app.wait_for_window()
        self.shows_right("utf-8-page")
        # The next page's link box tells it has come: yellow on b, none on c.
        for what, box in (("gbk-page-after-a-utf-8-one", YELLOW),
                          ("utf-8-page-after-a-gbk-one", GREEN)):
            s.click(650, 250)
            s.wait_for_colour(box, box=(520, 150, 780, 380), fraction=0.95, timeout=30)
            self.shows_right(what, timeout=30)

    def test_http_pages(self):
        # A server's page without a charset is read as GBK, as browsers on Chinese Windows do;
        # the server's charset wins.
        s = self.session
        for picture in ("/%E5%9B%BE.png", "/red.png"):
            s.server.route(picture, harness.Response(200, "image/png", png(RED)))
        cases = {
            "undeclared GBK": ("text/html", page(TEXT, "图.png").encode("gbk")),
            "UTF-8 by the server": ("text/html; charset=utf-8", page(TEXT, "图.png").encode()),
            "Latin-1 by the server": ("text/html; charset=iso-8859-1",
                                      page("Café", "red.png").encode("latin-1")),
        }
        for what, (ctype, body) in cases.items():
            with self.subTest(what):
                path = f"/{len(what)}{what.split()[0]}.html"
                s.server.route(path, harness.Response(200, ctype, body))
                app = s.start_zelmora(one_txt=s.server.url(path))
                app.wait_for_window()
                self.shows_right(f"http {what}")
                app.stop()


if __name__ == "__main__":
    harness.main()
