#!/usr/bin/python3
# A smoke run of the program built with AddressSanitizer and UndefinedBehaviorSanitizer: start
# on a page, bring the toolbar down, open the music panel, add a row through the "添加 URL"
# dialog, then "退出". The program must end with code 0 and its error output must hold
# no sanitizer report (a leak report at exit ends it with another code). Only the sanitized
# build registers it (tests/e2e/CMakeLists.txt).
# ctest-timeout: 400
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

PAGE = (40, 90, 160)
MENU_BUTTON = (13, 12)
REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: ")


class SanitizedSmoke(harness.E2ETestCase):
    wm = True

    def test_a_session_ends_with_code_0_and_no_report(self):
        s = self.session
        s.server.route("/page", viewer.colour_page(PAGE))
        s.move(600, 400)
        app = s.start_zelmora(one_txt=s.server.url("/page"))
        wid = app.wait_for_window(timeout=120)
        s.server.wait_for_request(lambda r: r.route == "/page", timeout=120)
        s.wait_for_colour(PAGE, fraction=0.9, timeout=120)
        s.activate(wid)

        viewer.show_music_panel(s)
        # A right press in the list opens "添加"; its second item opens the "添加 URL" dialog,
        # whose "确定" adds the typed row.
        x, y = viewer.MUSIC_PANEL
        known = app.windows()
        s.right_click(x + 100, y + 194 + 150)
        self.assertTrue(s.wait_for_new_window(app.pid, known=known, timeout=30))
        s.key("Down", "Down", "Return")
        dialog = s.wait_for_window(name="^添加 URL$", timeout=30)
        dx, dy, _, _ = s.geometry(dialog)
        s.type(s.server.url("/song.mp3"))
        s.click(dx + 208 + 27, dy + 32 + 10)
        s.wait_until(lambda: not s.find_windows(name="^添加 URL$"), timeout=30,
                     what="the dialog closed")

        s.move(600, 400)
        s.click(*MENU_BUTTON)
        s.wait_until(lambda: viewer.popups(s), timeout=30, what="the popup menu")
        # "退出" is the menu's last item: Up from the freshly opened menu selects it.
        s.key("Up")
        time.sleep(0.3)
        s.key("Return")
        code = app.wait(timeout=120)
        reports = [line for line in app.stderr().splitlines() if REPORT.search(line)]
        self.assertEqual(reports, [], f"sanitizer reports; see {app.stderr_path}")
        self.assertEqual(code, 0, f"exit code; see {app.stderr_path}")


if __name__ == "__main__":
    harness.main()
