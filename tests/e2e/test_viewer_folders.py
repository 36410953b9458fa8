#!/usr/bin/python3
# Folder listings read through the accessibility tree: the favorites panel shows the program's
# own Chinese listing at every opening (never the engine's English one), without dot-files;
# the main view's listing gives every size in one style and the address box shows a folder
# with a blank as people write it; a folder of 100,000 files lists its first names and says
# how many more there are.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402
import harness  # noqa: E402

W, H = harness.DEFAULT_SCREEN[:2]
GREEN = (34, 170, 68)
FAVORITES_BUTTON = (263, 13)   # 超级按钮6 "收藏夹"
PANEL_POINT = (100, 300)       # inside the favorites view
MAIN_POINT = (600, 400)
# What only the engine's own listing shows.
ENGINE_WORDS = ("Name", "Size", "Date Modified", "bytes", "Index of")


class Folders(harness.E2ETestCase):
    dbus = True  # the accessibility bus

    def page(self, app, point):
        return a11y.page_at(self.session, app.pid, *point)

    def wait_page(self, app, point, pred, what):
        last = {}

        def probe():
            p = self.page(app, point)
            last["text"] = p and p["text"]
            return p if p and pred(p["text"]) else None
        try:
            return self.session.wait_until(probe, timeout=30, interval=0.3, what=what)
        except TimeoutError as e:
            raise TimeoutError(f"{e}; last page text: {last.get('text')!r}") from None

    def test_the_favorites_panel_shows_the_programs_listing_every_time(self):
        s = self.session
        s.server.route("/", harness.solid_page("#%02x%02x%02x" % GREEN))
        favorites = {"本地测试说明.txt": "x" * 52, "子目录/a.txt": "y",
                     ".hidden-planted": "secret", ".dot-folder/x.txt": "z"}
        s.move(*MAIN_POINT)
        app = s.start_zelmora(one_txt=s.server.url("/"), favorites=favorites, env=a11y.A11Y_ENV)
        app.wait_for_window()
        s.wait_for_colour(GREEN, fraction=0.9)
        for opening in range(8):
            with self.subTest(opening=opening + 1):
                s.move(*FAVORITES_BUTTON)
                s.wait_until(lambda: s.fraction_near(s.screenshot(), GREEN, (300, 2, 1000, 27)) < 0.1,
                             timeout=10, what="the toolbar")
                s.click(*FAVORITES_BUTTON)
                s.move(*MAIN_POINT)
                page = self.wait_page(app, PANEL_POINT, lambda t: "本地测试说明.txt" in t,
                                      f"the listing at opening {opening + 1}")
                # Settled: the engine would have replaced it by now if it were going to.
                time.sleep(1.0)
                text = self.page(app, PANEL_POINT)["text"]
                if opening in (0, 1):
                    s.screenshot(save=f"opening-{opening + 1}")
                self.assertIn("名称", text)
                self.assertIn("[link: 子目录]", text)
                for word in ENGINE_WORDS:
                    self.assertNotIn(word, text)
                self.assertNotIn(".hidden", text)
                self.assertNotIn(".dot-folder", text)
                self.assertEqual(page["title"], "Favorites")
                # Closing keeps the page; the next opening navigates it to the folder again.
                s.move(*FAVORITES_BUTTON)
                s.wait_until(lambda: s.fraction_near(s.screenshot(), GREEN, (300, 2, 1000, 27)) < 0.1,
                             timeout=10, what="the toolbar")
                s.click(*FAVORITES_BUTTON)
                s.move(*MAIN_POINT)
                s.wait_until(lambda: s.fraction_near(s.screenshot(), GREEN, (0, 60, 224, H - 20)) > 0.9,
                             timeout=10, what="the panel closed")

    def test_main_view_listing_sizes_and_the_address_of_a_folder_with_a_blank(self):
        s = self.session
        files = {"Zelmora 教程/小.txt": "a" * 512, "Zelmora 教程/大.txt": "b" * 2867,
                 "Zelmora 教程/.secret-planted": "c", "Zelmora 教程/第一课/页.html": "<p>x</p>"}
        s.move(*MAIN_POINT)
        app = s.start_zelmora(one_txt="\\Zelmora 教程", files=files, env=a11y.A11Y_ENV)
        app.wait_for_window()
        page = self.wait_page(app, MAIN_POINT, lambda t: "大.txt" in t, "the folder's listing")
        s.screenshot(save="main-view-listing")
        text = page["text"]
        lines = text.splitlines()
        # One style for every size: 512 bytes and 2.8 KiB as whole KB.
        self.assertIn("1 KB", lines)
        self.assertIn("3 KB", lines)
        self.assertNotIn("字节", text)
        self.assertNotIn("KiB", text)
        self.assertNotIn(".secret", text)
        self.assertIn("[link: 第一课]", text)
        folder = os.path.join(app.dir, "Zelmora 教程")
        self.assertIn(folder, text, "the folder's path above the names")
        boxes = s.wait_until(lambda: [t for t, _ in a11y.entries(s, app.pid) if "Zelmora" in t] or None,
                             timeout=20, what="the address box")
        self.assertEqual(boxes, ["file://" + folder])

    def test_a_folder_of_100000_files_lists_its_first_names_and_counts_the_rest(self):
        s = self.session
        big = os.path.join(s.tmp, "big")
        os.makedirs(big)
        for i in range(100000):
            open(os.path.join(big, f"文件{i:06d}.txt"), "wb").close()
        s.move(*MAIN_POINT)
        t0 = time.monotonic()
        app = s.start_zelmora(one_txt="\\..\\big", env=a11y.A11Y_ENV)
        app.wait_for_window()
        page = self.wait_page(app, MAIN_POINT, lambda t: "100,000" in t, "the huge folder's listing")
        shown = time.monotonic() - t0
        s.screenshot(save="huge-folder")
        text = page["text"]
        self.assertIn("此文件夹共有 100,000 项，这里列出前 1,000 项，其余 99,000 项未列出。", text)
        links = [line for line in text.splitlines() if line.startswith("[link: ")]
        self.assertEqual(len(links), 1000)
        self.assertEqual(links[0], "[link: 文件000000.txt]")
        self.assertEqual(links[-1], "[link: 文件000999.txt]")
        # The figures, for the log (bench/bench_listing.py measures them beside a peer).
        rss = max((harness_rss(p) for p in [app.pid] + harness.descendants(app.pid)), default=0)
        harness.log(f"100,000 files: start to listing read {shown:.2f} s, largest process RSS {rss / 1024:.0f} MB")


def harness_rss(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            return next((int(line.split()[1]) for line in f if line.startswith("VmRSS:")), 0)
    except OSError:
        return 0


if __name__ == "__main__":
    harness.main()
