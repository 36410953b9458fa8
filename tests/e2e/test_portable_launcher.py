#!/usr/bin/python3
# The portable folder's launcher (build/portable/zelmora) on machines it was not built on: an
# older or absent glibc gives one clear line and starts nothing; glibc 2.36 and newer start the
# program inside its folder, from any working directory and through a symbolic link, with
# GStreamer's registry under the user's cache folder. The machine's glibc is played by a getconf on PATH; the
# program by a script that reports where it runs.
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
SOURCE = os.environ.get("ZELMORA_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
LAUNCHER = os.path.join(SOURCE, "tools", "portable", "launcher.sh")

FAKE_PROGRAM = """#!/bin/sh
echo "started in $(pwd) with $*"
echo "pixbuf $GDK_PIXBUF_MODULE_FILE"
echo "registry $GST_REGISTRY_1_0"
echo "libraries ${LD_LIBRARY_PATH-unset}"
"""


class Launcher(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="zelmora-launcher-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.folder = os.path.join(self.tmp, "我的 教程", "zelmora")
        os.makedirs(self.folder)
        shutil.copy(LAUNCHER, os.path.join(self.folder, "zelmora"))
        with open(os.path.join(self.folder, "zelmora-bin"), "w") as f:
            f.write(FAKE_PROGRAM)
        os.chmod(os.path.join(self.folder, "zelmora-bin"), 0o755)
        os.chmod(self.folder, 0o555)
        self.addCleanup(os.chmod, self.folder, 0o755)
        self.bin = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin)

    def run_with(self, getconf, argv=None, cwd=None):
        """Runs the launcher with getconf printing getconf (None: getconf fails, as on musl)."""
        fake = os.path.join(self.bin, "getconf")
        with open(fake, "w") as f:
            f.write(f"#!/bin/sh\necho '{getconf}'\n" if getconf else "#!/bin/sh\nexit 1\n")
        os.chmod(fake, 0o755)
        for tool in ["ldd"]:  # without getconf's answer the launcher asks ldd: none here
            with open(os.path.join(self.bin, tool), "w") as f:
                f.write("#!/bin/sh\nexit 1\n")
            os.chmod(os.path.join(self.bin, tool), 0o755)
        env = {"PATH": f"{self.bin}:/usr/bin:/bin", "HOME": self.tmp,
               "XDG_CACHE_HOME": os.path.join(self.tmp, "cache")}
        return subprocess.run(argv or [os.path.join(self.folder, "zelmora"), "arg"], env=env,
                              cwd=cwd or self.tmp, capture_output=True, text=True, timeout=30)

    def test_glibc_versions(self):
        cases = [("glibc 2.31", False), ("glibc 2.35", False), ("glibc 1.99", False), (None, False),
                 ("glibc 2.36", True), ("glibc 2.40", True), ("glibc 3.0", True), ("glibc 2.100", True)]
        for getconf, runs in cases:
            with self.subTest(getconf=getconf):
                r = self.run_with(getconf)
                if runs:
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(r.stderr, "")
                    self.assertIn("started in", r.stdout)
                else:
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stdout, "")
                    lines = r.stderr.splitlines()
                    self.assertEqual(len(lines), 1, r.stderr)
                    self.assertIn("glibc 2.36 or newer", lines[0])

    def test_runs_in_its_folder_from_anywhere_and_through_a_link(self):
        link = os.path.join(self.tmp, "bin", "zelmora-link")
        os.symlink(os.path.join(self.folder, "zelmora"), link)
        for argv in ([os.path.join(self.folder, "zelmora"), "arg"], [link, "arg"]):
            with self.subTest(argv=argv[0]):
                r = self.run_with("glibc 2.36", argv=argv, cwd="/")
                self.assertEqual(r.returncode, 0, r.stderr)
                out = r.stdout.splitlines()
                self.assertEqual(out[0], f"started in {self.folder} with arg")
                self.assertEqual(out[1], f"pixbuf {self.folder}/lib/gdk-pixbuf-2.0/2.10.0/loaders.cache")
                self.assertEqual(out[2], f"registry {self.tmp}/cache/zelmora/gstreamer-registry.bin")


