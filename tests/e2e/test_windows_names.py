#!/usr/bin/python3
# ctest-timeout: 420
"""Tutorial folders made on Windows: names in another case than on disk, GBK names kept by a
zip from Chinese Windows, drive letters. The folders are made here, their names written as
bytes; the real program (or the Flash driver over the real engine) opens them."""

import io
import os
import pathlib
import subprocess
import sys
import time
import urllib.parse
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flashdriver  # noqa: E402
import harness  # noqa: E402
import swfgen  # noqa: E402
import viewer  # noqa: E402
from swfgen import get_url2, load_variables, push  # noqa: E402

from PIL import Image  # noqa: E402

W, H = harness.DEFAULT_SCREEN[:2]
FULL = (0, 0, W, H)
GREEN = (0, 200, 0)
RED = (220, 0, 0)
BLUE = (0, 0, 220)
PICTURE = (100, 100, 400, 400)  # where the page puts its picture
SCRIPTED = (500, 100, 800, 400)  # where the page's script draws
INSIDE = (110, 110, 390, 390)
SCRIPTED_INSIDE = (510, 110, 790, 390)


def gbk(text):
    """A name as a zip from Chinese Windows leaves it on disk, as the str Python's file
    functions take for those bytes."""
    return os.fsdecode(text.encode("gbk"))


