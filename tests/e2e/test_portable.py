#!/usr/bin/python3
# ctest-timeout: 900
# The portable folder (build/portable) in a bare Debian 12 root: no GTK, WebKit, GStreamer or
# fonts there, only what the folder takes from the machine (the C library, the X connection,
# Mesa). Only the private Xvfb's socket and a private session bus are bound in. The welcome page,
# Chinese text in the folder's CJK font, a local SWF over the whole screen, a WAV playlist moving
# on to the next row, the toolbar at the top edge, 退出 with 0; every file the process tree maps
# under the root's /usr must be one the folder leaves to the machine. Once from a plain path,
# once from a read-only folder whose path has blanks and Chinese characters.
import hashlib
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import time

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flashdriver  # noqa: E402
import harness  # noqa: E402
import swfgen  # noqa: E402
import viewer  # noqa: E402

W, H = harness.DEFAULT_SCREEN[:2]
SOURCE = os.environ.get("ZELMORA_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
BINARY = os.environ.get("ZELMORA_BINARY_DIR") or os.path.join(SOURCE, "build")
CACHE = os.environ.get("ZELMORA_E2E_CACHE", "/var/cache/zelmora-e2e")
ROOT = os.path.join(CACHE, "bookworm-minbase")
DESKTOP_ROOT = os.path.join(CACHE, "trixie-desktop")
HOME_IN = "/home/学生"

_builder = importlib.util.spec_from_file_location(
    "make_portable", os.path.join(SOURCE, "tools/portable/make-portable.py"))
make_portable = importlib.util.module_from_spec(_builder)
_builder.loader.exec_module(make_portable)

# What may come from the root's /usr: the libraries the folder leaves to the machine, the GPU
# driver Mesa loads with what it alone needs, and the C library's locale and gconv data.
MESA_OWN = re.compile(r"^(libLLVM(-\d+)?\.so\.\d+|libgallium-.*\.so|libedit\.so\.2|libtinfo\.so\.6|libbsd\.so\.0|libmd\.so\.0|"
                      r"libsensors\.so\.5|libpciaccess\.so\.0|libz3\.so\.4|libXxf86vm\.so\.1|libelf\.so\.1)")
# The machine's data the folder reads beside its own, in formats that do not change: its fonts
# (fonts.conf reads the machine's configuration first), and through XDG_DATA_DIRS its icon
# themes, MIME database and compiled settings schemas.
ALLOWED_DIRS = ("/usr/lib/x86_64-linux-gnu/dri/", "/usr/lib/locale/", "/usr/lib/x86_64-linux-gnu/gconv/",
                "/usr/share/fonts/", "/usr/share/icons/", "/usr/share/mime/", "/usr/share/glib-2.0/schemas/")

SAMPLE = "永和九年"
PAGE = ('<!DOCTYPE html><html><head><meta charset="utf-8"></head><body style="margin:0;background:#fff">'
        '<div style="position:absolute;left:120px;top:260px;font:120px \'Noto Sans CJK SC\';'
        'line-height:1;color:#000">%s</div><div style="position:absolute;left:900px;top:650px;width:60px;'
        'height:60px;background:#000"></div></body></html>' % SAMPLE)
MARK = (905, 655, 955, 705)


def page_painted(img):
    """The test page is up: its black mark on white (an empty X screen is black all over)."""
    return (harness.fraction_near(img, (0, 0, 0), MARK) > 0.95
            and harness.fraction_near(img, (255, 255, 255), (300, 40, 900, 200)) > 0.95)
INK_BOX = (40, 180, W - 40, 560)


def portable_dir():
    d = os.path.join(BINARY, "portable")
    if not os.access(os.path.join(d, "zelmora-bin"), os.X_OK):
        raise harness.HarnessError(f"no portable folder at {d}: run `make dist` first")
    return d


_sonames = {}


def library_name(path, root=None):
    """The soname of a library mapped at path (inside root, if given): libfoo.so.1 of
    .../libfoo.so.1.2.3, libelf.so.1 of .../libelf-0.188.so."""
    if root is not None:
        full = root + path
        if full not in _sonames:
            out = subprocess.run(["readelf", "-d", "-W", full], capture_output=True, text=True).stdout
            m = re.search(r"\(SONAME\)\s+Library soname: \[(.*?)\]", out)
            _sonames[full] = m.group(1) if m else None
        if _sonames[full]:
            return _sonames[full]
    m = re.match(r"^(.*?\.so(\.\d+)?)", os.path.basename(path))
    return m.group(1) if m else os.path.basename(path)


LIB_DIRS = ["/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib64", "/lib64", "/usr/lib", "/lib"]


def launcher_rules():
    """[(group, soname, rule)] of the libraries the folder keeps apart, as its launcher was told:
    the version names the machine's copy must define, or >=release for its real file's name."""
    with open(os.path.join(portable_dir(), "zelmora")) as f:
        words = re.search(r"^needs='(.*)'$", f.read(), re.M).group(1).split()
    return list(zip(words[0::3], words[1::3], words[2::3]))


def inside_root(root, path):
    """path (as seen inside root) resolved through its links without leaving root."""
    for _ in range(40):
        full = root + path
        if not os.path.islink(full):
            return full
        target = os.readlink(full)
        path = target if target.startswith("/") else os.path.normpath(os.path.join(os.path.dirname(path), target))
    return None


def machine_serves(root, soname, rule):
    """Whether root's own copy of soname meets rule, read from its ELF file (its version
    definitions) or its real file's name: the launcher's rule, worked out apart from it."""
    for d in LIB_DIRS:
        full = inside_root(root, d + "/" + soname)
        if full and os.path.isfile(full):
            break
    else:
        return False
    if rule.startswith(">="):
        m = re.match(re.escape(soname) + r"\.([0-9.]+)$", os.path.basename(full))
        number = lambda t: [int(x) for x in t.split(".") if x]  # noqa: E731
        return bool(m) and number(m.group(1)) >= number(rule[2:])
    out = subprocess.run(["readelf", "-V", "-W", full], capture_output=True, text=True).stdout
    defined = out.split("Version definition section", 1)[-1].split("Version needs section", 1)[0]
    names = set(re.findall(r"Name: (\S+)", defined)) if "Version definition section" in out else set()
    return set(rule.split(",")) <= names


def served_by_the_machine(root, group):
    """Whether the rule takes root's own copies of the group's libraries."""
    return all(machine_serves(root, name, rule) for g, name, rule in launcher_rules() if g == group)


def needed_names(path):
    out = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.*?)\]", out)


