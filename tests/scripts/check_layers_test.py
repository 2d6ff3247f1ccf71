#!/usr/bin/env python3
"""scripts/check-layers on small trees: a clean one passes, and each kind of
breakage fails naming the file and the include."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.environ.get("MAPKOD_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                      "scripts", "check-layers")


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        p = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return p.returncode, p.stdout


CLEAN = {
    "os/file_system.h": "#include <cstdint>\n",
    "os/portable/utf8_names.h": '#include "os/file_system.h"\n',
    "os/posix/file_system.cpp": '#include "os/file_system.h"\n#include "os/portable/utf8_names.h"\n#include <unistd.h>\n',
    "core/files.h": '#include "os/file_system.h"\n',
    "core/files.cpp": '#include "core/files.h"\n',
    "console/screen.h": '#include "core/files.h"\n',
    "runtime/runtime.h": '#include "console/screen.h"\n',
    "storage/table.cpp": '#include "core/files.h"\n',
    "print/dispatch.cpp": '#include "runtime/runtime.h"\n',
    "viewer/readtext.cpp": '#include "storage/table.h"\n#include "runtime/runtime.h"\n',
    "tests/os/posix/pty_test.cpp": "#include <pty.h>\n",
    "tests/storage/held_posix_test.cpp": "#include <sys/file.h>\n",
    "os/win32/file_system.cpp": '#include "os/file_system.h"\n#include <windows.h>\n',
    "tests/os/win32/keys_test.cpp": "#include <windows.h>\n",
    "tests/support/held_file_win32.cpp": "#include <windows.h>\n",
    "tests/e2e_win/probe/console_probe.cpp": "#include <windows.h>\n",
}


class CheckLayers(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run(CLEAN)
        self.assertEqual(code, 0, out)

    def test_each_breakage_is_named(self):
        cases = [
            ("storage/table.cpp", '#include "console/screen.h"\n', "storage/ never draws"),
            ("storage/table.cpp", '#include "runtime/runtime.h"\n', "storage/ never draws"),
            ("print/dispatch.cpp", '#include "viewer/readtext.h"\n', "print/ must not include viewer/"),
            ("core/files.cpp", '#include "runtime/runtime.h"\n', "upward include"),
            ("console/screen.cpp", '#include "os/posix/terminal.h"\n', "posix backend"),
            ("core/files.cpp", "#include <unistd.h>\n", "<unistd.h> outside os/<backend>/"),
            ("os/portable/glyphs.cpp", "#include <sys/ioctl.h>\n", "<sys/ioctl.h> outside os/<backend>/"),
            ("tests/storage/table_test.cpp", "#include <fcntl.h>\n", "<fcntl.h> outside os/<backend>/"),
            ("print/dispatch.cpp", "#include <cups/cups.h>\n", "<cups/cups.h> outside"),
            ("console/screen.cpp", "#include <windows.h>\n", "<windows.h> outside os/<backend>/"),
            ("tests/support/testing.cpp", "#include <windows.h>\n", "<windows.h> outside os/<backend>/"),
            ("core/files.cpp", '#include "os/win32/wide_text.h"\n', "win32 backend"),
            ("os/file_system.h", '#include "os/portable/utf8_names.h"\n', "os/portable/ helpers sit above them"),
            ("newlayer/x.cpp", '#include "core/files.h"\n', "no place in the layer table"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                tree = dict(CLEAN)
                tree[path] = tree.get(path, "") + text
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertIn(path + ":", out)
                self.assertIn(expected, out)

    def test_only_standard_headers_outside_the_backends(self):
        # Not a list of what is forbidden: anything that is not the C++
        # standard library (or, in tests, their framework) is refused, the
        # C library's own header names too.
        refused = [
            ("core/files.cpp", "pthread.h"),
            ("storage/table.cpp", "winsock2.h"),
            ("runtime/runtime.h", "dlfcn.h"),
            ("os/portable/glyphs.cpp", "linux/fs.h"),
            ("core/files.cpp", "stdlib.h"),
            ("print/dispatch.cpp", "gtest/gtest.h"),
            ("tests/support/testing.cpp", "sys/mman.h"),
            ("fuzz/table_reader.cpp", "boost/crc.hpp"),
        ]
        for path, header in refused:
            with self.subTest(path=path, header=header):
                tree = dict(CLEAN)
                tree[path] = tree.get(path, "") + f"#include <{header}>\n"
                code, out = run(tree)
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:", out)
                self.assertIn(f"<{header}> outside os/<backend>/", out)
        tree = dict(CLEAN)
        tree["core/files.cpp"] += "#include <span>\n#include <cstdio>\n#include <source_location>\n"
        tree["tests/core/files_test.cpp"] = "#include <gtest/gtest.h>\n#include <vector>\n"
        tree["bench/files_bench.cpp"] = "#include <benchmark/benchmark.h>\n#include <sys/mman.h>\n"
        tree["os/posix/clock.cpp"] = "#include <sys/random.h>\n#include <time.h>\n"
        code, out = run(tree)
        self.assertEqual(code, 0, out)

    def test_include_loop_between_modules(self):
        # A module is a header with its .cpp: text.cpp needing files.h while
        # files.cpp needs text.h is a loop even though no header includes the
        # other.
        tree = dict(CLEAN)
        tree["core/text.h"] = "\n"
        tree["core/text.cpp"] = '#include "core/text.h"\n#include "core/files.h"\n'
        tree["core/files.cpp"] = '#include "core/files.h"\n#include "core/text.h"\n'
        code, out = run(tree)
        self.assertEqual(code, 1, out)
        self.assertIn("include loop: core/files -> core/text -> core/files", out)

    def test_longer_loop_through_several_modules(self):
        tree = dict(CLEAN)
        tree["storage/areas.h"] = '#include "storage/drivers.h"\n'
        tree["storage/drivers.cpp"] = '#include "storage/ntx.h"\n'
        tree["storage/ntx.cpp"] = '#include "storage/areas.h"\n'
        code, out = run(tree)
        self.assertEqual(code, 1, out)
        self.assertIn("include loop: storage/areas -> storage/drivers -> storage/ntx -> storage/areas", out)


if __name__ == "__main__":
    unittest.main()