class _GbkName(zipfile.ZipInfo):
    """An entry named as Chinese Windows writes a zip: GBK bytes, no UTF-8 flag."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("gbk"), self.flag_bits


def chinese_zip(files):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data in files.items():
            z.writestr(_GbkName(name, (2020, 1, 1, 0, 0, 0)), data)
    return out.getvalue()


def png(colour, size=(300, 300)):
    out = io.BytesIO()
    Image.new("RGB", size, colour).save(out, "PNG")
    return out.getvalue()


def page(picture, style, script, tag="img"):
    """A page whose style sheet paints it green, whose picture (or a frame showing it) is red
    and whose script draws a blue square: each shows only when its file was found."""
    return ('<!doctype html><html><head><meta charset="utf-8">'
            f'<link rel="stylesheet" href="{style}">'
            f'<script src="{script}"></script></head><body style="margin:0">'
            f'<{tag} src="{picture}" style="position:absolute;left:{PICTURE[0]}px;top:{PICTURE[1]}px;'
            f'width:300px;height:300px;border:0"></{tag}>'
            '<div id="drawn"></div></body></html>')


STYLE = "body{background:rgb(0,200,0)}"
SCRIPT = ("addEventListener('DOMContentLoaded',()=>{const d=document.getElementById('drawn');"
          f"d.style.cssText='position:absolute;left:{SCRIPTED[0]}px;top:{SCRIPTED[1]}px;"
          "width:300px;height:300px;background:rgb(0,0,220)';});")


class TutorialFolders(harness.E2ETestCase):
    def wait_page(self, what):
        s = self.session
        s.wait_for_colour(GREEN, box=(820, 450, 1000, 700), fraction=0.95, timeout=60)
        s.wait_for_colour(RED, box=INSIDE, fraction=0.95, timeout=30)
        img = s.wait_for_colour(BLUE, box=SCRIPTED_INSIDE, fraction=0.95, timeout=30)
        s.save(img, what)

    def test_start_page_and_its_files_in_another_case(self):
        # 1.txt, the page and its files each name the others as the author's Windows did.
        s = self.session
        files = {
            "lesson/intro.html": page("../Pics/A.PNG", "../STYLE/Main.Css", "../js/RUN.js"),
            "pics/a.png": png(RED),
            "style/main.css": STYLE,
            "JS/run.js": SCRIPT,
        }
        app = s.start_zelmora(one_txt="\\Lesson\\Intro.HTML\r\n", files=files, debug=True)
        app.wait_for_window()
        self.wait_page("names-in-another-case")
        self.assertTrue(app.running())

    def test_a_gbk_folder_from_a_gbk_1txt(self):
        # Unpacked from a zip made on Chinese Windows: every name GBK bytes on disk, 1.txt in
        # GBK, the page in UTF-8 naming its files in Chinese (the engine asks in UTF-8).
        s = self.session
        folder = gbk("课程")
        files = {
            f"{folder}/{gbk('第一课.html')}": page("图片/红.PNG", "样式.css", "脚本.JS"),
            f"{folder}/{gbk('图片')}/{gbk('红.png')}": png(RED),
            f"{folder}/{gbk('样式.css')}": STYLE,
            f"{folder}/{gbk('脚本.js')}": SCRIPT,
        }
        app = s.start_zelmora(one_txt="\\课程\\第一课.html", one_txt_encoding="gbk", files=files, debug=True)
        app.wait_for_window()
        self.wait_page("gbk-folder")

    def test_frames_under_gbk_names_and_their_own_files(self):
        # A zip from Chinese Windows: the frames' files are GBK bytes on disk, named by the
        # pages in Chinese and in another case; each frame names its own files the same way,
        # and one that is plain ASCII on disk in another case.
        s = self.session
        frame = ('<!doctype html><meta charset="utf-8"><link rel="stylesheet" href="../Frame.CSS">'
                 '<body style="margin:0"><img src="图片/红.PNG" style="display:block;width:300px;'
                 'height:150px"><div id="below"></div>')
        common = {
            f"{gbk('课程')}/{gbk('框架.html')}": frame,
            f"{gbk('课程')}/{gbk('图片')}/{gbk('红.png')}": png(RED),
            "frame.css": f"#below{{height:150px;background:rgb{RED}}}",
            gbk("样式.css"): STYLE,
            "js/run.js": SCRIPT,
        }
        framesets = {
            "an iframe": page("课程/框架.HTML", "样式.CSS", "JS/Run.js", tag="iframe"),
            "a frameset": ('<!doctype html><html><meta charset="utf-8"><frameset cols="500,*">'
                           '<frame src="左边.HTML"><frame src="课程/框架.Html"></frameset></html>'),
        }
        left = ('<!doctype html><meta charset="utf-8"><link rel="stylesheet" href="样式.CSS">'
                '<script src="js/LEFT.JS"></script><body style="margin:0"><div id="drawn"></div>')
        common["js/left.js"] = SCRIPT.replace(f"left:{SCRIPTED[0]}px", f"left:{PICTURE[0]}px")
        for what, index in framesets.items():
            with self.subTest(what):
                files = dict(common, **{"index.html": index, gbk("左边.html"): left})
                app = s.start_zelmora(one_txt="\\index.html", files=files, debug=True)
                app.wait_for_window()
                if what == "an iframe":
                    self.wait_page("gbk-iframe")
                else:
                    # The right frame begins at 500 px: its picture and box fill 500-800, 0-300.
                    s.wait_for_colour(GREEN, box=(20, 450, 480, 700), fraction=0.95, timeout=60)
                    s.wait_for_colour(BLUE, box=INSIDE, fraction=0.95, timeout=30)
                    img = s.wait_for_colour(RED, box=(510, 10, 790, 290), fraction=0.95, timeout=30)
                    s.save(img, "gbk-frameset")
                app.stop()

    def test_links_in_a_gbk_named_frame(self):
        # A frameset's menu under a GBK name: its links open GBK-named pages in the other frame,
        # in its own frame and over the whole view, named in Chinese and in another case.
        s = self.session
        YELLOW, CYAN = (220, 220, 0), (0, 200, 200)

        def link(href, target, colour, top):
            return (f'<a href="{href}" target="{target}" style="position:absolute;left:0;'
                    f'top:{top}px;width:400px;height:200px;background:rgb{colour}">_</a>')
        menu = ('<!doctype html><meta charset="utf-8"><body style="margin:0">' +
                link("第二页.HTML", "main", BLUE, 0) + link("课程/第三页.html", "_top", YELLOW, 250) +
                link("第四页.Html", "_self", RED, 500))
        # The program has one view: a new window's page opens in it.
        blank = menu.replace('target="_top"', 'target="_blank"')

        def solid(colour):
            return f'<!doctype html><body style="background:rgb{colour}">'
        files = {
            "index.html": ('<!doctype html><html><meta charset="utf-8"><frameset cols="500,*">'
                           '<frame src="菜单.html"><frame name="main" src="right.html"></frameset>'),
            gbk("菜单.html"): menu,
            "right.html": solid((255, 255, 255)),
            gbk("第二页.html"): solid(GREEN),
            gbk("第四页.html"): solid(CYAN),
            f"{gbk('课程')}/{gbk('第三页.html')}": solid(YELLOW),
        }
        app = s.start_zelmora(one_txt="\\index.html", files=files, debug=True)
        app.wait_for_window()
        s.wait_for_colour(RED, box=(20, 520, 380, 680), fraction=0.95, timeout=60)
        s.click(200, 100)
        s.wait_for_colour(GREEN, box=(520, 20, 1000, 740), fraction=0.95, timeout=30)
        s.click(200, 600)
        s.wait_for_colour(CYAN, box=(20, 20, 480, 740), fraction=0.95, timeout=30)
        self.assertGreater(harness.fraction_near(s.screenshot(), GREEN, (520, 20, 1000, 740)), 0.95)
        # The menu is gone from its frame now: the whole view's link from a fresh start.
        app.stop()
        app = s.start_zelmora(one_txt="\\index.html", files=files, debug=True)
        app.wait_for_window()
        s.wait_for_colour(YELLOW, box=(20, 270, 380, 430), fraction=0.95, timeout=60)
        s.click(200, 350)
        img = s.wait_for_colour(YELLOW, box=(0, 30, W, H), fraction=0.95, timeout=30)
        s.save(img, "gbk-frame-link-to-the-whole-view")
        app.stop()
        app = s.start_zelmora(one_txt="\\index.html", files=dict(files, **{gbk("菜单.html"): blank}),
                              debug=True)
        app.wait_for_window()
        s.wait_for_colour(YELLOW, box=(20, 270, 380, 430), fraction=0.95, timeout=60)
        s.click(200, 350)
        img = s.wait_for_colour(YELLOW, box=(0, 30, W, H), fraction=0.95, timeout=30)
        s.save(img, "gbk-frame-link-to-a-new-window")

    def test_a_folder_unpacked_from_a_chinese_zip(self):
        # As a user gets it: a zip made on Chinese Windows, unpacked here by Debian's unzip
        # (which keeps the GBK bytes) or by Python's zipfile (which reads them as code page 437,
        # the zip format's rule, and writes that as UTF-8: 课程 becomes "┐╬│╠").
        s = self.session
        archive = os.path.join(s.tmp, "课程.zip")
        harness.write_text(archive, chinese_zip({
            "1.txt": "\\课程\\第一课.html".encode("gbk"),
            "课程/第一课.html": page("图片/红.PNG", "样式.CSS", "脚本.js"),
            "课程/图片/红.png": png(RED),
            "课程/样式.css": STYLE,
            "课程/脚本.js": SCRIPT,
        }))
        unpackers = {
            "unzip": ["unzip", "-q", archive, "-d"],
            "Python's zipfile": [sys.executable, "-m", "zipfile", "-e", archive],
        }
        for what, command in unpackers.items():
            with self.subTest(what):
                out = os.path.join(s.tmp, f"unpacked-{len(os.listdir(s.tmp))}")
                subprocess.run(command + [out], check=True, timeout=60,
                               env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
                files = {}
                for folder, _, names in os.walk(out):
                    for name in names:
                        path = os.path.join(folder, name)
                        with open(path, "rb") as f:
                            files[os.path.relpath(path, out)] = f.read()
                harness.log(f"{what} left {sorted(os.fsencode(n) for n in files)}")
                app = s.start_zelmora(files=files, debug=True)
                app.wait_for_window()
                self.wait_page(f"unpacked by {what}")
                app.stop()

    def test_a_page_link_in_another_case(self):
        # The user clicks a link whose name differs from the file's by case: the page opens,
        # and the frame it names in another case shows.
        s = self.session
        files = {
            "index.html": ('<!doctype html><body style="margin:0">'
                           '<a href="Lesson/Two.HTML" style="display:block;width:1024px;'
                           'height:768px;background:rgb(0,0,220)">next</a></body>'),
            "lesson/two.html": page("Frame.HTML", "../style/main.css", "../js/run.js", tag="iframe"),
            # A frame over the picture, named in another case, showing the red picture too.
            "lesson/frame.html": ('<!doctype html><body style="margin:0">'
                                  '<img src="../PICS/A.png" style="width:300px;height:300px">'),
            "pics/a.png": png(RED),
            "style/main.css": STYLE,
            "js/run.js": SCRIPT,
        }
        app = s.start_zelmora(one_txt="\\index.html", files=files, debug=True)
        app.wait_for_window()
        s.wait_for_colour(BLUE, box=(300, 300, 700, 700), fraction=0.95, timeout=60)
        s.click(600, 600)
        self.wait_page("link-in-another-case")

    def test_a_typed_address_in_another_case(self):
        # The user types a Windows path in another case into the address box: the user's own
        # address is found wherever it points, here beside the program folder.
        s = self.session
        folder = os.path.join(s.tmp, "course")
        for rel, data in {"lesson/intro.html": page("../pics/a.png", "../css/main.css", "../js/run.js"),
                          "pics/a.png": png(RED), "css/main.css": STYLE, "js/run.js": SCRIPT}.items():
            harness.write_text(os.path.join(folder, rel), data)
        app = s.start_zelmora(one_txt=b"", debug=True)
        app.wait_for_window()
        s.move(450, 16)
        time.sleep(1)  # the toolbar shows while the pointer is at the top
        s.click(450, 16)
        s.key("ctrl+a")
        s.type(folder.replace("/course", "/COURSE").replace("/", "\\") + "\\Lesson\\Intro.HTML")
        s.key("Return")
        s.move(500, 600)
        self.wait_page("typed-in-another-case")

    def test_what_lies_outside_the_tutorial_is_not_found_by_case(self):
        # A page of the tutorial names files beside the program folder: in another case, or
        # under a GBK name (the program's own scheme for those), each stays the miss an exact
        # miss is; the same name as written loads, as it always did.
        s = self.session
        beside = os.path.join(s.tmp, "beside")
        harness.write_text(os.path.join(beside, "secret.png"), png(RED))
        harness.write_text(os.path.join(beside, gbk("秘密.png")), png(RED))
        secret = pathlib.Path(beside).as_uri()
        gbk_secret = "zelmora-names://" + urllib.parse.quote(
            os.fsencode(os.path.join(beside, gbk("秘密.png"))))

        def image(src, left):
            return (f'<img src="{src}" style="position:absolute;left:{left}px;top:100px;'
                    'width:200px;height:200px">')
        files = {
            "index.html": ('<!doctype html><body style="margin:0;background:rgb(0,200,0)">' +
                           image(f"{secret}/SECRET.PNG", 50) + image(f"{secret}/秘密.PNG", 300) +
                           image(gbk_secret, 550) + image(f"{secret}/secret.png", 800) +
                           "</body>"),
        }
        app = s.start_zelmora(one_txt="\\index.html", files=files, debug=True)
        app.wait_for_window()
        s.wait_for_colour(RED, box=(810, 110, 990, 290), fraction=0.95, timeout=60)
        img = s.screenshot("outside-not-found")
        for what, left in (("another case", 50), ("a GBK name", 300), ("the GBK scheme", 550)):
            self.assertLess(harness.fraction_near(img, RED, (left + 10, 110, left + 190, 290)), 0.05,
                            f"a file outside the tutorial was found by {what}")

class TutorialFoldersInTheEnginesSandbox(TutorialFolders):
    """The same folders as a desktop runs them: a session bus and bubblewrap, so the engine's
    sandbox is on by its own choice and the page-name module runs inside it."""
    dbus = True

    def test_the_engines_sandbox_is_on(self):
        s = self.session
        files = {"lesson/intro.html": page("../Pics/A.PNG", "../STYLE/Main.Css", "../js/RUN.js"),
                 "pics/a.png": png(RED), "style/main.css": STYLE, "JS/run.js": SCRIPT}
        app = s.start_zelmora(one_txt="\\Lesson\\Intro.HTML", files=files, debug=True)
        app.wait_for_window()
        self.wait_page("sandboxed")
        self.assertIn("sandbox on", app.stdout())


class DriveLetters(harness.E2ETestCase):
    def test_a_pages_windows_absolute_names_go_through_the_drive_table(self):
        # D: is the home folder: a tutorial's page names its picture D:\课程\红.png and links
        # file:///D:/课程/下一页.html, as the author's Windows machine had them.
        s = self.session
        favorites = {"../课程/红.png": png(RED),
                     "../课程/下一页.html": page("红.png", "../style.css", "../run.js"),
                     "../style.css": STYLE, "../run.js": SCRIPT}
        files = {"index.html": ('<!doctype html><meta charset="utf-8"><body style="margin:0">'
                                '<img src="D:\\课程\\红.png" style="position:absolute;left:100px;'
                                'top:100px;width:300px;height:300px">'
                                '<a href="file:///D:/%E8%AF%BE%E7%A8%8B/%E4%B8%8B%E4%B8%80%E9%A1%B5.html" '
                                'style="position:absolute;left:500px;top:100px;width:300px;'
                                'height:300px;background:rgb(0,0,220)">next</a></body>')}
        app = s.start_zelmora(one_txt="\\index.html", files=files, favorites=favorites, debug=True)
        app.wait_for_window()
        s.wait_for_colour(RED, box=INSIDE, fraction=0.95, timeout=60)
        s.wait_for_colour(BLUE, box=SCRIPTED_INSIDE, fraction=0.95, timeout=30)
        s.click(650, 250)
        self.wait_page("drive-letter-link")

    wait_page = TutorialFolders.wait_page


class Shortcuts(harness.E2ETestCase):
    def test_a_favorite_names_its_page_on_drive_d_in_another_case(self):
        # A shortcut saved on the author's Windows: URL=file:///D:/Course/PAGE.HTML, the page
        # on disk ~/course/page.html (D: is the home folder). Opened from the favorites panel.
        s = self.session
        favorites = {"课程.url": "[InternetShortcut]\r\nURL=file:///D:/Course/PAGE.HTML\r\n",
                     "../course/page.html": '<!doctype html><body style="background:rgb(0,0,220)">'}
        s.move(600, 400)
        app = s.start_zelmora(one_txt="\\index.html", favorites=favorites, debug=True,
                              files={"index.html": '<!doctype html><body style="background:rgb(0,200,0)">'})
        app.wait_for_window()
        s.wait_for_colour(GREEN, fraction=0.95, timeout=60)
        s.move(263, 13)  # 收藏夹 in the toolbar
        s.wait_until(lambda: harness.fraction_near(s.screenshot(), GREEN, (300, 2, 1000, 27)) < 0.1,
                     timeout=10, what="the toolbar")
        s.click(263, 13)
        s.move(600, 400)
        # The toolbar hides and the panel moves up: only then are its rows where they stay.
        s.wait_until(lambda: harness.fraction_near(s.screenshot(), GREEN, (300, 2, 1000, 27)) > 0.9,
                     timeout=15, what="the toolbar to hide")
        time.sleep(0.5)

        def shortcut_row():
            img = s.screenshot()
            for y in range(40, 300):
                xs = [x for x in range(2, 222) if (lambda p: p[2] > 150 and p[0] < 120 and p[1] < 120)(
                    img.getpixel((x, y)))]
                if len(xs) > 3:
                    return (min(xs) + 8, y + 3)
            return None
        row = s.wait_until(shortcut_row, timeout=30, what="the shortcut listed in the panel")
        s.click(*row)
        img = s.wait_for_colour(BLUE, fraction=0.9, box=(10, 60, 214, 700), timeout=30)
        s.save(img, "favorite-on-drive-d")


class PlaylistsOfTutorialFolders(harness.E2ETestCase):
    wm = True

    def test_a_playlist_row_in_another_case_plays_a_gbk_named_song(self):
        # A GBK list written on Windows: the row names the song with backslashes and in
        # capitals, the zip left its folder and name as GBK bytes.
        s = self.session
        media = os.path.join(s.tmp, "媒体")
        os.makedirs(os.path.join(media, gbk("课程")))
        viewer.make_wav(os.path.join(media, gbk("课程"), gbk("歌.wav")), 1.0)
        row = media + "\\课程\\歌.WAV"
        app = viewer.open_music_list(s, media, [row])
        s.double_click(viewer.MUSIC_LIST_LEFT + 120, viewer.MUSIC_LIST_TOP + 30)
        s.wait_until(lambda: ("正在播放", row) in viewer.player_statuses(app), timeout=30,
                     what="the row playing")
        s.wait_until(lambda: viewer.player_statuses(app)[-1:] == [("已停止", row)], timeout=30,
                     what="the song played to its end")
        self.assertNotIn("player: cannot play", app.stdout())


class MoviesOfTutorialFolders(harness.E2ETestCase):
    def moved(self, movie, seconds=8.0):
        """Whether the movie's rectangle reached its second place: it read its data file."""
        return flashdriver.moved(self.session, movie, FULL, seconds)

    def test_a_movie_loads_its_data_by_another_case(self):
        s = self.session
        folder = os.path.join(s.tmp, "tutorial")
        harness.write_text(os.path.join(folder, "movies", "data", "lesson.txt"), "ok=1")
        full = swfgen.Movie(fps=4.0, first_actions=load_variables("DATA/Lesson.TXT"),
                            waits_for=("ok", "1"), colour=0xF0C020)
        harness.write_text(os.path.join(folder, "movies", "full.swf"), full.build())
        d = flashdriver.Driver(s)
        # The movie itself is named in another case too, as a link or 1.txt would name it.
        d.navigate(pathlib.Path(folder, "MOVIES", "Full.SWF").as_uri())
        self.assertTrue(self.moved(full), "the full-screen movie did not find its data")

    def test_a_gbk_named_movie_loads_its_gbk_named_data(self):
        # Unpacked from a Chinese zip: the folder, the movie and its data are GBK bytes on disk;
        # the movie is opened and asks for its data by their Chinese names.
        s = self.session
        folder = os.path.join(s.tmp, gbk("课程"))
        harness.write_text(os.path.join(folder, gbk("数据.txt")), "ok=1")
        movie = swfgen.Movie(fps=4.0, first_actions=load_variables("数据.TXT"),
                             waits_for=("ok", "1"), colour=0x40F080)
        harness.write_text(os.path.join(folder, gbk("动画.swf")), movie.build())
        d = flashdriver.Driver(s)
        d.navigate(pathlib.Path(s.tmp, "课程", "动画.swf").as_uri())
        self.assertTrue(self.moved(movie), "the GBK-named movie did not find its data")

    def test_a_page_embeds_a_movie_by_another_case(self):
        s = self.session
        folder = os.path.join(s.tmp, "tutorial")
        movie = swfgen.Movie(fps=4.0, background=0x202080, colour=0x20C0F0)
        harness.write_text(os.path.join(folder, "flash", "movie.swf"), movie.build())
        html = os.path.join(folder, "page.html")
        harness.write_text(html, (
            '<!doctype html><body style="margin:0;background:#000">'
            f'<embed src="Flash/Movie.SWF" style="position:fixed;left:0;top:0;width:{W}px;'
            f'height:{H}px"></body>'))
        d = flashdriver.Driver(s)
        d.navigate(pathlib.Path(html).as_uri())
        flashdriver.wait_for_frames(s, movie, FULL, frames=(1, 2), timeout=60)