def machines_own(path, kept_apart, root):
    if path.startswith(ALLOWED_DIRS):
        return True
    name = library_name(path, root)
    return bool(make_portable.EXCLUDED_RE.match(name) or MESA_OWN.match(name) or name in kept_apart)


def ink_mask(img, box, size=(160, 40)):
    """The dark pixels of img in box, cut to their bounding box and scaled to size (bits)."""
    grey = img.convert("L").crop(box)
    bw = grey.point(lambda v: 255 if v < 128 else 0)
    bbox = bw.getbbox()
    if not bbox:
        return None
    return [p > 127 for p in bw.crop(bbox).resize(size).getdata()]


def overlap(a, b):
    if a is None or b is None:
        return 0.0
    both = sum(1 for x, y in zip(a, b) if x and y)
    either = sum(1 for x, y in zip(a, b) if x or y)
    return both / either if either else 0.0


def rendered(font_path, index=0):
    img = Image.new("RGB", (900, 220), "white")
    font = ImageFont.truetype(font_path, 120, index=index)
    ImageDraw.Draw(img).text((20, 20), SAMPLE, font=font, fill="black")
    return ink_mask(img, (0, 0, 900, 220))


class Sandbox:
    """The folder running inside the bare root through bubblewrap."""

    def __init__(self, test, folder, inside, read_only, binds=(), root=ROOT, uid=None, machines_proc=False,
                 own_bus=False):
        self.test, self.s = test, test.session
        self.root, self.uid = root, uid  # uid: run as that ordinary user, in a user namespace
        # machines_proc: this machine's /proc, whole, rather than one of bubblewrap's, whose
        # covered parts (/proc/sys …) keep a sandbox nested inside from mounting a /proc of its
        # own; and its /sys, which the engine's sandbox binds parts of, as on a desktop
        self.proc_binds = (["--bind", "/proc", "/proc", "--ro-bind", "/sys", "/sys"] if machines_proc
                     else ["--proc", "/proc"])
        # own_bus: a session bus of the root's own dbus-daemon, whose services (the accessibility
        # bus …) live inside the root, rather than this machine's test bus
        self.own_bus = own_bus
        self.folder, self.inside, self.read_only = folder, inside, read_only
        # Files put over the root's own: the root stays read-only, a throw-away overlay of each
        # folder lets a bind create the file it lands on.
        if own_bus and uid:
            # The bus daemon looks its user up, as on a desktop, where the learner has an account.
            binds = list(binds)
            for name, line in [("passwd", f"学生:x:{uid}:{uid}::{HOME_IN}:/bin/sh\n"), ("group", f"学生:x:{uid}:\n")]:
                with open(os.path.join(root, "etc", name)) as f:
                    text = f.read()
                path = os.path.join(test.session.tmp, name)
                harness.write_text(path, text + line)
                binds.append((path, "/etc/" + name))
        self.binds = []
        for folder in sorted({os.path.dirname(dest) for src, dest in binds}):
            self.binds += ["--overlay-src", root + folder, "--tmp-overlay", folder]
        self.binds += [w for src, dest in binds for w in ("--ro-bind", src, dest)]
        self.home = os.path.join(self.s.tmp, "home")
        os.makedirs(os.path.join(self.home, "媒体"), exist_ok=True)
        self.maps = {}

    def argv(self):
        """bubblewrap's options and the command it runs."""
        display = self.s.display.name.lstrip(":")
        sock = f"/tmp/.X11-unix/X{display}"
        bus = self.s.env["DBUS_SESSION_BUS_ADDRESS"].split("path=", 1)[1].split(",")[0]
        bus_binds = [] if self.own_bus else ["--bind", bus, "/run/user/bus",
                                             "--setenv", "DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/bus"]
        user = ["--unshare-user", "--uid", str(self.uid), "--gid", str(self.uid)] if self.uid else []
        return ["bwrap", *user, "--ro-bind", self.root, "/", "--dev", "/dev", *self.proc_binds,
                "--tmpfs", "/tmp", "--dir", "/tmp/.X11-unix", "--ro-bind", sock, sock,
                "--tmpfs", "/run", "--dir", "/run/user", *bus_binds,
                "--tmpfs", "/home", "--tmpfs", "/opt",
                "--bind", self.home, HOME_IN,
                "--ro-bind" if self.read_only else "--bind", self.folder, self.inside, *self.binds,
                "--unshare-net", "--die-with-parent", "--clearenv",
                "--setenv", "PATH", "/usr/bin:/bin", "--setenv", "HOME", HOME_IN,
                "--setenv", "XDG_CACHE_HOME", HOME_IN + "/.cache", "--setenv", "XDG_RUNTIME_DIR", "/run/user",
                "--setenv", "DISPLAY", ":" + display, "--setenv", "GDK_SCALE", "1",
                "--setenv", "LANG", "C.UTF-8", "--setenv", "LC_ALL", "C.UTF-8",
                "--setenv", "NO_AT_BRIDGE", "1", "--setenv", "G_MESSAGES_DEBUG", "zelmora",
                "--chdir", self.inside], \
            (["/usr/bin/dbus-run-session", "--"] if self.own_bus else []) + [os.path.join(self.inside, "zelmora")]

    def start(self, one_txt=None, files=None, env=None):
        for rel, data in (files or {}).items():
            self.put(rel, data)
        if one_txt is not None:
            self.put("1.txt", one_txt)
        self.before = self.listing()
        options, command = self.argv()
        extra = [w for k, v in (env or {}).items() for w in ("--setenv", k, v)]
        self.proc = self.s.start("portable", options + extra + command)
        self.pid = self.s.wait_until(lambda: self.program_pid(), timeout=30, what="the program in the root")
        self.wid = self.s.wait_until(lambda: (self.s.find_windows(pid=self.pid) or [None])[0], timeout=60,
                                     what="the program's window")
        return self

    def put(self, rel, data):
        # The folder is hard-linked to the build's: replace files, never write through a link.
        path = os.path.join(self.folder, rel)
        if os.path.lexists(path):
            os.unlink(path)
        harness.write_text(path, data)

    def listing(self):
        out = {}
        for root, dirs, files in os.walk(self.folder):
            for name in dirs + files:
                p = os.path.join(root, name)
                st = os.lstat(p)
                out[os.path.relpath(p, self.folder)] = (st.st_size, st.st_mtime_ns)
        return out

    def tree(self):
        return [p for p in [self.proc.pid] + harness.descendants(self.proc.pid) if harness.pid_alive(p)]

    def program_pid(self):
        for p in self.tree():
            try:
                with open(f"/proc/{p}/comm") as f:
                    if f.read().strip() == "zelmora-bin":
                        return p
            except OSError:
                pass
        return None

    def sample_maps(self):
        """Adds what each process of the tree maps now (WebKit's helpers included)."""
        for p in self.tree():
            try:
                with open(f"/proc/{p}/comm") as f:
                    comm = f.read().strip()
                if comm == "bwrap":
                    continue
                with open(f"/proc/{p}/maps") as f:
                    for line in f:
                        parts = line.split(None, 5)
                        if len(parts) == 6 and parts[5].startswith("/"):
                            self.maps.setdefault(parts[5].rstrip("\n"), set()).add(comm)
            except OSError:
                pass

    def quit(self):
        """退出 from the menu the close request opens; the exit code of the launcher's tree."""
        s = self.s
        self.sample_maps()
        s.activate(self.wid)
        s.request_close(self.wid)
        s.wait_until(lambda: viewer.popups(s), timeout=20, what="the popup menu")
        s.key("Up")
        time.sleep(0.3)
        s.key("Return")
        code = self.proc.wait(timeout=30)
        # GTK's symbolic icons are SVG: the folder's loader list must reach the folder's loader.
        self.test.assertNotIn("Could not load a pixbuf from icon theme", self.proc.stderr())
        after = self.listing()
        changed = sorted(k for k in set(self.before) | set(after) if self.before.get(k) != after.get(k))
        self.test.assertEqual(changed, [], "the program wrote into its folder")
        return code


