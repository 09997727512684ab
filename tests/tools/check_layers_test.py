#!/usr/bin/env python3
"""The layering check on small trees made here: a clean tree passes, and each fault added to
it (an upward include, an upward or cyclic link, a folder with no place, a stale allowance)
makes the check fail and name the fault."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "check_layers.py")

LAYERS = """\
layer low
layer mid
# a and b are one layer: they may include one another
layer high/a high/b
layer win reaches low
outside tests
"""

CLEAN = {
    "low/value.h": "#pragma once\n",
    "low/value.cpp": '#include "low/value.h"\n#include "local.h"\n#include <vector>\n',
    "low/local.h": "#pragma once\n",
    "mid/model.h": '#include "low/value.h"\n',
    "high/a/one.cpp": '#include "high/b/two.h"\n#include "mid/model.h"\n',
    "high/b/two.h": '#include "high/a/one.h"\n',
    "high/a/one.h": "#pragma once\n",
    "win/port.cpp": '#include "low/value.h"\n',
    "tests/low/value_test.cpp": '#include "high/a/one.h"\n',
    "low/CMakeLists.txt": "qk_library(qk_low GLOB *.cpp)\n",
    "mid/CMakeLists.txt": "# qk_library(qk_mid DEPS qk_high_a) was the old form\nqk_library(qk_mid GLOB *.cpp DEPS qk_low zlib)\n",
    "high/a/CMakeLists.txt": "qk_library(qk_high_a GLOB *.cpp DEPS qk_mid qk_high_b)\n",
    "high/b/CMakeLists.txt": "add_library(qk_high_b STATIC two.cpp)\ntarget_link_libraries(qk_high_b PUBLIC qk_low)\n",
    "win/CMakeLists.txt": 'if(WIN32)\n  qk_library(qk_win GLOB *.cpp DEPS qk_low "user32")\nendif()\n',
    "tests/CMakeLists.txt": "target_link_libraries(test_low PRIVATE qk_win qk_high_a)\n",
}


def make_tree(root, files, layers=LAYERS):
    for path, text in {**files, "tools/layers.txt": layers}.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def run_check(files, layers=LAYERS):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files, layers)
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayersTest(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run_check(CLEAN)
        self.assertEqual(code, 0, out)

    def test_each_fault_fails_with_its_line(self):
        cases = [
            ("upward include", {"low/value.cpp": '#include "low/value.h"\n#include "mid/model.h"\n'},
             'low/value.cpp:2: includes "mid/model.h": mid/ is above low/'),
            ("include from a higher layer's neighbour", {"mid/model.h": '#  include "high/b/two.h"\n'},
             'mid/model.h:1: includes "high/b/two.h": high/b/ is above mid/'),
            ("relative upward include", {"low/extra.h": '#include "../mid/model.h"\n'},
             'low/extra.h:1: includes "mid/model.h": mid/ is above low/'),
            ("a limited layer reaching above its limit", {"win/port.cpp": '#include "mid/model.h"\n'},
             'win/port.cpp:1: includes "mid/model.h": mid/ is above win/'),
            ("a product file including a test file", {"mid/helper.cpp": '#include "tests/low/value_test.cpp"\n'},
             'mid/helper.cpp:1: includes "tests/low/value_test.cpp", which is not part of the product'),
            ("a folder with no place", {"extra/new.cpp": '#include "low/value.h"\n'},
             "extra: extra/ has no place in the order (1 files in it or included from it)"),
            ("upward library in DEPS", {"low/CMakeLists.txt": "qk_library(qk_low GLOB *.cpp DEPS qk_mid)\n"},
             "low/CMakeLists.txt:1: qk_low links qk_mid: mid/ is above low/"),
            ("upward link on a later line of a call",
             {"high/b/CMakeLists.txt": "add_library(qk_high_b STATIC two.cpp)\n"
                                       "target_link_libraries(qk_high_b\n  PRIVATE qk_low\n  qk_win)\n"},
             "high/b/CMakeLists.txt:2: qk_high_b links qk_win: win/ is above high/b/"),
            ("a link cycle inside one layer",
             {"high/b/CMakeLists.txt": "qk_library(qk_high_b GLOB *.cpp DEPS qk_low qk_high_a)\n"},
             "high/a/CMakeLists.txt:1: link cycle: qk_high_a -> qk_high_b -> qk_high_a"),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                code, out = run_check({**CLEAN, **change})
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out.splitlines())

    def test_allowed_edge_lets_only_its_edge_through(self):
        tree = {**CLEAN,
                "low/value.cpp": '#include "mid/model.h"\n',
                "low/other.cpp": '#include "mid/model.h"\n'}
        allow = LAYERS + "allow low/value.cpp mid the reason, stated once\n"
        code, out = run_check(tree, allow)
        self.assertEqual(code, 1, out)
        self.assertEqual([line for line in out.splitlines() if "includes" in line],
                         ['low/other.cpp:1: includes "mid/model.h": mid/ is above low/'])
        code, out = run_check(tree, LAYERS + "allow low mid the folder's reason\n")
        self.assertEqual(code, 0, out)

    def test_allowed_link_by_library_name(self):
        tree = {**CLEAN,
                "low/CMakeLists.txt": "qk_library(qk_low GLOB *.cpp DEPS qk_mid_tables)\n",
                "mid/tables/CMakeLists.txt": "qk_library(qk_mid_tables GLOB *.cpp)\n"}
        code, out = run_check(tree, LAYERS + "allow qk_low qk_mid_tables until the cut\n")
        self.assertEqual(code, 0, out)
        code, out = run_check(tree, LAYERS + "allow qk_low qk_mid until the cut\n")
        self.assertIn("low/CMakeLists.txt:1: qk_low links qk_mid_tables: mid/ is above low/", out.splitlines())

    def test_stale_allowed_edge_fails(self):
        code, out = run_check(CLEAN, LAYERS + "allow low mid nothing uses this any more\n")
        self.assertEqual(code, 1, out)
        self.assertTrue(any(line.endswith("allowed edge low -> mid matches nothing; remove it")
                            for line in out.splitlines()), out)

    def test_malformed_order_is_refused(self):
        cases = [
            ("an allowed edge without its reason", LAYERS + "allow low mid\n", "needs FROM, TO and its reason"),
            ("a folder placed twice", LAYERS + "layer low\n", "'low' has a place already"),
            ("reaching a layer above", "layer low reaches mid\nlayer mid\n", "'mid' is not a layer below this one"),
            ("an unknown line", LAYERS + "layers mid\n", "unknown line kind 'layers'"),
        ]
        for name, layers, expected in cases:
            with self.subTest(name):
                code, out = run_check(CLEAN, layers)
                self.assertEqual(code, 2, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