# Each movie of a run its own colours, so the one before it, still on the screen, is not taken for it.
PALETTE = [(0xF0C020, 0x2060C0), (0x40F080, 0x802040), (0xF04080, 0x204020), (0x20C0F0, 0x602060),
           (0xF08020, 0x203060), (0xC0F020, 0x402020)]


def sets_ok_in_level0():
    """A movie that, loaded into a level above another, sets that movie's ok to 1: the one
    below moves only when it loaded this one."""
    return push("_level0.ok", "1") + b"\x1d"


class DriveLettersInMovies(harness.E2ETestCase):
    """Movies made on Windows name their files D:\\课程\\…, file:///D:/…, d:/…; D: is the home
    folder. Each name goes through the drive table, and only inside the movie's grant."""

    def tutorial(self):
        s = self.session
        home = os.path.join(s.tmp, "driver-home")
        folder = os.path.join(home, "课程")
        harness.write_text(os.path.join(folder, "data.txt"), "ok=1")
        harness.write_text(os.path.join(folder, "数据", "lesson.txt"), "ok=1")
        harness.write_text(os.path.join(folder, "sub.swf"),
                           swfgen.Movie(first_actions=sets_ok_in_level0(), rect_w=1, rect_h=1).build())
        # Planted beside the tutorial, in the home folder D: names: a movie that reads it moves.
        harness.write_text(os.path.join(home, "secret.txt"), "ok=1")
        harness.write_text(os.path.join(home, "outside.swf"),
                           swfgen.Movie(first_actions=sets_ok_in_level0(), rect_w=1, rect_h=1).build())
        return folder

    def test_a_full_screen_movie_reads_by_drive_letter_inside_its_folder_only(self):
        s = self.session
        folder = self.tutorial()
        cases = [
            ("a backslashed name in another case", load_variables("D:\\课程\\Data.TXT"), True),
            ("a file:///D:/ address", load_variables("file:///D:/课程/data.txt"), True),
            ("a lower-case drive with slashes", load_variables("d:/课程/数据/LESSON.txt"), True),
            ("a movie loaded by its drive letter", get_url2("D:\\课程\\Sub.SWF", "_level1"), True),
            ("a movie loaded by file:///D:/", get_url2("file:///D:/课程/sub.swf", "_level1"), True),
            # The home folder is not the movie's: the same names reach nothing there.
            ("beside the tutorial", load_variables("D:\\secret.txt") +
             load_variables("file:///D:/SECRET.TXT") + load_variables("d:/课程/../secret.txt") +
             get_url2("D:\\Outside.swf", "_level1"), False),
        ]
        d = flashdriver.Driver(s)
        for i, (what, actions, reads) in enumerate(cases):
            with self.subTest(what):
                colour, background = PALETTE[i]
                movie = swfgen.Movie(fps=4.0, first_actions=actions, waits_for=("ok", "1"),
                                     colour=colour, background=background)
                harness.write_text(os.path.join(folder, f"movie{i}.swf"), movie.build())
                d.navigate(pathlib.Path(folder, f"movie{i}.swf").as_uri())
                self.assertEqual(flashdriver.moved(s, movie, FULL, 8.0 if reads else 5.0), reads)

    def test_the_program_plays_a_movie_that_reads_by_its_authors_drive_letter(self):
        # The program itself: 1.txt names the movie in another case, and the movie reads its
        # data by the absolute name the author's machine gave it, C:\\…\\课程\\Data.TXT (C: is
        # the root here, so the name lands in the program folder).
        s = self.session
        folder = os.path.join(s.tmp, "zelmora-dist")  # where start_zelmora puts the program
        data = "C:" + folder.replace("/", "\\") + "\\课程\\Data.TXT"
        movie = swfgen.Movie(fps=4.0, waits_for=("ok", "1"), first_actions=load_variables(data))
        app = s.start_zelmora(one_txt="\\课程\\动画.SWF", debug=True,
                              files={"课程/动画.swf": movie.build(), "课程/data.txt": "ok=1"})
        self.assertEqual(app.dir, folder)
        app.wait_for_window()
        self.assertTrue(flashdriver.moved(s, movie, FULL, 10.0), "the movie did not read its data")

    def test_an_embedded_movie_loads_movies_by_drive_letter_inside_its_page_folder_only(self):
        s = self.session
        folder = self.tutorial()
        cases = [
            ("a backslashed name in another case", "D:\\课程\\SUB.swf", True),
            ("a file:///D:/ address", "file:///D:/课程/Sub.swf", True),
            ("beside the page", "D:\\outside.swf", False),
        ]
        d = flashdriver.Driver(s)
        for i, (what, name, reads) in enumerate(cases):
            with self.subTest(what):
                colour, background = PALETTE[i]
                movie = swfgen.Movie(fps=4.0, first_actions=get_url2(name, "_level1"),
                                     waits_for=("ok", "1"), colour=colour, background=background)
                harness.write_text(os.path.join(folder, f"embedded{i}.swf"), movie.build())
                html = os.path.join(folder, f"page{i}.html")
                harness.write_text(html, (
                    '<!doctype html><body style="margin:0;background:#000">'
                    f'<embed src="embedded{i}.swf" style="position:fixed;left:0;top:0;'
                    f'width:{W}px;height:{H}px"></body>'))
                d.navigate(pathlib.Path(html).as_uri())
                self.assertEqual(flashdriver.moved(s, movie, FULL, 8.0 if reads else 5.0), reads)


if __name__ == "__main__":
    harness.main()
