#!/usr/bin/python3
"""The include check against a small tree written here, with the project's own rules file:
each planted crossing must be reported at its line, and nothing the rules allow."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check-includes.py")
RULES = os.path.join(HERE, "include-rules.txt")

# (file, its text, the faults expected in it as "line: included header")
TREE = [
    ("browse/commands.cpp", '#include "browse/commands.h"\n#include "platform/gtk/toolkit.h"\n',
     ['2: "platform/gtk/toolkit.h"']),
    ("browse/favorites.cpp", '#include "player/playlist.h"\n#include "app/viewer.h"\n',
     ['1: "player/playlist.h"', '2: "app/viewer.h"']),
    ("search/boxes.h", '#pragma once\n#include "model/main-window.h"\n',
     ['2: "model/main-window.h"']),
    ("model/main-window.h", '#include "platform/toolkit.h"\n#include "browse/view.h"\n',
     ['2: "browse/view.h"']),
    ("app/bindings.cpp", '#include "browse/view.h"\n#include "platform/gtk/toolkit.h"\n',
     ['2: "platform/gtk/toolkit.h"']),
    ("platform/posix/utf.cpp", '#include "platform/gtk/face.h"\n', ['1: "platform/gtk/face.h"']),
    # The rules of Flash and of the web view see nothing of the toolkit, the engine's adapter,
    # the subsystems or each other; the web view's take the interfaces' text helpers.
    ("flash/sandbox.cpp",
     '#include "platform/gtk/flash/flash.h"\n#include "webview/error-page.h"\n'
     '#include "platform/text.h"\n',
     ['1: "platform/gtk/flash/flash.h"', '2: "webview/error-page.h"', '3: "platform/text.h"']),
    ("webview/listing-model.cpp",
     '#include "platform/text.h"\n#include "platform/gtk/web/listing.h"\n'
     '#include "platform/posix/iconv-codec.h"\n#include "flash/sandbox.h"\n'
     '#include "browse/view.h"\n',
     ['2: "platform/gtk/web/listing.h"', '3: "platform/posix/iconv-codec.h"',
      '4: "flash/sandbox.h"', '5: "browse/view.h"']),
    ("platform/gtk/web/listing.cpp", '#include "webview/listing-model.h"\n#include "app/viewer.h"\n',
     ['2: "app/viewer.h"']),
    # No rule, subsystem, test of one or the shell but the real toolkit's sees a header of the
    # toolkit, the engine or the media library; a test library's headers are no such header.
    ("flash/movie-scan.cpp", '#include <gtk/gtk.h>\n#include <zlib.h>\n', ['1: <gtk/gtk.h>']),
    ("webview/error-page.h", '#include <webkit2/webkit2.h>\n#include <glib.h>\n',
     ['1: <webkit2/webkit2.h>', '2: <glib.h>']),
    ("player/playback.cpp", '#include <gst/gst.h>\n', ['1: <gst/gst.h>']),
    ("browse/toolbar.cpp", '#include <gtkmm.h>\n#include <glibmm/ustring.h>\n',
     ['1: <gtkmm.h>', '2: <glibmm/ustring.h>']),
    ("search/dispatch.cpp", '#include <gio/gio.h>\n#include <libsoup/soup.h>\n',
     ['1: <gio/gio.h>', '2: <libsoup/soup.h>']),
    ("platform/posix/iconv-codec.cpp", '#include <glib-object.h>\n', ['1: <glib-object.h>']),
    ("app/viewer.cpp", '  #  include <jsc/jsc.h>\n', ['1: <jsc/jsc.h>']),
    ("tests/flash/sandbox-test.cpp", '#include <gtest/gtest.h>\n#include <gst/gst.h>\n',
     ['2: <gst/gst.h>']),
    ("platform/gtk/media/player.cpp", '#include <gst/gst.h>\n', []),
    ("tests/gtk/web/web-test.cpp", '#include <webkit2/webkit2.h>\n', []),
    # Allowed: the entry reaches the toolkit; the player uses the model; a bare neighbour; a
    # system header; an include in a comment line is no include.
    ("app/main.cpp", '#include "app/viewer.h"\n#include "platform/gtk/toolkit.h"\n', []),
    ("player/playlist.cpp", '#include "model/add-url-dialog.h"\n#include "playlist.h"\n', []),
    ("platform/gtk/style.cpp", '#include <gtkmm.h>\n#include "zelmora-css.h"\n', []),
    ("search/hosts.cpp", '// #include "app/viewer.h"\n', []),
    ("platform/gtk/flash/flash.cpp", '#include "flash/sandbox.h"\n', []),
    ("webview/error-page.cpp", '#include "platform/html.h"\n', []),
]


class IncludeCheck(unittest.TestCase):
    def run_check(self, files):
        with tempfile.TemporaryDirectory() as root:
            for path, text in files:
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            # A build tree inside the source root is not looked at.
            os.makedirs(os.path.join(root, "build", "x"))
            with open(os.path.join(root, "build", "x", "y.cpp"), "w") as f:
                f.write('#include "platform/gtk/toolkit.h"\n')
            done = subprocess.run([sys.executable, CHECK, root, RULES], capture_output=True,
                                  text=True)
        return done.returncode, done.stdout.splitlines()

    def test_each_crossing_is_reported_and_nothing_else(self):
        code, lines = self.run_check([(path, text) for path, text, _ in TREE])
        self.assertEqual(code, 1)
        expected = sorted(f"{path}:{fault}" for path, _, faults in TREE for fault in faults)
        reported = sorted(re.sub(r'^(\S+?:\d+): includes ("[^"]+"|<[^>]+>).*', r"\1: \2", line)
                          for line in lines)
        self.assertEqual(reported, expected)

    def test_a_tree_that_keeps_the_rules_passes(self):
        code, lines = self.run_check([(path, text) for path, text, faults in TREE if not faults])
        self.assertEqual((code, lines), (0, []))

    def test_a_folder_without_a_rule_is_a_fault(self):
        code, lines = self.run_check([("extras/thing.cpp", "int x;\n")])
        self.assertEqual(code, 1)
        self.assertEqual(len(lines), 1)
        self.assertIn("extras has no rule", lines[0])


if __name__ == "__main__":
    unittest.main()
