#!/usr/bin/env python3
"""Runs the scripts CI runs its test programs and fuzz targets with against fake build trees:
a program or target that is listed but missing fails the run, as a failed one does, and never
counts as passed. And what CI shows of a failed sanitizer program's log, on canned logs.

    test_ci_scripts.py [unittest arguments]
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOLS = Path(__file__).resolve().parents[2] / "tools"
# Real logs of sanitizer programs with planted faults (a race, a use after free, an overflow, a
# leak, a use after free and a failure in programs that pilots started), trimmed, their paths
# moved under ROOT, the folder the programs were built in. Programs built since the source folder
# is named BUILT_ROOT in debug information name their frames so.
LOGS = Path(__file__).resolve().parent / "sanitizer_logs"
ROOT = "/home/ci/tessvar"
BUILT_ROOT = "/tessvar"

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
        # The report first, with the test it stood in, then the test's lines.
        ("a test that never ends", {"test_a": CRASHES_IN_A_TEST}, ["test_a"], 1,
         ["test_a: FAILED", "[ sanitizer report in Suite.Crashes ]",
          "==1==ERROR: AddressSanitizer: heap-use-after-free", "[ RUN      ] Suite.Crashes",
          "the crashing test writes this", "==1==ERROR: AddressSanitizer: heap-use-after-free"]),
    ]

    def test_each_listed_program_passes_or_the_run_fails(self):
        check_cases(self, "run_sanitized.sh", "build-asan", self.CASES)

    def test_a_race_fails_the_run_and_shows_where_it_is(self):
        # ThreadSanitizer lets every test pass and fails the program at its exit. The program's
        # frames are in this source folder.
        source = TOOLS.parent
        with tempfile.TemporaryDirectory() as tmp:
            log = Path(tmp) / "canned.log"
            log.write_text((LOGS / "tsan_race.log").read_text().replace(ROOT, str(source)))
            tree = fake_tree(Path(tmp) / "build-tsan", {"test_a": f"#!/bin/sh\ncat '{log}'\nexit 66\n"})
            code, lines = run("run_sanitized.sh", tree, "test_a")
        self.assertEqual(code, 1)
        self.assertEqual(lines[:2], ["test_a: FAILED", "[ sanitizer report in Planted.Race ]"])
        self.assertIn(f"    #0 Bump {source}/tests/core/PlantedTest.cpp:22 (test_core+0x72832)", lines)
        self.assertIn(f"SUMMARY: ThreadSanitizer: data race {source}/tests/core/PlantedTest.cpp:22 in Bump", lines)


def failed_output(log_text, root=ROOT):
    """What CI shows of a failed program's log (built under ROOT), split into the sanitizer reports
    and the rest (the failed tests' lines and the summary, as before reports were shown)."""
    with tempfile.TemporaryDirectory() as tmp:
        log = Path(tmp) / "test.log"
        log.write_text(log_text)
        done = subprocess.run([sys.executable, "-B", str(TOOLS / "failed_output.py"), "--root", root, str(log)],
                              capture_output=True, text=True, timeout=60, check=True)
    lines = done.stdout.splitlines()
    reports = 0
    while reports < len(lines) and not lines[reports].startswith(("[ RUN      ] ", "[==========] ", "[ ... what ")):
        reports += 1
    return lines[:reports], lines[reports:]


FRAME = re.compile(r"^\s*#\d+ ")
SOURCE = re.compile(r" (/\S+?):(\d+(?::\d+)?)(?=\s|$)")


def frames_shown(lines):
    """The file:line of each frame line, relative to ROOT or BUILT_ROOT ("?" for a frame without
    one)."""
    shown = []
    for line in lines:
        if FRAME.match(line):
            match = SOURCE.search(line)
            if not match:
                shown.append("?")
                continue
            path = os.path.normpath(match.group(1))
            root = BUILT_ROOT if path.startswith(BUILT_ROOT + "/") else ROOT
            shown.append(os.path.relpath(path, root) + ":" + match.group(2))
    return shown


def in_order(lines, wanted):
    """Whether each of WANTED stands among LINES, in that order."""
    rest = iter(lines)
    return all(any(line == item for line in rest) for item in wanted)


class FailedOutput(unittest.TestCase):
    PLANTED = "tests/core/PlantedTest.cpp"
    CASES = [
        # log, where the report stood, its heading's start, the frames of ours shown (the others
        # are the standard library's, the sanitizer runtime's, GoogleTest's), where in the log
        # the rest starts (it runs to the log's end)
        ("tsan_race.log", "in Planted.Race", "WARNING: ThreadSanitizer: data race (pid=",
         [f"{PLANTED}:22", f"{PLANTED}:31", f"{PLANTED}:23", f"{PLANTED}:30"], "[==========] 3 tests"),
        # Three other threads write lines all through the report, some into its lines.
        ("tsan_interleaved.log", "in Planted.RaceAmongOtherThreadsOutput", "WARNING: ThreadSanitizer: data race (pid=",
         [f"{PLANTED}:22", f"{PLANTED}:48", f"{PLANTED}:23", f"{PLANTED}:47"], "[==========] 1 test"),
        # The program ends in the test: its lines hold the report whole.
        ("asan_use_after_free.log", "in Planted.UseAfterFree", "==23712==ERROR: AddressSanitizer: heap-use-after-free",
         [f"{PLANTED}:71:3", "tests/support/TestMain.cpp:35:22", f"{PLANTED}:70:3", f"{PLANTED}:68:23"],
         "[ RUN      ] Planted.UseAfterFree"),
        # The report is one line, with our file and line in it.
        ("ubsan_overflow.log", "in Planted.Overflow", "/home/ci/tessvar/core/Planted.cpp:3:47: runtime error: signed",
         [], "[ RUN      ] Planted.Overflow"),
        ("lsan_leak.log", "at exit", "==23768==ERROR: LeakSanitizer: detected memory leaks",
         [f"{PLANTED}:83:16", f"{PLANTED}:85:17", f"{PLANTED}:83:20", f"{PLANTED}:85:43", f"{PLANTED}:85:39"],
         "[==========] 3 tests"),
        # Built in a second worktree, which ccache handed the test support compiled in the first:
        # its frames name BUILT_ROOT, as every frame of ours now does.
        ("asan_other_worktree.log", "in PlantedSupport.ReadAfterFree",
         "==15537==ERROR: AddressSanitizer: heap-use-after-free",
         ["tests/support/TestSupport.cpp:111:10", "tests/core/PlantedSupportTest.cpp:5:39",
          "tests/support/TestMain.cpp:19:22", "tests/support/TestSupport.cpp:110:3",
          "tests/core/PlantedSupportTest.cpp:5:39", "tests/support/TestSupport.cpp:109:17",
          "tests/core/PlantedSupportTest.cpp:5:39"],
         "[ RUN      ] PlantedSupport.ReadAfterFree"),
    ]

    def test_each_report_shows_its_test_our_frames_and_summary(self):
        for name, where, heading, frames, rest_from in self.CASES:
            with self.subTest(name):
                log = (LOGS / name).read_text().splitlines()
                reports, rest = failed_output("\n".join(log) + "\n")
                self.assertEqual(reports[0], f"[ sanitizer report {where} ]")
                self.assertTrue(reports[1].startswith(heading), reports[1])
                self.assertEqual(frames_shown(reports), frames)
                self.assertEqual(reports[-1], next(line for line in log if line.startswith("SUMMARY: ")))
                start = next(i for i, line in enumerate(log) if line.startswith(rest_from))
                self.assertEqual(rest, log[start:])

    def test_a_report_with_no_frame_of_ours_says_so(self):
        # As a race between threads of a library would show.
        reports, _ = failed_output((LOGS / "tsan_race.log").read_text(), root="/home/ci/other")
        self.assertEqual(reports[2:], ["  (no frame of it lies in our code)",
                                       "SUMMARY: ThreadSanitizer: data race /home/ci/tessvar/tests/core/PlantedTest.cpp:22 in Bump"])

    def test_a_repeated_report_shows_once_with_its_count(self):
        # The same race twelve times, the two threads swapping roles now and then.
        reports, _ = failed_output((LOGS / "tsan_repeated.log").read_text())
        self.assertEqual(reports[0], "[ sanitizer report in Planted.RaceRepeated ]")
        self.assertEqual(reports.count(reports[0]), 1)
        self.assertEqual(frames_shown(reports), [f"{self.PLANTED}:55", f"{self.PLANTED}:62", f"{self.PLANTED}:55",
                                                 f"{self.PLANTED}:61", f"{self.PLANTED}:60"])
        self.assertEqual(reports[-1], "[ ... the same report 11 more times, in Planted.RaceRepeated, left out ... ]")

    def test_a_long_report_keeps_its_heading_and_summary_within_its_bound(self):
        # 400 more leaks, each from its own line: 2 lines each.
        log = (LOGS / "lsan_leak.log").read_text()
        leak = ("Direct leak of 8 byte(s) in 1 object(s) allocated from:\n"
                "    #0 0x55a307ec3b0d in operator new(unsigned long) (/home/ci/tessvar/build-asan/bin/test_core+0x2cbafd)\n"
                "    #1 0x55a307ec4394 in TestBody() /home/ci/tessvar/tests/core/PlantedTest.cpp:{}:17\n\n")
        log = log.replace("SUMMARY: ", "".join(leak.format(1000 + i) for i in range(400)) + "SUMMARY: ", 1)
        reports, rest = failed_output(log)
        self.assertEqual(len(reports), 300)
        self.assertEqual(reports[1], "==23768==ERROR: LeakSanitizer: detected memory leaks")
        # Of the heading and 405 leaks' 810 lines, 297 shown.
        self.assertEqual(reports[-2:], ["[ ... 514 more lines of this report left out ... ]",
                                        "SUMMARY: AddressSanitizer: 205 byte(s) leaked in 5 allocation(s)."])
        self.assertEqual(rest[0], "[==========] 3 tests from 2 test suites ran. (9 ms total)")

    def test_many_reports_stay_within_the_bound_of_all(self):
        # 400 races, each on its own line: 9 lines each.
        log = (LOGS / "tsan_race.log").read_text()
        start, end = log.index("==================\n"), log.rindex("==================\n") + 19
        race = log[start:end]
        races = "".join(race.replace("PlantedTest.cpp:22 ", f"PlantedTest.cpp:{1000 + i} ") for i in range(400))
        reports, rest = failed_output(log[:start] + races + log[end:])
        # As many as fill the 3000 lines, and the note of the others.
        self.assertGreater(len(reports) - 1, 3000 - 9)
        self.assertLessEqual(len(reports) - 1, 3000)
        shown = reports.count("[ sanitizer report in Planted.Race ]")
        self.assertEqual(reports[-1], f"[ ... {400 - shown} more sanitizer reports left out here: the log holds them ... ]")
        self.assertEqual(rest[-1], "ThreadSanitizer: reported 1 warnings")

    def test_a_program_a_test_started_and_printed_stays_that_tests(self):
        # Two pilots' joining programs fail, each printed whole into its pilot's failure message:
        # one an expectation, with its summary; the other a use after free, ending in its test.
        log = (LOGS / "asan_started_program.log").read_text().splitlines()
        reports, rest = failed_output("\n".join(log) + "\n")
        pilot = "InTheTurnOf/MultiplayerPilotEndTest.EachMachineShowsOneEndWindowAndNoErrorBox/"
        child = "MultiplayerPilotChild.DISABLED_JoinsAndMeetsTheEnd"
        source = f"{ROOT}/tests/program/MultiplayerPilotTest.cpp"
        # The joining program's report stands in the pilot that printed it.
        self.assertEqual([line for line in reports if line.startswith("[ sanitizer report ")],
                         [f"[ sanitizer report in {pilot}Host ]"])
        self.assertEqual(frames_shown(reports), ["tests/program/MultiplayerPilotTest.cpp:1409:25",
                                                 "tests/support/TestMain.cpp:19:22",
                                                 "tests/program/MultiplayerPilotTest.cpp:1408:5",
                                                 "tests/program/MultiplayerPilotTest.cpp:1407:19"])
        # Each failed pilot's part holds its own failure lines (file and line, the values) around
        # what its joining program shows, and ends with its own end line.
        ended = {name: next(line for line in log if line.startswith(f"[  FAILED  ] {pilot}{name}, ") and
                            line.endswith(" ms)")) for name in ("Client", "Host")}
        self.assertEqual(rest[0], f"[ RUN      ] {pilot}Client")
        client = rest[:rest.index(ended["Client"]) + 1]
        self.assertTrue(in_order(client, [f"{source}:391: Failure", "  Actual: false", f"[ RUN      ] {child}",
                                          f"{source}:1405: Failure", f"[  FAILED  ] {child}", f"{source}:392: Failure",
                                          f"{source}:412: Failure", ended["Client"]]), client)
        self.assertEqual(rest[len(client)], f"[ RUN      ] {pilot}Host")
        host = rest[len(client):rest.index(ended["Host"]) + 1]
        self.assertTrue(in_order(host, [f"{source}:391: Failure", "  Actual: false", f"[ RUN      ] {child}",
                                        next(line for line in log if "ERROR: AddressSanitizer" in line),
                                        f"{source}:392: Failure", ended["Host"]]), host)
        # Then the log's own summary, whole.
        start = next(i for i, line in enumerate(log) if line.startswith("[==========] 3 tests"))
        self.assertEqual(rest[len(client) + len(host):], log[start:])

    def test_a_report_between_tests_names_the_test_before_it(self):
        # A race in a suite's set-up, before its first test, and one in its tear-down.
        reports, _ = failed_output((LOGS / "tsan_between_tests.log").read_text())
        self.assertEqual([line for line in reports if line.startswith("[ sanitizer report ")],
                         ["[ sanitizer report outside any test ]", "[ sanitizer report after PlantedSuite.Passes ended ]"])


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
