#!/usr/bin/env python3
"""The marker list on small trees made here: markers are listed by key with the comment
lines that carry on from them, and a marker in an old form or with a key not in the list
makes the lister fail and name it."""

import os
import subprocess
import sys
import tempfile
import unittest

LISTER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "list_markers.py")

KEYS = """\
# key, then the issue's title
alpha   The alpha issue
beta    The beta issue
later   An issue not filed yet
"""

CLEAN = {
    "core/one.cpp": ("// Minimal form (alpha): no alpha yet; the table\n"
                     "// stays empty until it comes.\n"
                     "int table;\n"
                     "int spare; // Minimal form (beta): no spare.\n"
                     "/* Minimal form (beta): closed on its line. */\n"
                     "// not part of it\n"
                     "// An unrelated comment after the code.\n"),
    "core/two.h": ("    /* Minimal form (alpha): a block comment\n"
                   "     * on two lines. */\n"
                   "    // Minimal form (beta): first of two\n"
                   "    // Minimal form (alpha): second, not part of the first\n"
                   "// Minimal form (beta, later): waits for two issues\n"),
    "tests/core/one_test.cpp": "// Minimal form: tests are not the product\n",
}


def run_lister(files, keys=KEYS, *args):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**files, "tools/marker_keys.txt": keys}.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, LISTER, "--root", root, *args], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class ListMarkersTest(unittest.TestCase):
    def test_markers_listed_by_key_with_their_comment(self):
        code, out = run_lister(CLEAN)
        self.assertEqual(code, 0, out)
        self.assertEqual(out.strip().splitlines(), [
            "alpha: The alpha issue (3)",
            "  core/one.cpp:1: no alpha yet; the table stays empty until it comes.",
            "  core/two.h:1: a block comment on two lines.",
            "  core/two.h:4: second, not part of the first",
            "",
            "beta: The beta issue (4)",
            "  core/one.cpp:4: no spare.",
            "  core/one.cpp:5: closed on its line.",
            "  core/two.h:3: first of two",
            "  core/two.h:5: waits for two issues",
            "",
            "later: An issue not filed yet (1)",
            "  core/two.h:5: waits for two issues",
        ])

    def test_one_key(self):
        code, out = run_lister(CLEAN, KEYS, "--key", "beta")
        self.assertEqual(code, 0, out)
        self.assertNotIn("alpha", out)
        self.assertIn("  core/one.cpp:4: no spare.", out.splitlines())

    def test_markers_without_a_known_key_fail(self):
        cases = [
            ("the old form", "// Minimal form: no key\n", "core/new.cpp:1: old form"),
            ("the old plural", "// Minimal forms of the neighbours (see one.h).\n", "core/new.cpp:1: old form"),
            ("a mention in prose", "// x\n// Every item is a minimal form, replaced later.\n", "core/new.cpp:2: old form"),
            ("a key with a space", "// Minimal form (issue alpha): no\n", "core/new.cpp:1: old form"),
            ("an unknown key", "int z; // Minimal form (gamma): no gamma\n", "core/new.cpp:1: unknown key 'gamma'"),
            ("an unknown second key", "// Minimal form (alpha, gamma): no gamma\n", "core/new.cpp:1: unknown key 'gamma'"),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                code, out = run_lister({**CLEAN, "core/new.cpp": text})
                self.assertEqual(code, 1, out)
                self.assertTrue(any(line.startswith(expected) for line in out.splitlines()), out)
                self.assertIn("beta: The beta issue (4)", out)

    def test_malformed_key_list_is_refused(self):
        cases = [
            ("a key twice", KEYS + "alpha  Again\n", "'alpha' is listed twice"),
            ("a key without its title", KEYS + "gamma\n", "'gamma' needs its issue's title"),
            ("a key that is not a word", KEYS + "Big_Key  A title\n", "'Big_Key' is not a key"),
        ]
        for name, keys, expected in cases:
            with self.subTest(name):
                code, out = run_lister(CLEAN, keys)
                self.assertEqual(code, 2, out)
                self.assertIn(expected, out)
        code, out = run_lister(CLEAN, KEYS, "--key", "gamma")
        self.assertEqual(code, 2, out)
        self.assertIn("'gamma' is not in the key list", out)


if __name__ == "__main__":
    unittest.main()
