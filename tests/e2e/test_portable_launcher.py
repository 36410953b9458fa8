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


if __name__ == "__main__":
    unittest.main(verbosity=2)
