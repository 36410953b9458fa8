#!/usr/bin/python3
"""Builds the portable folder (build/portable) from the program folder (build/dist).

The folder carries every library, helper process, plug-in, loader, schema, icon and CJK font the
program uses; the machine supplies only what EXCLUDED names (the C library, the display
connection, the GPU stack). Incremental: a file is copied (or patched) again only when its
source changed, and files no longer wanted are removed, so a rebuild with nothing changed costs
a second, not a 400 MB copy.

Usage: make-portable.py DIST_DIR OUT_DIR
"""
import glob
import hashlib
import json
import os
import re
import shutil
import stat
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# A change to this builder redoes every file: a copy made by an older rule is not kept.
with open(os.path.abspath(__file__), "rb") as _f:
    BUILDER = hashlib.sha256(_f.read()).hexdigest()[:16]
MULTIARCH = "/usr/lib/x86_64-linux-gnu"
WEBKIT_DIR = MULTIARCH + "/webkit2gtk-4.1"
GST_DIR = MULTIARCH + "/gstreamer-1.0"
GST_HELPERS = MULTIARCH + "/gstreamer1.0/gstreamer-1.0"
PIXBUF_DIR = MULTIARCH + "/gdk-pixbuf-2.0/2.10.0"

# Libraries taken from the machine, never bundled (sonames, as regular expressions). Each group
# must match the machine's kernel, display server or GPU driver, and every desktop has them:
# - the C library and its loader: glibc's own libraries are one unit with ld.so and its gconv
#   modules; a bundled copy would not match the loader the kernel starts;
# - the X11 and Wayland connection: libX11/libxcb and the libraries the X connection needs
#   (Xau, Xdmcp), the Wayland client libraries: they speak to the machine's display server;
# - the GPU stack: the GL/EGL/GLES/Vulkan dispatch libraries, gbm and libdrm, which load the
#   machine's own driver (Mesa or a vendor's) and must match its kernel driver.
EXCLUDED = [
    # C library and loader
    r"ld-linux-x86-64\.so\.2", r"libc\.so\.6", r"libm\.so\.6", r"libmvec\.so\.1",
    r"libpthread\.so\.0", r"libdl\.so\.2", r"librt\.so\.1", r"libresolv\.so\.2",
    r"libutil\.so\.1", r"libanl\.so\.1", r"libnss_.*\.so\.2", r"libBrokenLocale\.so\.1",
    r"libthread_db\.so\.1", r"libc_malloc_debug\.so\.0",
    # X11 and Wayland connection
    r"libX11\.so\.6", r"libX11-xcb\.so\.1", r"libxcb(-[a-z0-9]+)*\.so\.\d+", r"libXau\.so\.6",
    r"libXdmcp\.so\.6", r"libwayland-(client|cursor|egl|server)\.so\.0",
    # GPU stack
    r"libGL\.so\.1", r"libGLX\.so\.0", r"libGLX_.*\.so\.0", r"libGLdispatch\.so\.0",
    r"libOpenGL\.so\.0", r"libEGL\.so\.1", r"libEGL_.*\.so\.[01]", r"libGLESv1_CM\.so\.1",
    r"libGLESv2\.so\.2", r"libgbm\.so\.1", r"libdrm(_[a-z0-9]+)?\.so\.\d+", r"libglapi\.so\.0",
    r"libvulkan\.so\.1", r"libxshmfence\.so\.1",
]
EXCLUDED_RE = re.compile("^(%s)$" % "|".join(EXCLUDED))