class PortableChecks:
    """What every root the folder is tried in must show."""

    def copy_folder(self, parent):
        """The build's folder hard-linked under parent (same file system), removed at the end."""
        src = portable_dir()
        base = os.path.join(BINARY, "tests", "e2e", "tmp-portable", os.path.basename(self.session.tmp))
        folder = os.path.join(base, parent, "zelmora")
        os.makedirs(os.path.dirname(folder))
        subprocess.run(["cp", "-al", src, folder], check=True)
        self.addCleanup(shutil.rmtree, base, True)
        return folder

    def run_everything(self, box):
        s = self.session

        # 1. The folder's own 1.txt: the welcome page; the toolbar at the top edge; a playlist of
        # two WAV files, the lower one started, the one above following when it ends. As on a
        # desktop with ibus and the canberra sound events: the folder's own input method module
        # serves the file dialog's entry, and no GTK module of the machine's is loaded.
        box.start(env={"GTK_IM_MODULE": "ibus", "GTK_MODULES": "gail:atk-bridge:canberra-gtk-module"})
        s.wait_until(lambda: not harness.is_uniform(s.screenshot(), (255, 255, 255), (100, 40, 900, 300), 40),
                     timeout=60, what="the welcome page painted")
        s.save(s.screenshot(), "welcome")
        box.sample_maps()
        r0, r1 = os.path.join(box.home, "媒体", "上.wav"), os.path.join(box.home, "媒体", "下 歌.wav")
        viewer.make_wav(r0, 0.8, 440)
        viewer.make_wav(r1, 1.0, 550)
        inside = lambda p: HOME_IN + p[len(box.home):]  # noqa: E731
        listfile = os.path.join(box.home, "媒体", "歌单.txt")
        with open(listfile, "wb") as f:
            f.write(b"".join(inside(r).encode("gbk") + b"\r\n" for r in (r0, r1)))
        viewer.show_music_panel(s, what="the toolbar at the top edge, then the music panel")
        panel = viewer.MUSIC_PANEL
        viewer.choose_music_list(s, inside(listfile))
        list_top = panel[1] + 194
        s.wait_until(lambda: not harness.is_uniform(s.screenshot(), (255, 255, 255),
                                                    (panel[0] + 10, list_top + 22, panel[0] + 300, list_top + 60), tol=40),
                     timeout=20, what="rows shown")
        s.double_click(panel[0] + 6 + 120, list_top + 20 + 10 + 20 * 1)
        started = lambda: re.findall(r"player: status 正在播放, play state \d+ \((.*)\)\s*$",  # noqa: E731
                                     box.proc.stdout(), re.M)
        s.wait_until(lambda: len(started()) >= 2, timeout=40, what="the lower row, then the one above")
        self.assertEqual(started()[:2], [inside(r1), inside(r0)])
        s.save(s.screenshot(), "playlist")
        box.sample_maps()
        self.assertEqual(box.quit(), 0)
        self.assert_modules_of_the_folder(box, "im-ibus.so")
        # Fonts on the first start: fontconfig scanned nothing it has a valid cache of. The
        # folder's fontconfig takes the cache of the folder's fonts made with the folder; the
        # machine's, where the rule takes it, the machine's caches of its own fonts (it wrote none
        # of them), and it makes one of the folder's two fonts, named by the fixed path fonts.conf
        # maps them to.
        cache = os.path.join(box.home, ".cache", "fontconfig")
        with open(os.path.join(box.folder, "etc/fonts/fonts.conf")) as f:
            as_path = re.search(r'as-path="([^"]+)"', f.read()).group(1)
        made = sorted(n for n in (os.listdir(cache) if os.path.isdir(cache) else []) if ".cache-" in n)
        of_the_folder = [n for n in made if n.startswith(hashlib.md5(as_path.encode()).hexdigest())]
        if served_by_the_machine(box.root, "libfontconfig"):
            self.assertEqual((len(of_the_folder), len(made)), (1, 1), f"fontconfig wrote {made}")
        else:
            self.assertEqual(of_the_folder, [], "fontconfig made its own cache of the folder's fonts")
        if box.root == ROOT:  # no fonts of its own to cache
            self.assertEqual(made, [])

        # The address box with the fcitx module, as on a desktop running fcitx 5.
        box.start(env={"GTK_IM_MODULE": "fcitx"})
        s.wait_until(lambda: not harness.is_uniform(s.screenshot(), (255, 255, 255), (100, 40, 900, 300), 40),
                     timeout=60, what="the welcome page painted")
        s.activate(box.wid)
        s.key("ctrl+l")
        time.sleep(1.5)
        box.sample_maps()
        self.assertEqual(box.quit(), 0)
        self.assert_modules_of_the_folder(box, "im-fcitx5.so")

        # 2. Chinese text in the folder's CJK font, against a render of the same text in that
        # font and one in a font without it (what missing glyphs look like).
        box.start(one_txt="\\页.html", files={"页.html": PAGE})
        s.wait_until(lambda: page_painted(s.screenshot()), timeout=60, what="the test page painted")
        time.sleep(1.0)
        img = s.screenshot()
        s.save(img, "cjk-text")
        seen = ink_mask(img, INK_BOX)
        cjk = overlap(seen, rendered("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2))
        boxes = overlap(seen, rendered("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        harness.log(f"ink overlap with the CJK render {cjk:.2f}, with missing glyphs {boxes:.2f}")
        self.assertGreater(cjk, 0.6, "the Chinese text does not look like the CJK font's")
        self.assertGreater(cjk, boxes + 0.2)
        self.assertEqual(box.quit(), 0)

        # 3. A local SWF named by 1.txt over the whole screen.
        movie = swfgen.Movie(fps=1.0)
        box.start(one_txt="\\动画.swf", files={"动画.swf": movie.build()})
        shots = flashdriver.wait_for_frames(s, movie, (0, 0, W, H), frames=(1, 2), timeout=120)
        s.save(shots[2], "swf")
        left, top, right, bottom = flashdriver.stage_box(movie, W, H)
        stage = (int(left) + 2, max(int(top) + 2, 40), int(right) - 2, int(bottom) - 2)
        self.assertGreater(harness.fraction_near(shots[2], flashdriver.colour_of(movie.background), stage, 24), 0.5)
        box.sample_maps()
        self.assertEqual(box.quit(), 0)

        self.check_maps(box)

    def assert_modules_of_the_folder(self, box, im_module):
        inside = box.inside.rstrip("/") + "/"
        modules = {p for p in box.maps if "/gtk-3.0/" in p}
        self.assertIn(inside + "lib/gtk-3.0/3.0.0/immodules/" + im_module, modules)
        self.assertEqual({p for p in modules if not p.startswith(inside)}, set())
        err = box.proc.stderr()
        self.assertNotRegex(err, r"Failed to load module|Loading IM context type|undefined symbol")

    def check_maps(self, box):
        inside = box.inside.rstrip("/") + "/"
        rules = launcher_rules()
        kept_apart = {name for group, name, rule in rules}
        foreign = sorted(p for p in box.maps if p.startswith(("/usr/", "/lib")) and not machines_own(p, kept_apart, box.root))
        self.assertEqual(foreign, [], "mapped from the machine's /usr, not from the folder")
        from_folder = {p[len(inside):] for p in box.maps if p.startswith(inside)}
        # Each library the folder keeps apart: one copy in the whole tree, the machine's where
        # it meets the rule (for each library of its group), else the folder's.
        machine_group = {group: served_by_the_machine(box.root, group) for group, name, rule in rules}
        chosen = {}
        for group, name, rule in rules:
            with self.subTest(library=name, rule=rule):
                copies = sorted({"folder" if p.startswith(inside) else "machine"
                                 for p in box.maps if library_name(p, None if p.startswith(inside) else box.root) == name})
                expected = "machine" if machine_group[group] else "folder"
                chosen[name] = expected
                self.assertIn(copies, ([], [expected]))
                if copies and expected == "folder":
                    self.assertIn(inside + "lib/fallback/%s/%s" % (group, name), box.maps)
        harness.log("kept apart, by the rule: " + ", ".join(f"{n} {c}" for n, c in sorted(chosen.items())))
        self.assertIn("libstdc++.so.6", chosen)
        self.assertTrue(any(library_name(p) == "libstdc++.so.6" for p in box.maps))
        # What the machine's own libraries (its Mesa, LLVM, the copies chosen above) load of the
        # folder's: only libraries the rule decided; nothing else of the folder serves them.
        machine_files = sorted(p for p in box.maps if p.startswith(("/usr/", "/lib")) and ".so" in p)
        folder_names = {os.path.basename(p): p for p in box.maps if p.startswith(inside)}
        crossing = sorted(f"{p} loads the folder's {n}" for p in machine_files
                          for n in needed_names(box.root + p)
                          if n in folder_names and "/lib/fallback/" not in folder_names[n])
        self.assertEqual(crossing, [])
        for needed in ["zelmora-bin", "lib/libwebkit2gtk-4.1.so.0", "libexec/webkit2gtk-4.1/WebKitWebProcess",
                       "libexec/webkit2gtk-4.1/WebKitNetworkProcess", "lib/gstreamer-1.0/libgstwavparse.so",
                       "lib/libgtk-3.so.0", "lib/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-svg.so"]:
            with self.subTest(needed=needed):
                self.assertIn(needed, from_folder)
        # WebKit's helpers ran from the folder and map its library too (comm is cut to 15 bytes).
        web = set().union(*(c for p, c in box.maps.items() if p.endswith("/libwebkit2gtk-4.1.so.0")))
        self.assertLessEqual({"zelmora-bin", "WebKitWebProces", "WebKitNetworkPr"}, web)
        harness.log(f"{len(box.maps)} files mapped, {len(from_folder)} from the folder")


class PortableInBareRoot(PortableChecks, harness.E2ETestCase):
    wm = True
    dbus = True

    @classmethod
    def setUpClass(cls):
        subprocess.run(["bash", os.path.join(SOURCE, "tools/portable/minimal-root.sh"), ROOT], check=True)
        for banned in ["usr/lib/x86_64-linux-gnu/libgtk-3.so.0", "usr/lib/x86_64-linux-gnu/libgstreamer-1.0.so.0",
                       "usr/share/fonts", "usr/lib/x86_64-linux-gnu/libfontconfig.so.1"]:
            if os.path.exists(os.path.join(ROOT, banned)):
                raise harness.HarnessError(f"the bare root at {ROOT} holds {banned}")

    def test_an_engine_sandbox_that_fails_after_a_passing_trial_turns_it_off(self):
        # A bubblewrap that runs the program's trial but refuses the engine's own command line
        # (as a nested container refuses a new /proc): the engine's fatal error must not end
        # the program; it starts again unsandboxed and shows its page.
        s = self.session
        fake = os.path.join(s.tmp, "bwrap")
        harness.write_text(fake, "#!/bin/sh\n"
                           "case $1 in --args) echo 'bwrap: Can'\\''t mount proc on /newroot/proc: "
                           "Operation not permitted' >&2; exit 1 ;; esac\n"
                           "while [ $# -gt 0 ] && [ \"$1\" != -- ]; do shift; done\nshift\nexec \"$@\"\n")
        os.chmod(fake, 0o755)
        folder = self.copy_folder("refused")
        box = Sandbox(self, folder, "/opt/zelmora", read_only=True,
                      binds=[(fake, "/usr/bin/bwrap"), (fake, "/usr/bin/xdg-dbus-proxy")])
        box.start()
        s.wait_until(lambda: not harness.is_uniform(s.screenshot(), (255, 255, 255), (100, 40, 900, 300), 40),
                     timeout=60, what="the welcome page painted")
        out = box.proc.stdout()
        self.assertIn("sandbox on", out, "the trial did not pass: the case is not tried")
        self.assertIn("without the engine's sandbox: it failed to start a web process", out)
        self.assertIn("sandbox off", out)
        self.assertEqual(box.quit(), 0)

    def test_a_machine_cxx_runtime_older_than_the_folders_files_need_gives_way(self):
        # The root's libstdc++ with its newest version the folder needs renamed, as an older
        # GCC's copy lacks it: the folder's own copy must serve the whole tree instead.
        s = self.session
        newest = [v for group, lib, rule in launcher_rules() for v in rule.split(",")
                  if lib == "libstdc++.so.6" and v.startswith("GLIBCXX_")][0]
        lib_dir = "/usr/lib/x86_64-linux-gnu"
        real = os.path.realpath(ROOT + lib_dir + "/libstdc++.so.6")
        with open(real, "rb") as f:
            data = f.read()
        old_name = newest.encode() + b"\0"
        self.assertIn(old_name, data)
        older = os.path.join(s.tmp, "libstdc++.so.6")
        with open(older, "wb") as f:
            f.write(data.replace(old_name, newest[:-1].encode() + b"X\0"))
        folder = self.copy_folder("older-runtime")
        box = Sandbox(self, folder, "/opt/zelmora", read_only=True,
                      binds=[(older, lib_dir + "/" + os.path.basename(real))])
        box.start()
        s.wait_until(lambda: not harness.is_uniform(s.screenshot(), (255, 255, 255), (100, 40, 900, 300), 40),
                     timeout=60, what="the welcome page painted")
        box.sample_maps()
        self.assertEqual(box.quit(), 0)
        self.assertNotIn("not found", box.proc.stderr())
        for name in ["libstdc++.so.6", "libgcc_s.so.1"]:
            with self.subTest(library=name):
                copies = sorted({"folder" if p.startswith("/opt/zelmora/lib/fallback/cxx-runtime/") else
                                 "machine" for p in box.maps if library_name(p) == name})
                self.assertEqual(copies, ["folder"])

    def test_from_a_plain_folder(self):
        folder = self.copy_folder("plain")
        self.run_everything(Sandbox(self, folder, "/opt/zelmora", read_only=False))

    def test_from_a_read_only_folder_with_blanks_and_chinese_in_its_path(self):
        folder = self.copy_folder("我的 教程 (副本)")
        self.run_everything(Sandbox(self, folder, "/home/学生/桌面/我的 教程/zelmora", read_only=True))


class PortableOnADebian13Desktop(PortableChecks, harness.E2ETestCase):
    """A newer system than the folder's, with its own GTK, WebKitGTK, GStreamer, fonts, the ibus
    and fcitx GTK modules, the canberra module, bubblewrap and xdg-dbus-proxy, run as an ordinary
    user (tools/portable/desktop-root.sh). Its Mesa needs a newer C++ runtime than the folder's
    and its GTK modules a newer GLib: the folder must take the root's runtime and its own
    modules. Nested in this test's own bubblewrap with a /proc of bubblewrap's, the root's
    bubblewrap cannot mount a /proc: the trial must see that and leave the sandbox off, the
    program running. With this machine's whole /proc and the root's own session bus, as a
    desktop has them, the engine's sandbox runs there."""
    wm = True
    dbus = True

    @classmethod
    def setUpClass(cls):
        subprocess.run(["bash", os.path.join(SOURCE, "tools/portable/desktop-root.sh"), DESKTOP_ROOT], check=True)

    def test_from_a_read_only_folder_with_blanks_and_chinese_in_its_path(self):
        folder = self.copy_folder("我的 教程 (13)")
        box = Sandbox(self, folder, "/home/学生/桌面/我的 教程/zelmora", read_only=True, root=DESKTOP_ROOT, uid=1000)
        self.run_everything(box)
        out = box.proc.stdout()
        self.assertIn("sandbox off", out)
        # Run by root, this test's bubblewrap leaves the root's none to mount a /proc with, and
        # the trial sees it. Run by an ordinary user, the nested /proc mounts and the trial
        # passes; the first web process's start fails (at the D-Bus proxy) and turns it off.
        proc = r"bubblewrap cannot make its namespaces here: .*proc"
        why = proc if os.geteuid() == 0 else rf"({proc}|it failed to start a web process)"
        self.assertRegex(out, r"without the engine's sandbox: " + why)

    def test_the_engines_sandbox_inside_the_root(self):
        # The root as a desktop runs it, with a whole /proc: the root's bubblewrap runs the web
        # process in namespaces of its own, the page is shown, and the root's xdg-dbus-proxy
        # (GLib 2.84) runs on the root's libraries, none of the folder's.
        s = self.session
        folder = self.copy_folder("我的 教程 (沙盒)")
        inside = "/home/学生/桌面/我的 教程/zelmora"
        box = Sandbox(self, folder, inside, read_only=True, root=DESKTOP_ROOT, uid=1000, machines_proc=True,
                      own_bus=True)
        secret = os.path.join(box.home, "桌面", "我的 教程", "秘密.txt")  # beside the folder
        harness.write_text(secret, "the learner's own file")
        box.start(one_txt="\\页.html", files={"页.html": PAGE})
        s.wait_until(lambda: page_painted(s.screenshot()), timeout=60, what="the test page painted")
        s.save(s.screenshot(), "sandboxed")
        box.sample_maps()
        def read(path):
            with open(path) as f:
                return f.read()
        comm = lambda p: read(f"/proc/{p}/comm").strip()  # noqa: E731
        status = lambda p: read(f"/proc/{p}/status")  # noqa: E731
        program_ns = re.search(r"^NSpid:\s*(.*)$", status(box.pid), re.M).group(1).split()
        web = [p for p in box.tree() if comm(p) == "WebKitWebProces"]
        self.assertTrue(web, "no web process")
        for pid in web:
            with self.subTest(pid=pid):
                parent = int(re.search(r"^PPid:\s*(\d+)", status(pid), re.M).group(1))
                self.assertEqual(comm(parent), "bwrap")
                nspid = re.search(r"^NSpid:\s*(.*)$", status(pid), re.M).group(1).split()
                self.assertEqual(len(nspid), len(program_ns) + 1, "the web process has no PID namespace of its own")
                seen = f"/proc/{pid}/root"
                self.assertTrue(os.path.exists(seen + inside + "/lib/libwebkit2gtk-4.1.so.0"))
                self.assertFalse(os.path.exists(seen + HOME_IN + "/桌面/我的 教程/秘密.txt"),
                                 "the sandbox shows what lies beside the folder")
        proxies = [p for p in box.tree() if comm(p) == "xdg-dbus-proxy"]
        glib = inside_root(DESKTOP_ROOT, "/usr/lib/x86_64-linux-gnu/libglib-2.0.so.0")
        self.assertTrue(proxies, "no xdg-dbus-proxy")
        for pid in proxies:
            with open(f"/proc/{pid}/maps") as f:
                mapped = {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}
            with self.subTest(proxy=pid):
                self.assertIn(os.path.basename(glib), {os.path.basename(m) for m in mapped
                                                       if m.startswith(("/usr/lib/", "/lib/"))})
                self.assertEqual(sorted(m for m in mapped if "zelmora" in m or m.startswith("/home")), [])
        self.assertEqual(box.quit(), 0)
        out = box.proc.stdout() + box.proc.stderr()
        self.assertIn("sandbox on", out)
        self.assertNotRegex(out, r"ld\.so|ERROR|bwrap:|symbol lookup error|without the engine's sandbox")


class PortableWithWebKitsSandbox(harness.E2ETestCase):
    """On this machine as on a desktop (bubblewrap and xdg-dbus-proxy installed, a session bus):
    the folder, from a path with a blank and Chinese characters, runs its web process inside
    the engine's own bubblewrap sandbox, which shows it the folder (read-only) but nothing beside
    it, and paints the page; no loader error line."""
    wm = True
    dbus = True

    def test_the_sandboxed_web_process_runs_from_the_folder(self):
        self.run_sandboxed(portable_dir(), carries_the_engine=True)

    def test_the_program_folder_from_such_a_path_too(self):
        # build/dist, on the machine's engine: the start-up preload and the sandbox's binds
        # from a path with blanks and quotes.
        self.run_sandboxed(harness.dist_dir(), carries_the_engine=False)

    def run_sandboxed(self, source, carries_the_engine):
        s = self.session
        for tool in ["/usr/bin/bwrap", "/usr/bin/xdg-dbus-proxy"]:
            if not os.access(tool, os.X_OK):
                raise harness.HarnessError(f"{tool} is not installed here (tools/debian-packages.txt)")
        base = os.path.join(BINARY, "tests", "e2e", "tmp-portable", os.path.basename(s.tmp))
        folder = os.path.join(base, "我的 \"教程\" '沙盒' (副本)", "zelmora")
        os.makedirs(os.path.dirname(folder))
        self.addCleanup(shutil.rmtree, base, True)
        subprocess.run(["cp", "-al", source, folder], check=True)
        os.unlink(os.path.join(folder, "1.txt"))
        harness.write_text(os.path.join(folder, "1.txt"), "\\页.html")
        harness.write_text(os.path.join(folder, "页.html"), PAGE)
        secret = os.path.join(os.path.dirname(folder), "秘密.txt")  # beside the folder, not in it
        harness.write_text(secret, "the learner's own file")
        home, env = s.make_home("home")
        env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "NO_AT_BRIDGE": "1",
                    "G_MESSAGES_DEBUG": "zelmora"})
        env.pop("WEBKIT_FORCE_SANDBOX", None)
        # build/dist reads the working directory's 1.txt: started in its folder, as a file
        # manager does; the portable folder's launcher goes there itself.
        proc = s.start("portable", [os.path.join(folder, "zelmora")], env=env,
                       cwd=home if carries_the_engine else folder)
        s.wait_until(lambda: page_painted(s.screenshot()), timeout=60, what="the test page painted")
        s.save(s.screenshot(), "sandboxed")
        web = []
        for p in harness.descendants(proc.pid):
            try:
                with open(f"/proc/{p}/cmdline", "rb") as f:
                    argv = f.read().split(b"\0")
                with open(f"/proc/{p}/status") as f:
                    status = f.read()
            except OSError:
                continue
            if argv[0].endswith(b"webkit2gtk-4.1/WebKitWebProcess"):
                parent = int(re.search(r"^PPid:\s*(\d+)", status, re.M).group(1))
                with open(f"/proc/{parent}/comm") as f:
                    web.append((p, f.read().strip(), re.search(r"^NSpid:\s*(.*)$", status, re.M).group(1).split()))
        self.assertTrue(web, "no web process of the folder")
        for pid, parent, nspid in web:
            with self.subTest(pid=pid):
                self.assertEqual(parent, "bwrap")
                self.assertEqual(len(nspid), 2, "the web process is not in a PID namespace of its own")
                seen = f"/proc/{pid}/root"
                if carries_the_engine:
                    self.assertTrue(os.path.exists(seen + os.path.join(folder, "lib", "libwebkit2gtk-4.1.so.0")))
                    self.assertTrue(os.path.exists(seen + os.path.join(folder, "libexec/webkit2gtk-4.1/WebKitWebProcess")))
                self.assertFalse(os.path.exists(seen + secret), "the sandbox shows what lies beside the folder")
        proc.stop()
        out = proc.stdout() + proc.stderr()
        self.assertIn("sandbox on", out)
        self.assertNotIn("LD_PRELOAD", out)
        self.assertNotRegex(out, r"ld\.so|ERROR|bwrap:|symbol lookup error")


if __name__ == "__main__":
    harness.main()
