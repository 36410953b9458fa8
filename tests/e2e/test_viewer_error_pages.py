#!/usr/bin/python3
# What the viewer shows when something cannot be shown, read through the accessibility tree:
# a Chinese page for each failed load (a missing file, a refused connection, a failed secure
# connection, a certificate nobody signed, an unknown host, a port the engine refuses) with the
# address and 返回 and 刷新 that work; a site's redirect to a planted local file or to the
# program's own scheme gives one page saying so, the file unread, the site asked no more than
# once again; an empty 1.txt says what to write in it; 计算器 with no calculator installed names
# it in a box.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402
import harness  # noqa: E402
import viewer  # noqa: E402

GREEN = (34, 170, 68)
PURPLE = (150, 40, 170)
MAIN_POINT = (600, 400)
BLANK_POINT = (900, 650)  # a place of the main view where an error page has nothing
# What the engine's own pages and messages say, none of which may show.
ENGLISH = ("Error", "error", "No such file", "Could not", "Connection refused", "TLS",
           "The URL", "Load request", "resolving")


def self_signed_server(session):
    """An https server on 127.0.0.1 with a certificate nobody signed; returns its address.
    Stopped when the session closes."""
    import http.server
    import ssl
    import subprocess
    import threading
    key, cert = os.path.join(session.tmp, "key.pem"), os.path.join(session.tmp, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                    "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1"],
                   check=True, capture_output=True, timeout=60)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), http.server.SimpleHTTPRequestHandler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    session.on_close(server.shutdown)
    return f"https://127.0.0.1:{server.server_address[1]}/"


def closed_port():
    import socket
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