# Libraries the folder carries that a machine's GPU stack (Mesa's drivers and LLVM, a vendor's
# driver) loads too, and the font stack: whichever copy a process loads first serves it all, and
# a driver built against a newer copy fails on an older one (Debian 13's Mesa needs
# GLIBCXX_3.4.31; GCC 12's libstdc++ stops at 3.4.30), while the machine's fontconfig reads the
# caches the machine made of its fonts. They are the folder's libraries that the build
# machine's GPU stack loads (read from its ELF files), these named ones whatever that finds,
# and what they load of the folder's in turn. They lie apart, in lib/fallback/<group>/, where
# no RUNPATH looks: the loader takes the machine's copy, and the launcher puts the folder's on
# LD_LIBRARY_PATH only where the machine's falls short of the folder's files (written into the
# launcher here): a library with symbol versions must define every version the folder's files
# need of it; one without must be the same soname with a real file at least as new by its name
# (libzstd.so.1.5.7 against 1.5.4).
GPU_STACK = [MULTIARCH + "/dri/*.so", MULTIARCH + "/libEGL_mesa.so.0", MULTIARCH + "/libGLX_mesa.so.0",
             MULTIARCH + "/libgbm.so.1", MULTIARCH + "/libgallium*.so", MULTIARCH + "/libvulkan_*.so",
             MULTIARCH + "/libLLVM*.so.*"]
SHARED_NAMED = [
    # what the Mesa of Debian 12 and 13 loads through LLVM and its own code
    "libstdc++.so.6", "libgcc_s.so.1", "libz.so.1", "libzstd.so.1", "libexpat.so.1", "libxml2.so.2",
    "libffi.so.8", "libelf.so.1", "liblzma.so.5", "libbsd.so.0", "libmd.so.0", "libXext.so.6",
    "libXfixes.so.3",
    # the font stack: the machine's fontconfig reads the machine's font caches; FreeType's
    # decompressors (Debian 13's links bzip2, Debian 12's does not)
    "libfontconfig.so.1", "libfreetype.so.6", "libbz2.so.1.0",
]
# Libraries of one project go together: one build of it, one copy in a process.
GROUPS = [(re.compile(r"^lib(stdc\+\+|gcc_s)\.so"), "cxx-runtime"), (re.compile(r"^libicu"), "icu"),
          (re.compile(r"^libbrotli"), "brotli"), (re.compile(r"^lib(bsd|md)\.so"), "libbsd")]
FALLBACK = "lib/fallback"


def group_of(soname):
    for pattern, group in GROUPS:
        if pattern.match(soname):
            return group
    return re.sub(r"\.so(\..*)?$", "", soname)


def shared_with_the_machine(libs):
    """{soname: group} of the folder's libraries (libs, {soname: path}) that the machine's GPU
    and font stack may load too."""
    stack, seen = [], set()
    for p in sorted(p for pattern in GPU_STACK for p in glob.glob(pattern)):
        st = os.stat(p)
        if (st.st_dev, st.st_ino) not in seen:  # Mesa's drivers are links of one file
            seen.add((st.st_dev, st.st_ino))
            stack.append(p)
    seeds = set(SHARED_NAMED)
    if stack:
        out = subprocess.run(["ldd"] + stack, capture_output=True, text=True).stdout
        seeds |= set(re.findall(r"^\s*(\S+) => /", out, re.M))
    shared = set()
    todo = sorted(seeds & set(libs))
    while todo:
        name = todo.pop()
        if name in shared:
            continue
        shared.add(name)
        dynamic = subprocess.run(["readelf", "-d", "-W", libs[name]], capture_output=True, text=True).stdout
        todo += [n for n in re.findall(r"\(NEEDED\)\s+Shared library: \[(.*?)\]", dynamic) if n in libs]
    return {name: group_of(name) for name in sorted(shared)}


def file_version(soname, path):
    """1.5.4 of libzstd.so.1 at .../libzstd.so.1.5.4: what follows the soname in the real
    file's name, or None."""
    real = os.path.basename(os.path.realpath(path))
    m = re.match(re.escape(soname) + r"\.([0-9]+(\.[0-9]+)*)$", real)
    return m.group(1) if m else None


# GTK 3 input method modules of the desktops' input method frameworks (ibus, fcitx 5), carried
# so that the machine's, built against its own GTK and GLib, never load into the folder's (Debian
# 13's im-ibus.so needs GLib 2.76). Taken from Debian packages fetched by apt-get download, not
# installed: installed, they become every GTK program's default input method on the build
# machine. They talk to the machine's daemon over D-Bus, whose protocol does not change.
IM_PACKAGES = ["ibus-gtk3", "libibus-1.0-5", "fcitx5-frontend-gtk3", "libfcitx5gclient2"]
IM_MODULES = ["im-ibus.so", "im-fcitx5.so"]
IM_DIR = "lib/gtk-3.0/3.0.0/immodules"