# The machine's copies of libraries the folder keeps apart, as files in the machine's library
# folder (a link name -> its real file, or a real file's bytes), and the rules the launcher is
# told; where a copy falls short, its group's folder goes on LD_LIBRARY_PATH (once a group).
MACHINE = {
    "libnewer.so.1": "libnewer.so.1.10.0",     # 1.10 against 1.9: by number, not by text
    "libolder.so.2": "libolder.so.2.0.9",      # 0.9 against 1.0
    "libsame.so.3": "libsame.so.3.4.1",
    "libplain.so.4": b"no release in its name",
    "libdefines.so.5": b"\0FAKE_1.4\0OTHER_2.0\0",
    "liblacks.so.6": b"\0FAKE_1.45\0xFAKE_1.4\0FAKE_1\0",  # neighbours of the name, not the name
    "libpair-a.so.7": "libpair-a.so.7.2.0",
}
RULES = [("newer", "libnewer.so.1", ">=1.9.0", "machine"), ("older", "libolder.so.2", ">=1.0", "folder"),
         ("same", "libsame.so.3", ">=4.1", "machine"), ("plain", "libplain.so.4", ">=1.0", "folder"),
         ("none", "libabsent.so.9", ">=1.0", "folder"), ("defines", "libdefines.so.5", "FAKE_1.4,OTHER_2.0", "machine"),
         ("lacks", "liblacks.so.6", "FAKE_1.4", "folder"), ("pair", "libpair-a.so.7", ">=1.0", "folder"),
         ("pair", "libpair-b.so.7", ">=1.0", "folder")]


class MachineOrFolderCopy(unittest.TestCase):
    def test_the_rule_for_each_library_kept_apart(self):
        tmp = tempfile.mkdtemp(prefix="zelmora-launcher-")
        self.addCleanup(shutil.rmtree, tmp, True)
        folder = os.path.join(tmp, "zelmora")
        os.makedirs(folder)
        with open(LAUNCHER) as f:
            launcher = f.read().replace("\nneeds=\n", "\nneeds='%s'\n" % " ".join(" ".join(r[:3]) for r in RULES))
        with open(os.path.join(folder, "zelmora"), "w") as f:
            f.write(launcher)
        with open(os.path.join(folder, "zelmora-bin"), "w") as f:
            f.write(FAKE_PROGRAM)
        for name in ["zelmora", "zelmora-bin"]:
            os.chmod(os.path.join(folder, name), 0o755)
        lib = "/usr/lib/x86_64-linux-gnu"
        make = []
        for name, what in MACHINE.items():
            if isinstance(what, str):
                make.append(f"touch {lib}/{what} && ln -s {what} {lib}/{name}")
            else:
                data = "".join("\\%03o" % b for b in what)
                make.append(f"printf '{data}' > {lib}/{name}")
        # The machine's library folder as an overlay of this machine's, the fakes added to it.
        r = subprocess.run(["bwrap", "--dev-bind", "/", "/", "--overlay-src", lib, "--tmp-overlay", lib,
                            "sh", "-c", " && ".join(make) + f" && exec {folder}/zelmora"],
                           capture_output=True, text=True, timeout=30, env={"PATH": "/usr/bin:/bin", "HOME": tmp})
        self.assertEqual(r.returncode, 0, r.stderr)
        line = [l for l in r.stdout.splitlines() if l.startswith("libraries ")][0]
        path = line[len("libraries "):].split(":")
        groups = [p[len(folder + "/lib/fallback/"):] for p in path]
        expected = []
        for group, name, rule, copy in RULES:
            if copy == "folder" and group not in expected:
                expected.insert(0, group)
        self.assertEqual(groups, expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