class ErrorPages(harness.E2ETestCase):
    dbus = True  # the accessibility bus

    def start(self, **kw):
        s = self.session
        s.move(*MAIN_POINT)
        app = s.start_zelmora(env=a11y.A11Y_ENV, **kw)
        app.wait_for_window()
        return app

    def main_page(self, app, pred, what):
        last = {}

        def probe():
            p = a11y.page_at(self.session, app.pid, *MAIN_POINT)
            last["text"] = p and p["text"]
            return p if p and pred(p["text"]) else None
        try:
            return self.session.wait_until(probe, timeout=30, interval=0.3, what=what)
        except TimeoutError as e:
            raise TimeoutError(f"{e}; last page text: {last.get('text')!r}") from None

    def go(self, address):
        s = self.session
        s.key("ctrl+l")
        time.sleep(0.3)
        s.key("ctrl+a")
        s.type(address)
        s.key("Return")
        s.move(*MAIN_POINT)

    def press_button(self, page, name):
        """Into the page, then Tab from button to button as a keyboard user does (the tree's
        positions lag behind the view when the toolbar hides), and Enter on the one named."""
        enabled = [b["name"] for b in page["buttons"] if b["enabled"]]
        self.assertIn(name, enabled)
        s = self.session
        s.click(*BLANK_POINT)
        s.key(*["Tab"] * (enabled.index(name) + 1))
        time.sleep(0.3)
        s.key("Return")
        s.move(*MAIN_POINT)

    def test_failed_loads_are_told_in_chinese_with_back_and_reload(self):
        s = self.session
        s.server.route("/", harness.solid_page("#%02x%02x%02x" % GREEN))
        port = s.server.url("/").split(":")[-1].split("/")[0]
        app = self.start(one_txt=s.server.url("/"))
        s.wait_for_colour(GREEN, fraction=0.9)
        missing = os.path.join(app.dir, "第一课", "没有这页.html")
        cases = [
            ("a missing file", missing, "找不到这个文件", "file://" + missing),
            ("a refused connection", f"http://127.0.0.1:{closed_port()}/", "网站拒绝了连接", None),
            ("a failed secure connection", f"https://127.0.0.1:{port}/", "无法建立安全连接", None),
            ("a certificate nobody signed", self_signed_server(s), "无法建立安全连接", None),
            ("an unknown host", "http://no-such-host.invalid/", "找不到这个网站", None),
            ("a blocked port", "http://127.0.0.1:25/", "此端口不能打开", None),
        ]
        for name, address, heading, shown in cases:
            with self.subTest(name):
                self.go(address)
                page = self.main_page(app, lambda t: heading in t, f"the page for {name}")
                s.screenshot(save=name.replace(" ", "-"))
                text = page["text"]
                self.assertIn(shown or address, text, "the address is on the page")
                self.assertIn("[push button: 返回]", text)
                self.assertIn("[push button: 刷新]", text)
                words = text.replace(shown or address, "")
                for word in ENGLISH:
                    self.assertNotIn(word, words)

        # 返回 goes to the page shown before the failed one.
        self.go(s.server.url("/"))
        s.wait_for_colour(GREEN, fraction=0.9, box=(0, 40, 1024, 760), timeout=30)
        self.go(missing)
        page = self.main_page(app, lambda t: "找不到这个文件" in t, "the missing file's page")
        self.press_button(page, "返回")
        s.wait_for_colour(GREEN, fraction=0.9, box=(0, 40, 1024, 760), timeout=30)
        # 刷新 loads the address again: the missing file, once it is there, shows.
        self.go(missing)
        page = self.main_page(app, lambda t: "找不到这个文件" in t, "the missing file's page again")
        os.makedirs(os.path.dirname(missing), exist_ok=True)
        harness.write_text(missing, viewer.colour_page(PURPLE))
        self.press_button(page, "刷新")
        s.wait_for_colour(PURPLE, fraction=0.9, box=(0, 40, 1024, 760), timeout=30)

    def test_the_first_page_failing_offers_no_back(self):
        s = self.session
        app = self.start(one_txt=f"http://127.0.0.1:{closed_port()}/start")
        page = self.main_page(app, lambda t: "网站拒绝了连接" in t, "the start page's error")
        buttons = {b["name"]: b["enabled"] for b in page["buttons"]}
        self.assertEqual(buttons, {"返回": False, "刷新": True})
        s.screenshot(save="start-page-refused")

    def test_a_sites_redirect_to_a_local_file_or_internal_address_is_not_followed(self):
        s = self.session
        secret = os.path.join(s.tmp, "planted-secret.txt")
        harness.write_text(secret, "PLANTED-SECRET-4711")
        s.server.route("/", harness.solid_page("#%02x%02x%02x" % GREEN))
        s.server.route("/to-file", harness.Response(302, "text/html", b"", (("Location", "file://" + secret),)))
        s.server.route("/to-own", harness.Response(302, "text/html", b"",
                                                   (("Location", "zelmora-flash:///player.html"),)))
        app = self.start(one_txt=s.server.url("/"), debug=True)
        s.wait_for_colour(GREEN, fraction=0.9)
        # The engine ends the web process that a redirect to a file reaches, which the program
        # cannot tell from a crash: it loads the page again once, then says what happened.
        for route, asked in (("/to-file", 2), ("/to-own", 1)):
            with self.subTest(route):
                t = time.monotonic()
                self.go(s.server.url(route))
                page = self.main_page(app, lambda t: "网站试图打开本机上的文件" in t,
                                      f"the page for the redirect of {route}")
                s.screenshot(save=f"redirect-{route[1:]}")
                time.sleep(3)  # room for a reload that must not come
                text = a11y.page_at(s, app.pid, *MAIN_POINT)["text"]
                self.assertIn("网站试图打开本机上的文件", text)
                self.assertIn(s.server.url(route), text)
                self.assertNotIn("PLANTED-SECRET", text)
                self.assertNotIn("意外退出", text)
                self.assertEqual(len(s.server.recorded(lambda r: r.route == route and r.time >= t)), asked,
                                 "how often the site was asked")
                self.assertIn("[push button: 返回]", page["text"])
        self.assertTrue(app.running())

    def test_an_empty_1txt_says_what_to_write_in_it(self):
        s = self.session
        for name, one_txt in (("empty", b""), ("a line break", b"\r\n"), ("a byte-order mark", b"\xef\xbb\xbf")):
            with self.subTest(name):
                app = self.start(one_txt=one_txt, name=f"zelmora-{len(one_txt)}")
                page = self.main_page(app, lambda t: "1.txt 里没有写起始页" in t, f"the page for {name}")
                s.screenshot(save=f"empty-1txt-{len(one_txt)}")
                self.assertIn("\\动画.swf", page["text"])
                self.assertIn("http://www.example.com/1.swf", page["text"])
                app.stop()

    def test_a_tool_with_no_program_to_start_names_it(self):
        s = self.session
        # PATH without any of the calculators the program looks for.
        bin_dir = os.path.join(s.tmp, "bin")
        os.makedirs(bin_dir)
        calculators = {"gnome-calculator", "galculator", "kcalc", "mate-calc", "xcalc"}
        for folder in ("/usr/bin", "/bin"):
            for name in os.listdir(folder):
                target = os.path.join(bin_dir, name)
                if name not in calculators and not os.path.lexists(target):
                    os.symlink(os.path.join(folder, name), target)
        s.server.route("/", harness.solid_page("#%02x%02x%02x" % GREEN))
        s.move(*MAIN_POINT)
        app = s.start_zelmora(one_txt=s.server.url("/"), env={**a11y.A11Y_ENV, "PATH": bin_dir})
        wid = viewer.main_window(s, app)
        s.wait_for_colour(GREEN, fraction=0.9)
        # 工具 (the menu's sixth item) > 计算器 (its second).
        s.activate(wid)
        s.key("alt+F4")
        menus = s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu")
        _, (x, y, w, h) = menus[0]
        s.move(x + w + 80, y + h + 80)
        time.sleep(0.3)
        s.key(*["Down"] * 6)
        s.key("Right")
        s.wait_until(lambda: len(viewer.popups(s)) == 2, timeout=10, what="the submenu of 工具")
        time.sleep(0.3)
        known = s.find_windows(pid=app.pid, only_visible=False)
        s.key("Down", "Return")
        box = app.wait_for_new_window(known, timeout=15)
        self.assertEqual(s.window_name(box), "计算器")
        labels = s.wait_until(lambda: [t for t in a11y.showing(s, app.pid, "label") if "计算器" in t] or None,
                              timeout=15, what="the box's text")
        s.screenshot(save="no-calculator")
        self.assertEqual(labels, ["找不到可以用作“计算器”的程序。安装以下任何一个后就可以使用："
                                  "gnome-calculator、galculator、kcalc、mate-calc 或 xcalc。"])
        x, y, w, h = s.geometry(box)
        s.activate(box)
        s.click(x + w // 2, y + h - 16)  # 确定
        s.wait_until(lambda: box not in app.windows(), timeout=10, what="the box closing")


if __name__ == "__main__":
    harness.main()