# The GStreamer plug-ins the player and WebKit's media elements use: playbin and its parts,
# the sinks, the parsers and decoders of the formats a tutorial plays (WAV, MP3, WMA/ASF, Ogg,
# FLAC, AAC/MP4), and http sources.
GST_PLUGINS = [
    "coreelements", "typefindfunctions", "playback", "app", "audioconvert", "audioresample",
    "audiorate", "volume", "autodetect", "pulseaudio", "wavparse", "id3demux", "apetag",
    "icydemux", "audioparsers", "mpg123", "ogg", "vorbis", "opus", "flac", "isomp4",
    "matroska", "asf", "libav", "soup", "gio", "pbtypes", "videoconvertscale", "rawparse",
    "subparse", "audiotestsrc",
]

# gdk-pixbuf loaders: GTK's own PNG/JPEG come built in; SVG draws the symbolic icons.
PIXBUF_LOADERS = ["svg", "gif", "bmp", "ico", "xpm"]

# GIO modules: TLS for https pages and streams.
GIO_MODULES = ["libgiognutls.so"]

FONTS = [
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/arphic/uming.ttc",
]
FONT_CONFS = [
    "/etc/fonts/conf.d/70-fonts-noto-cjk.conf",
    "/etc/fonts/conf.d/25-arphic-uming-render.conf",
    "/etc/fonts/conf.d/35-arphic-uming-aliases.conf",
    "/etc/fonts/conf.d/41-arphic-uming.conf",
    "/etc/fonts/conf.d/64-arphic-uming.conf",
]

# Schemas GTK reads (settings, the file chooser, the colour chooser).
SCHEMAS = ["org.gtk.Settings.FileChooser.gschema.xml", "org.gtk.Settings.ColorChooser.gschema.xml",
           "org.gtk.Settings.EmojiChooser.gschema.xml", "org.gtk.Settings.Debug.gschema.xml"]

# Icon themes: GTK's fallback theme and the one its widgets name.
ICON_THEMES = ["/usr/share/icons/Adwaita", "/usr/share/icons/hicolor"]
# Of Adwaita, only what GTK draws at the sizes it uses, and the index.
# The pointer's cursors come from the machine's cursor theme (libXcursor does not look here).
ADWAITA_KEEP = re.compile(r"^(index\.theme|(16x16|24x24|32x32|48x48|scalable|symbolic)/.*)$")

