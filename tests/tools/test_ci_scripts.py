#!/usr/bin/env python3
"""Runs the scripts CI runs its test programs and fuzz targets with against fake build trees:
a program or target that is listed but missing fails the run, as a failed one does, and never
counts as passed.

    test_ci_scripts.py [unittest arguments]
"""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parents[2] / "tools"

PASSES = "#!/bin/sh\necho '[  PASSED  ] 3 tests.'\n"
FAILS = "#!/bin/sh\necho '[  FAILED  ] Suite.Case'\nexit 1\n"
# LeakSanitizer's tracer crashes at the first exit only; the second run passes.
LEAK_CHECKER_CRASHES_ONCE = """#!/bin/sh
mark="$(dirname "$0")/../crashed-once"
if [ ! -f "$mark" ]; then
  touch "$mark"
  echo '[  PASSED  ] 3 tests.'
  echo '==1==LeakSanitizer has encountered a fatal error.'
  exit 1
fi
echo '[  PASSED  ] 3 tests.'
"""
# A program whose second test fails after 400 lines of its own, between two passing tests that
# write lines too.
FAILS_AMONG_OTHERS = """#!/bin/sh
echo '[==========] Running 3 tests from 1 test suite.'
echo '[ RUN      ] Suite.Passes'
echo 'a passing test writes this'
echo '[       OK ] Suite.Passes (1 ms)'
echo '[ RUN      ] Suite.Fails'
i=1
while [ $i -le 400 ]; do echo "step $i"; i=$((i + 1)); done
echo 'Suite.cpp:9: Failure'
echo '[  FAILED  ] Suite.Fails (5 ms)'
echo '[ RUN      ] Suite.PassesToo'
i=1
while [ $i -le 100 ]; do echo "another step $i"; i=$((i + 1)); done
echo '[       OK ] Suite.PassesToo (1 ms)'
echo '[==========] 3 tests from 1 test suite ran. (7 ms total)'
echo '[  PASSED  ] 2 tests.'
echo '[  FAILED  ] 1 test, listed below:'
echo '[  FAILED  ] Suite.Fails'
echo
echo ' 1 FAILED TEST'
exit 1
"""
# A program that ends inside its second test (a sanitizer's report), the first having passed.
CRASHES_IN_A_TEST = """#!/bin/sh
echo '[ RUN      ] Suite.Passes'
echo 'a passing test writes this'
echo '[       OK ] Suite.Passes (1 ms)'
echo '[ RUN      ] Suite.Crashes'
echo 'the crashing test writes this'
echo '==1==ERROR: AddressSanitizer: heap-use-after-free'
exit 1
"""
FUZZ_PASSES = "#!/bin/sh\nexit 0\n"
FUZZ_FINDS = "#!/bin/sh\necho 'ERROR: AddressSanitizer: heap-buffer-overflow'\nexit 1\n"


def fake_tree(root, programs):
    """A build folder whose bin holds a script per program."""
    (root / "bin").mkdir(parents=True)
    for name, text in programs.items():
        path = root / "bin" / name
        path.write_text(text)
        path.chmod(0o755)
    return root


def run(script, *args):
    done = subprocess.run([str(TOOLS / script), *map(str, args)], capture_output=True, text=True, timeout=60,
                          env={**os.environ, "TV_JOBS": "2"})
    return done.returncode, done.stdout.splitlines()


def check_cases(test, script, tree_name, cases, *options):
    """Runs SCRIPT TREE OPTIONS LISTED... for each case over a fake tree of its files; expects its
    exit code and its output lines ({tree} standing for the tree's folder)."""
    for name, files, listed, code, lines in cases:
        with test.subTest(name), tempfile.TemporaryDirectory() as tmp:
            tree = fake_tree(Path(tmp) / tree_name, files)
            test.assertEqual(run(script, tree, *options, *listed), (code, [line.format(tree=tree) for line in lines]))


class RunSanitized(unittest.TestCase):
    CASES = [
        # name, programs in the tree, programs listed, exit code, lines expected
        ("all pass", {"test_a": PASSES, "test_b": PASSES}, ["test_a", "test_b"], 0,
         ["test_a: [  PASSED  ] 3 tests.", "test_b: [  PASSED  ] 3 tests."]),
        ("one listed is missing", {"test_a": PASSES}, ["test_a", "test_b"], 1,
         ["test_a: [  PASSED  ] 3 tests.", "test_b: MISSING from {tree}/bin"]),
        ("none listed exists", {}, ["test_a"], 1, ["test_a: MISSING from {tree}/bin"]),
        ("one fails", {"test_a": FAILS, "test_b": PASSES}, ["test_a", "test_b"], 1,
         ["test_a: FAILED", "[  FAILED  ] Suite.Case", "test_b: [  PASSED  ] 3 tests."]),
        ("the leak checker crashes at exit once", {"test_a": LEAK_CHECKER_CRASHES_ONCE}, ["test_a"], 0,
         ["test_a: the leak checker crashed at exit; running it again", "test_a: [  PASSED  ] 3 tests."]),
        # What the failed test wrote, its last 300 lines, and the summary; nothing of the others.
        ("a failed test among others", {"test_a": FAILS_AMONG_OTHERS}, ["test_a"], 1,
         ["test_a: FAILED", "[ RUN      ] Suite.Fails", "[ ... 102 earlier lines of Suite.Fails left out ... ]"] +
         [f"step {i}" for i in range(103, 401)] +
         ["Suite.cpp:9: Failure", "[  FAILED  ] Suite.Fails (5 ms)",
          "[==========] 3 tests from 1 test suite ran. (7 ms total)", "[  PASSED  ] 2 tests.",
          "[  FAILED  ] 1 test, listed below:", "[  FAILED  ] Suite.Fails", "", " 1 FAILED TEST"]),
        ("a test that never ends", {"test_a": CRASHES_IN_A_TEST}, ["test_a"], 1,
         ["test_a: FAILED", "[ RUN      ] Suite.Crashes", "the crashing test writes this",
          "==1==ERROR: AddressSanitizer: heap-use-after-free"]),
    ]

    def test_each_listed_program_passes_or_the_run_fails(self):
        check_cases(self, "run_sanitized.sh", "build-asan", self.CASES)


class Fuzz(unittest.TestCase):
    CASES = [
        # name, targets in the tree, targets named, exit code, lines expected
        ("every named one runs", {"fuzz_a": FUZZ_PASSES, "fuzz_b": FUZZ_PASSES}, ["fuzz_a", "fuzz_b"], 0,
         ["-- fuzz_a", "-- fuzz_b"]),
        ("a named one is missing", {"fuzz_a": FUZZ_PASSES}, ["fuzz_a", "fuzz_b"], 1,
         ["-- fuzz_b: MISSING from {tree}/bin", "-- fuzz_a"]),
        ("none named exists", {}, ["fuzz_a"], 1,
         ["-- fuzz_a: MISSING from {tree}/bin", "no fuzz target to run in {tree}/bin"]),
        ("none named and none there", {}, [], 1, ["no fuzz target to run in {tree}/bin"]),
        ("none named: every one there runs", {"fuzz_a": FUZZ_PASSES}, [], 0, ["-- fuzz_a"]),
        ("one finds a fault", {"fuzz_a": FUZZ_FINDS}, ["fuzz_a"], 1,
         ["-- fuzz_a", "ERROR: AddressSanitizer: heap-buffer-overflow"]),
    ]

    def test_each_named_target_runs_or_the_run_fails(self):
        # Each for one second.
        check_cases(self, "fuzz.sh", "build-fuzz", self.CASES, 1)


if __name__ == "__main__":
    unittest.main()
