#!/usr/bin/env python3
"""The include-cycle check catches what it is there for: each case writes a
small tree and a list of allowed cycles into a temporary folder, runs the
check over them and expects it to fail naming the units, or to pass.

Usage: include_cycles_test.py CHECK   (the path of include_cycles.py)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = None

# A tree with one allowed cycle, a/A <-> a/B, and a unit outside it.
BASE = {
    "a/A.h": '#include "a/B.h"\n',
    "a/A.cpp": '#include "a/A.h"\n',
    "a/B.h": "struct B;\n",
    "a/B.cpp": '#include "a/B.h"\n#include "A.h"\n',
    "a/C.h": '#include "a/A.h"\n',
    "b/D.h": '#include "a/C.h"\n',
}
ALLOWED = "# the cycle that is there\na/A a/B\n"


class IncludeCycles(unittest.TestCase):
    def run_check(self, changes, allowed=ALLOWED):
        root = tempfile.mkdtemp()
        try:
            files = dict(BASE)
            files.update(changes)
            for path, text in files.items():
                if text is None:
                    continue
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            with open(os.path.join(root, "allowed.txt"), "w") as f:
                f.write(allowed)
            p = subprocess.run([sys.executable, CHECK, root, os.path.join(root, "allowed.txt")],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            return p.returncode, p.stdout
        finally:
            shutil.rmtree(root)

    def expect_fail(self, changes, *names, allowed=ALLOWED):
        code, out = self.run_check(changes, allowed)
        self.assertNotEqual(code, 0, out)
        for name in names:
            self.assertIn(name, out)

    def test_the_allowed_cycle_passes(self):
        code, out = self.run_check({})
        self.assertEqual(code, 0, out)

    def test_a_unit_joining_the_cycle_through_its_header_fails(self):
        self.expect_fail({"a/B.h": '#include "a/C.h"\n'}, "new in a cycle: a/C")

    def test_a_unit_joining_through_its_source_file_fails(self):
        self.expect_fail({"a/A.cpp": '#include "b/D.h"\n', "b/D.cpp": '#include "a/A.h"\n'},
                         "new in a cycle: a/C b/D")

    def test_an_include_beside_the_file_counts(self):
        self.expect_fail({"b/E.h": '#include "F.h"\n', "b/F.h": '#include "E.h"\n'}, "b/E b/F")

    def test_a_new_cycle_of_its_own_fails(self):
        self.expect_fail({"b/D.cpp": '#include "b/G.h"\n', "b/G.h": '#include "b/D.h"\n'}, "b/D b/G")

    def test_two_allowed_cycles_becoming_one_fails(self):
        allowed = ALLOWED + "b/G b/H\n"
        changes = {"b/G.h": '#include "b/H.h"\n', "b/H.h": '#include "b/G.h"\n'}
        code, out = self.run_check(changes, allowed)
        self.assertEqual(code, 0, out)
        changes["a/B.cpp"] = BASE["a/B.cpp"] + '#include "b/G.h"\n'
        changes["b/H.cpp"] = '#include "a/A.h"\n'
        self.expect_fail(changes, "have become one", "a/A a/B b/G b/H", allowed=allowed)

    def test_a_unit_that_left_its_cycle_must_leave_the_list(self):
        self.expect_fail({"a/B.cpp": '#include "a/B.h"\n'}, "a/A: in no include cycle", "a/B: in no include cycle")

    def test_includes_of_other_libraries_and_build_folders_are_not_ours(self):
        code, out = self.run_check({
            # a/C would join the cycle if an include of <...> counted.
            "a/B.h": "#include <a/C.h>\n#include \"QString\"\n",
            "build/X.h": '#include "build/Y.h"\n',
            "build/Y.h": '#include "build/X.h"\n',
            "out/CMakeCache.txt": "",
            "out/X.h": '#include "out/Y.h"\n',
            "out/Y.h": '#include "out/X.h"\n',
        })
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    CHECK = os.path.abspath(sys.argv.pop(1))
    unittest.main()