# WebKitGTK looks for its helper processes and injected bundle under this folder, a path fixed
# when the library was built. It is rewritten in the bundled library to a relative path of the
# same length; the launcher starts the program inside its folder, where the path resolves.
WEBKIT_FIXED_DIR = b"/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1"
WEBKIT_PREFIX = b"/usr/lib/x86_64-linux-gnu/"
# libexec/, not lib/: WebKit's bubblewrap sandbox binds the helper folder at the same path inside
# the sandbox, and a relative path lands at its root, where /lib is the machine's, read-only.
WEBKIT_HELPERS = "libexec/webkit2gtk-4.1"
WEBKIT_RELATIVE_PREFIX = b"./" * ((len(WEBKIT_PREFIX) - len(b"libexec/")) // 2) + b"libexec/"
assert len(WEBKIT_RELATIVE_PREFIX) == len(WEBKIT_PREFIX)


class Folder:
    """The output folder with a manifest of where each file came from."""

    def __init__(self, out):
        self.out = out
        # Beside the folder, not in it: the folder is what travels.
        self.manifest_path = out.rstrip("/") + ".manifest.json"
        legacy = os.path.join(out, ".portable-manifest.json")
        if os.path.exists(legacy):
            os.replace(legacy, self.manifest_path)
        try:
            with open(self.manifest_path) as f:
                self.old = json.load(f)
        except (OSError, ValueError):
            self.old = {}
        self.new = {}

    def _stamp(self, src, how):
        st = os.stat(src)
        return [src, st.st_size, st.st_mtime_ns, how, BUILDER]

    def put(self, rel, src, how="copy", mode=None, transform=None, rpath=None, needed_first=None,
            strip=False):
        """Puts src at rel and returns src; transform(bytes) -> bytes for a patched copy, rpath
        the RUNPATH an ELF file gets (relative to $ORIGIN, the file's own folder), needed_first
        a library it is made to name before its own, strip: the copy loses its debug info."""
        dest = os.path.join(self.out, rel)
        stamp = self._stamp(src, how + ("+rpath=" + rpath if rpath else "")
                            + ("+first=" + needed_first if needed_first else "")
                            + ("+strip" if strip else ""))
        self.new[rel] = stamp
        if self.old.get(rel) == stamp and os.path.exists(dest):
            return src
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        if os.path.lexists(dest):
            os.unlink(dest)
        if transform is None:
            shutil.copyfile(src, dest)
        else:
            with open(src, "rb") as f:
                data = transform(f.read())
            with open(dest, "wb") as f:
                f.write(data)
        os.chmod(dest, 0o644)
        if strip:
            subprocess.run(["strip", "--strip-debug", dest], check=True)
        if rpath:
            subprocess.run(["patchelf", "--set-rpath", rpath, dest], check=True)
        if needed_first:
            # patchelf puts an added name before the others.
            subprocess.run(["patchelf", "--add-needed", needed_first, dest], check=True)
        m = mode if mode is not None else (0o755 if os.access(src, os.X_OK) else 0o644)
        os.chmod(dest, m)
        return src

    def write(self, rel, data, mode=0o644):
        if isinstance(data, str):
            data = data.encode()
        dest = os.path.join(self.out, rel)
        self.new[rel] = ["<generated>", hashlib.sha256(data).hexdigest(), mode]
        if self.old.get(rel) == self.new[rel] and os.path.exists(dest):
            return dest
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        if os.path.lexists(dest):
            os.unlink(dest)
        with open(dest, "wb") as f:
            f.write(data)
        os.chmod(dest, mode)
        return dest

    def finish(self):
        for rel in set(self.old) - set(self.new):
            if rel.startswith("."):
                continue
            p = os.path.join(self.out, rel)
            if os.path.lexists(p):
                os.unlink(p)
        # Empty folders left by removed files.
        for root, dirs, files in os.walk(self.out, topdown=False):
            if root != self.out and not os.listdir(root):
                os.rmdir(root)
        with open(self.manifest_path + ".tmp", "w") as f:
            json.dump(self.new, f, indent=0, sort_keys=True)
        os.replace(self.manifest_path + ".tmp", self.manifest_path)


def fetched_packages(out, names):
    """The files of the Debian packages names (the versions apt offers), unpacked once beside the
    folder; returns the unpacked root. Where apt's lists are missing or old (a machine that had
    every package already never ran apt-get update), they are brought up to date once."""
    try:
        return fetch_packages(out, names)
    except SystemExit as e:
        print("%s; updating apt's package lists" % e, file=sys.stderr)
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True)
        return fetch_packages(out, names)


def fetch_packages(out, names):
    base = out.rstrip("/") + ".debs"
    root = os.path.join(base, "root")
    marker = os.path.join(base, ".complete")
    policy = subprocess.run(["apt-cache", "policy"] + names, capture_output=True, text=True).stdout
    candidates = dict(re.findall(r"^(\S+?)(?::\S+)?:\n\s+Installed: .*\n\s+Candidate: (\S+)", policy, re.M))
    versions = []
    for name in names:
        if candidates.get(name, "(none)") == "(none)":
            raise SystemExit("make-portable: no Debian package %s here" % name)
        versions.append("%s=%s" % (name, candidates[name]))
    try:
        with open(marker) as f:
            if f.read() == "\n".join(versions):
                return root
    except OSError:
        pass
    shutil.rmtree(base, ignore_errors=True)
    os.makedirs(root)
    got = subprocess.run(["apt-get", "download", "-q"] + versions, cwd=base, capture_output=True, text=True)
    if got.returncode != 0:
        raise SystemExit("make-portable: apt-get download %s failed:\n%s" % (" ".join(versions), got.stderr))
    for deb in sorted(n for n in os.listdir(base) if n.endswith(".deb")):
        subprocess.run(["dpkg-deb", "-x", os.path.join(base, deb), root], check=True)
    with open(marker, "w") as f:
        f.write("\n".join(versions))
    return root


def needed_libraries(paths, folder, extra_dirs=()):
    """The shared libraries the ELF files at paths load, transitively, as {soname: path},
    without the excluded ones (nor what only they need). Kept in the manifest with the stamps
    of every file it was read from, so an unchanged folder asks ldd nothing."""
    cached = folder.old.get(".closure")
    if cached and all(os.path.exists(p) and folder._stamp(p, "") == st for p, st in cached["stamps"]):
        folder.new[".closure"] = cached
        return cached["libs"]
    found = {}
    todo = list(paths)
    seen = set()
    while todo:
        p = todo.pop()
        if p in seen:
            continue
        seen.add(p)
        env = dict(os.environ, LD_LIBRARY_PATH=":".join(extra_dirs)) if extra_dirs else None
        out = subprocess.run(["ldd", p], capture_output=True, text=True, env=env).stdout
        for line in out.splitlines():
            m = re.match(r"\s*(\S+) => (\S+) \(", line)
            if not m:
                if "not found" in line:
                    raise SystemExit("make-portable: %s needs %s, which is missing" % (p, line.strip()))
                continue
            name, path = m.groups()
            if EXCLUDED_RE.match(name) or name in found:
                continue
            found[name] = path
            todo.append(path)
    folder.new[".closure"] = {"libs": found,
                              "stamps": [[p, folder._stamp(p, "")] for p in sorted(seen)]}
    return found


def version_needs(paths):
    """{soname: {version name}} that the ELF files at paths need (their .gnu.version_r)."""
    needs = {}
    out = subprocess.run(["readelf", "-V", "-W"] + sorted(paths), capture_output=True, text=True).stdout
    current = None
    for line in out.splitlines():
        m = re.search(r"File: (\S+)\s+Cnt:", line)
        if m:
            current = m.group(1)
            continue
        m = re.search(r"^\s+0x[0-9a-f]+:\s+Name: (\S+)\s+Flags", line)
        if m and current:
            needs.setdefault(current, set()).add(m.group(1))
        elif not line.startswith(" "):
            current = None
    return needs


def highest_needs(names):
    """Of version names such as GLIBCXX_3.4.30, the highest of each series (the part before the
    number): a library that defines it defines the lower ones of its series too."""
    best = {}
    for name in names:
        m = re.match(r"^(.*?)_?([0-9][0-9.]*)$", name)
        if not m:
            continue
        series, number = m.group(1), tuple(int(x) for x in m.group(2).split(".") if x)
        if series not in best or number > best[series][0]:
            best[series] = (number, name)
    return sorted(name for number, name in best.values())


def elf_files(out):
    for root, dirs, files in os.walk(out):
        for name in files:
            p = os.path.join(root, name)
            if os.path.islink(p):
                continue
            with open(p, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield p


def font_cache(out, folder, fonts_conf):
    """fontconfig's cache of the folder's fonts, made under the fixed name fonts.conf maps the
    font folder to, into share/fontconfig. fontconfig takes a cache as valid while the font
    folder's time stamp is the one it records, nanoseconds too unless they are zero: the folder's
    is set to a whole, even second (tar keeps whole seconds, FAT even ones)."""
    fonts = os.path.join(out, "share/fonts")
    newest = max(os.stat(os.path.join(fonts, n)).st_mtime_ns for n in os.listdir(fonts))
    stamp = (newest // 2_000_000_000) * 2_000_000_000
    os.utime(fonts, ns=(stamp, stamp))
    as_path = re.search(r'as-path="([^"]+)"', fonts_conf).group(1)
    key = [sorted([n, os.stat(os.path.join(fonts, n)).st_size, os.stat(os.path.join(fonts, n)).st_mtime_ns]
                  for n in os.listdir(fonts)), stamp, as_path, BUILDER]  # as the manifest keeps it
    old = folder.old.get(".font-cache") or {}
    if old.get("key") == key and os.path.exists(os.path.join(out, old.get("file", "-"))):
        folder.new[".font-cache"] = old
        folder.new[old["file"]] = folder.old[old["file"]]
        return
    work = out.rstrip("/") + ".fontcache"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    conf = os.path.join(work, "fonts.conf")
    with open(conf, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                '<fontconfig><dir>%s</dir><remap-dir as-path="%s">%s</remap-dir><cachedir>%s</cachedir>'
                '</fontconfig>\n' % (fonts, as_path, fonts, work))
    subprocess.run(["fc-cache", "--really-force"], env=dict(os.environ, FONTCONFIG_FILE=conf), check=True)
    made = [n for n in os.listdir(work) if n.endswith((".cache-8", ".cache-9"))]
    if len(made) != 1:
        raise SystemExit("make-portable: fc-cache made %s for the folder's fonts" % (made or "no cache"))
    rel = "share/fontconfig/" + made[0]
    with open(os.path.join(work, made[0]), "rb") as f:
        folder.write(rel, f.read())
    shutil.rmtree(work)
    folder.new[".font-cache"] = {"key": key, "file": rel}


def patch_webkit(data):
    count = data.count(WEBKIT_FIXED_DIR)
    if count == 0:
        raise SystemExit("make-portable: the helper path is not in libwebkit2gtk; check WEBKIT_FIXED_DIR")
    return data.replace(WEBKIT_FIXED_DIR, WEBKIT_RELATIVE_PREFIX + WEBKIT_FIXED_DIR[len(WEBKIT_PREFIX):])


def main():
    # Absolute: the loader list names the loaders by the path the query tool was given.
    dist, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    folder = Folder(out)

    # The program folder as the build makes it; the program itself becomes zelmora-bin beside
    # its resources (it finds them through /proc/self/exe), and ./zelmora the launcher. The
    # program's own ELF files lose their debug info here (build/dist keeps it): it was a
    # quarter of the packed folder's margin and serves no learner.
    elf_roots = [os.path.join(dist, "zelmora")]
    for root, dirs, files in os.walk(dist):
        for name in files:
            src = os.path.join(root, name)
            rel = os.path.relpath(src, dist)
            if rel == "zelmora":
                folder.put("zelmora-bin", src, rpath="$ORIGIN/lib", strip=True)
            elif rel.startswith("libexec/"):  # the program's own helpers and web-process module
                up = "../" * rel.count("/")
                elf_roots.append(folder.put(rel, src, rpath="$ORIGIN/" + up + "lib", strip=True))
            else:
                folder.put(rel, src)

    # WebKit's helper processes and injected bundle (the processes are put once the closure
    # names the voice, below).
    helpers = [os.path.join(WEBKIT_DIR, name) for name in ["WebKitWebProcess", "WebKitNetworkProcess"]]
    elf_roots.extend(helpers)
    bundle = "injected-bundle/libwebkit2gtkinjectedbundle.so"
    elf_roots.append(folder.put(WEBKIT_HELPERS + "/" + bundle, os.path.join(WEBKIT_DIR, bundle),
                                rpath="$ORIGIN/../../../lib"))

    # GStreamer: the plug-ins and the scanner that reads them.
    for name in GST_PLUGINS:
        src = os.path.join(GST_DIR, "libgst%s.so" % name)
        if not os.path.exists(src):
            raise SystemExit("make-portable: GStreamer plug-in %s is missing (%s)" % (name, src))
        elf_roots.append(folder.put("lib/gstreamer-1.0/libgst%s.so" % name, src, rpath="$ORIGIN/.."))
    elf_roots.append(folder.put("libexec/gst-plugin-scanner", os.path.join(GST_HELPERS, "gst-plugin-scanner"),
                                rpath="$ORIGIN/../lib"))

    # gdk-pixbuf loaders. Their list names each loader by a path relative to the folder, which
    # dlopen resolves from the working directory: the program runs inside its folder.
    for name in PIXBUF_LOADERS:
        rel = "lib/gdk-pixbuf-2.0/2.10.0/loaders/libpixbufloader-%s.so" % name
        elf_roots.append(folder.put(rel, os.path.join(PIXBUF_DIR, "loaders", "libpixbufloader-%s.so" % name),
                                    rpath="$ORIGIN/../../.."))
    loaders = sorted(os.path.join(out, "lib/gdk-pixbuf-2.0/2.10.0/loaders", "libpixbufloader-%s.so" % n)
                     for n in PIXBUF_LOADERS)
    listing = "lib/gdk-pixbuf-2.0/2.10.0/loaders.cache"
    if any(folder.old.get(os.path.relpath(l, out)) != folder.new[os.path.relpath(l, out)] for l in loaders) \
            or listing not in folder.old:
        query = os.path.join(MULTIARCH, "gdk-pixbuf-2.0/gdk-pixbuf-query-loaders")
        cache = subprocess.run([query] + loaders, capture_output=True, text=True, check=True).stdout
        cache = "\n".join(l for l in cache.splitlines() if not l.startswith("#")) + "\n"
        if cache.count('"%s/' % out) != len(loaders):
            raise SystemExit("make-portable: gdk-pixbuf-query-loaders did not list every loader")
        folder.write(listing, cache.replace('"%s/' % out, '"'))
    else:
        folder.new[listing] = folder.old[listing]

    # Input method modules and their list; like the loaders', the list names each module by a
    # path relative to the folder.
    unpacked = fetched_packages(out, IM_PACKAGES)
    unpacked_lib = os.path.join(unpacked, MULTIARCH.lstrip("/"))
    for name in IM_MODULES:
        elf_roots.append(folder.put(IM_DIR + "/" + name,
                                    os.path.join(unpacked_lib, "gtk-3.0/3.0.0/immodules", name),
                                    rpath="$ORIGIN/../../.."))
    modules = sorted(os.path.join(out, IM_DIR, n) for n in IM_MODULES)
    im_listing = "lib/gtk-3.0/3.0.0/immodules.cache"
    if any(folder.old.get(os.path.relpath(m, out)) != folder.new[os.path.relpath(m, out)] for m in modules) \
            or im_listing not in folder.old:
        query = os.path.join(MULTIARCH, "libgtk-3-0/gtk-query-immodules-3.0")
        cache = subprocess.run([query] + modules, capture_output=True, text=True, check=True,
                               env=dict(os.environ, LD_LIBRARY_PATH=unpacked_lib)).stdout
        cache = "\n".join(l for l in cache.splitlines() if not l.startswith("#")) + "\n"
        if cache.count('"%s/' % out) != len(modules):
            raise SystemExit("make-portable: gtk-query-immodules-3.0 did not list every module")
        # No default locales: which framework runs is the desktop's choice (GTK_IM_MODULE, or
        # the gtk-im-module setting its settings daemon sets); by locale the folder would pick
        # the first listed on a desktop that runs the other.
        cache = re.sub(r'^("[^"]*" "[^"]*" "[^"]*" "[^"]*" )"[^"]*"', r'\1""', cache, flags=re.M)
        folder.write(im_listing, cache.replace('"%s/' % out, '"'))
    else:
        folder.new[im_listing] = folder.old[im_listing]

    for name in GIO_MODULES:
        elf_roots.append(folder.put("lib/gio/modules/" + name, os.path.join(MULTIARCH, "gio/modules", name),
                                    rpath="$ORIGIN/../.."))

    # The closure of libraries, libwebkit2gtk with its helper path rewritten.
    libs = needed_libraries(elf_roots, folder, [unpacked_lib])

    # The engine's processes link the speech voice WebKit names (31,000 relocations, all to
    # itself), and each of its lookups walks the whole search scope before reaching the voice
    # unless the voice comes early in it: named first by the process itself, it costs half the
    # linking time. The system build gets that by LD_PRELOAD, which the folder cannot use (its
    # path may hold a blank, and the sandbox's D-Bus proxy, the machine's, cannot see it).
    voice = next((n for n in sorted(libs) if n.startswith("libflite_cmu_time_awb.so")), None)
    for src in helpers:
        folder.put(WEBKIT_HELPERS + "/" + os.path.basename(src), src, rpath="$ORIGIN/../../lib",
                   needed_first=voice)
    shared = shared_with_the_machine(libs)
    for soname, path in sorted(libs.items()):
        real = os.path.realpath(path)
        if soname in shared:
            folder.put("%s/%s/%s" % (FALLBACK, shared[soname], soname), real, rpath="$ORIGIN:$ORIGIN/../..")
        elif soname.startswith("libwebkit2gtk-4.1.so"):
            folder.put("lib/" + soname, real, how="patch-webkit-helpers", transform=patch_webkit,
                       rpath="$ORIGIN")
        else:
            folder.put("lib/" + soname, real, rpath="$ORIGIN")

    # Compiled GSettings schemas, made here from the schemas GTK reads.
    schema_src = "/usr/share/glib-2.0/schemas"
    schema_tmp = os.path.join(out + ".schemas")
    shutil.rmtree(schema_tmp, ignore_errors=True)
    os.makedirs(schema_tmp)
    for name in SCHEMAS:
        shutil.copy(os.path.join(schema_src, name), schema_tmp)
    subprocess.run(["glib-compile-schemas", "--strict", schema_tmp], check=True)
    with open(os.path.join(schema_tmp, "gschemas.compiled"), "rb") as f:
        folder.write("share/glib-2.0/schemas/gschemas.compiled", f.read())
    shutil.rmtree(schema_tmp)

    # Icons.
    for theme in ICON_THEMES:
        base = os.path.basename(theme)
        for root, dirs, files in os.walk(theme):
            for name in files:
                src = os.path.join(root, name)
                rel = os.path.relpath(src, theme)
                if base == "Adwaita" and not ADWAITA_KEEP.match(rel):
                    continue
                if os.path.islink(src) and not os.path.exists(src):
                    continue
                folder.put("share/icons/%s/%s" % (base, rel), src)
        # The theme's cache must list only the icons the folder has: made anew here.
        if os.path.exists(os.path.join(theme, "icon-theme.cache")):
            target = os.path.join(out, "share/icons", base)
            cache_rel = "share/icons/%s/icon-theme.cache" % base
            subprocess.run(["gtk-update-icon-cache", "--force", "--quiet", "--ignore-theme-index", target],
                           check=True)
            with open(os.path.join(out, cache_rel), "rb") as f:
                folder.write(cache_rel, f.read())
    # The MIME database GIO and the file chooser read.
    for name in ["mime.cache", "globs2", "magic", "aliases", "subclasses", "types", "icons", "generic-icons"]:
        src = "/usr/share/mime/" + name
        if os.path.exists(src):
            folder.put("share/mime/" + name, src)

    # Fonts and a fontconfig set-up that reads the machine's configuration first, then adds the
    # folder's fonts; its cache goes to the user's cache folder, never into the folder.
    for src in FONTS:
        folder.put("share/fonts/" + os.path.basename(src), src)
    for src in FONT_CONFS:
        folder.put("etc/fonts/conf.d/" + os.path.basename(src), os.path.realpath(src))
    with open(os.path.join(HERE, "fonts.conf")) as f:
        fonts_conf = f.read()
    folder.write("etc/fonts/fonts.conf", fonts_conf)
    font_cache(out, folder, fonts_conf)

    # The launcher, told what the folder's files need of each library kept apart: the highest
    # version of each series they name, or for a library they need no version of, its release.
    needs = version_needs(elf_files(out))
    lines = []
    for name, group in sorted(shared.items()):
        if needs.get(name):
            rule = ",".join(highest_needs(needs[name]))
        else:
            release = file_version(name, libs[name])
            if release is None:
                raise SystemExit("make-portable: %s has no symbol versions the folder needs and no release "
                                 "in its file name (%s): no rule says whether the machine's copy serves"
                                 % (name, os.path.realpath(libs[name])))
            rule = ">=" + release
        lines.append("%s %s %s" % (group, name, rule))
    with open(os.path.join(HERE, "launcher.sh")) as f:
        launcher = f.read()
    if "\nneeds=\n" not in launcher:
        raise SystemExit("make-portable: the launcher has no needs= line to fill")
    launcher = launcher.replace("\nneeds=\n", "\nneeds='%s'\n" % " ".join(lines))
    folder.write("zelmora", launcher, mode=0o755)

    folder.finish()


if __name__ == "__main__":
    main()
