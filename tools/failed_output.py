#!/usr/bin/env python3
"""What a failed sanitizer program's log says, for CI's output (tools/run_sanitized.sh).

    failed_output.py --root SOURCE_DIR LOG

First each sanitizer report: the test it stood in, its heading, the first frames of each of its
stacks that lie in our code (files under SOURCE_DIR) and its SUMMARY line; a report the same as
one shown before (the same race hit again) is counted, not shown. Then, as before, each failed
test's own lines from its "[ RUN      ]" line to its "[  FAILED  ]" line (a test that never
ended, by a crash, to the end of the log), then the summary's first lines (a leak report follows
it). With neither a failed test nor a summary, the log's last lines.

ThreadSanitizer fails no test: it reports, lets the test pass and fails the program at exit, so
its reports are the only word of where a race is. Reports are found by their lines, wherever they
stand: output of other threads may interleave with them.

A test may print the whole output of a test program it started (a two-program pilot prints the
joining program's into its failure message). Those lines are the test's, not tests of the log's
own: a report among them stands in the test that printed it, and in its part the started
program's output shows as this shows a log, its failed tests' lines and its summary.

Frames name our files under SOURCE_DIR or under /tessvar, the name the build gives the source
folder in debug information (cmake/Toolchain.cmake), whichever folder compiled an object.

The bounds keep a runaway log from flooding CI's output; the whole log is kept (CI moves it to
ci-logs/).
"""

import argparse
import collections
import os
import re
import sys

PART = 300  # lines of one report, of one failed test (its last ones), of the summary
TOTAL = 3000  # lines of the reports and the failed tests together
TAIL = 60  # lines of a log with neither a failed test nor a summary
FRAMES = 3  # frames in our code shown of each stack of a report

RUN = re.compile(r"^\[ RUN      \] (.*)")
ENDED = re.compile(r"^\[       OK \] |^\[  SKIPPED \] ")
FAILED = re.compile(r"^\[  FAILED  \] ")
SUMMARY_START = re.compile(r"^\[==========\] .* ran\.")
# A test's own end line names it and its time: "[  FAILED  ] Suite.Name (5 ms)", "[  FAILED  ]
# In/Suite.Name/0, where GetParam() = 4 (5 ms)"; the summary's list names it without a time.
END_OF = re.compile(r"^\[ *(?:OK|SKIPPED|FAILED) *\] ([^\s,]+).* \(\d+ ms\)$")
# The first line of the output of a test program a test started and printed.
PROGRAM_START = re.compile(r"^Note: Google Test filter = |^Running main\(\) from |^\[==========\] Running |"
                           r"^\[ RUN      \] ")
# Lines that may follow a started program's summary: its list of failed tests, its counts, what
# a sanitizer says at its exit.
PROGRAM_TAIL = re.compile(r"^$|^\[  (PASSED|FAILED|SKIPPED) *\] |^ \d+ FAILED TESTS?$|^  YOU HAVE \d+ DISABLED TESTS?$|"
                          r"^=+$|^[A-Za-z]*Sanitizer: |^==\d+==|^HINT: ")
# "==1==ERROR: AddressSanitizer: ...", "WARNING: ThreadSanitizer: data race (pid=1)",
# "==1==ERROR: LeakSanitizer: detected memory leaks", "file.cpp:3:47: runtime error: ...".
REPORT_START = re.compile(r"(ERROR|WARNING): [A-Za-z]*Sanitizer: |: runtime error: ")
REPORT_END = re.compile(r"SUMMARY: [A-Za-z]*Sanitizer: ")
FRAME = re.compile(r"^\s*#\d+ ")
# The line before a stack that says whose it is: ThreadSanitizer's are indented by two spaces
# ("  Previous write of size 4 at 0x... by thread T1:", "  Thread T2 (...) created by main thread
# at:"), the others' are not ("READ of size 4 at ...", "freed by thread T0 here:", "Direct leak
# of 32 byte(s) in 1 object(s) allocated from:").
STACK_HEADING = re.compile(r"^  \S|^(READ|WRITE) of size |^(freed|previously allocated|allocated) by |"
                           r"^(Direct|Indirect) leak of |^Thread T\d+ ")
# A frame's source file and line: " /path/file.cpp:21 (module+0x1)" (GCC's ThreadSanitizer),
# " /path/file.cpp:71:3" (Clang's). A frame of a library without lines names its module in
# parentheses, which this does not take.
SOURCE = re.compile(r" (/[^\s()]+?):\d+(?::\d+)?(?=\s|$)")
# What differs between two hits of the same fault: addresses, process, thread and mutex numbers,
# the depth of a frame.
VARYING = [(re.compile(r"0x[0-9a-fA-F]+"), "0x"), (re.compile(r"\b(pid|tid)=\d+"), r"\1="),
           (re.compile(r"\b([TM])\d+\b"), r"\1"), (re.compile(r"==\d+=="), "===="),
           (re.compile(r"#\d+ "), "# ")]


# The source folder as debug information names it (cmake/Toolchain.cmake).
BUILT_ROOT = "/tessvar/"


class OurCode:
    """Tells frames of our code: a source file under the source folder, or under the name debug
    information gives it (once "build-asan/../tests/x.cpp" is resolved)."""

    def __init__(self, root):
        self.roots = (os.path.normpath(root) + "/", BUILT_ROOT)

    def __call__(self, frame):
        return any(os.path.normpath(match.group(1)).startswith(self.roots) for match in SOURCE.finditer(frame))


class Report:
    """One sanitizer report: the lines CI shows of it, at most PART with its head line."""

    def __init__(self, where, heading):
        self.where = where
        self.lines = [heading]  # the heading, then each stack's heading and frames in our code
        self.left_out = 0  # lines past PART
        self.summary = None
        self.stack_heading = None  # the heading of the stack being read, until a frame of ours shows it
        self.ours = 0  # frames of ours shown of the stack being read
        self.frames = 0
        self.shown_frames = 0

    def add(self, line, ours):
        if FRAME.match(line):
            self.frames += 1
            if self.ours < FRAMES and ours(line):
                if self.stack_heading is not None:
                    self.keep(self.stack_heading)
                    self.stack_heading = None
                self.keep(line)
                self.ours += 1
                self.shown_frames += 1
        elif STACK_HEADING.match(line):
            self.stack_heading = line
            self.ours = 0

    def keep(self, line):
        # Room for the head line, the note of what is left out and the SUMMARY line.
        if len(self.lines) < PART - 3:
            self.lines.append(line)
        else:
            self.left_out += 1

    def end(self, summary=None):
        if self.frames and not self.shown_frames:
            self.lines.append("  (no frame of it lies in our code)")
        self.summary = summary

    def show(self):
        lines = [f"[ sanitizer report {self.where} ]"] + self.lines
        if self.left_out:
            lines.append(f"[ ... {self.left_out} more lines of this report left out ... ]")
        if self.summary is not None:
            lines.append(self.summary)
        return lines

    def key(self):
        """What two hits of the same fault share: its lines but what varies between hits, in any
        order (two threads racing on one line swap roles from hit to hit)."""
        lines = []
        for line in self.lines + [self.summary or ""]:
            for pattern, replacement in VARYING:
                line = pattern.sub(replacement, line)
            lines.append(line)
        return tuple(sorted(lines))


class Reports:
    """The distinct reports of a log, in the order of their first hit, with the hits of each:
    one race can be reported hundreds of times. Past TOTAL distinct ones, which could never all
    be shown, the rest are only counted."""

    def __init__(self):
        self.distinct = {}  # key: [the first Report, its hits, where they stood]
        self.not_kept = 0  # hits of reports past TOTAL distinct ones

    def add(self, report):
        key = report.key()
        if key in self.distinct:
            seen = self.distinct[key]
            seen[1] += 1
            seen[2].add(report.where)
        elif len(self.distinct) < TOTAL:
            self.distinct[key] = [report, 1, {report.where}]
        else:
            self.not_kept += 1

    def show(self, room):
        """Each distinct report, all of them in at most ROOM lines (and the note of those left
        out)."""
        out = []
        left_out = self.not_kept
        for report, hits, places in self.distinct.values():
            lines = report.show()
            if hits > 1:
                where = report.where if len(places) == 1 else f"in {len(places)} places"
                lines.append(f"[ ... the same report {hits - 1} more times, {where}, left out ... ]")
            if len(out) + len(lines) > room:
                left_out += hits
            else:
                out += lines
        if left_out:
            out.append(f"[ ... {left_out} more sanitizer reports left out here: the log holds them ... ]")
        return out


class Program:
    """The tests of one test program's lines: each failed test's part (its head line, the count of
    its lines left out and its last PART lines) and the summary's lines. A test program that a
    running test started and printed is read by a Program of its own, which stands among the
    test's lines."""

    def __init__(self):
        self.parts = []
        self.summary = []
        self.test = None  # the test running, or the last one run
        self.running = self.in_summary = self.in_report = False
        self.head, self.part, self.own, self.left_out = None, None, 0, 0
        self.started = None  # the program the running test started, while its lines come
        self.lines = 0
        self.last = collections.deque(maxlen=TAIL)

    def where(self):
        """Where a report standing here stood: the test of this program's own, not one of a
        program it started."""
        if self.in_summary:
            return "at exit"
        if self.test is None:
            return "outside any test"
        return f"in {self.test}" if self.running else f"after {self.test} ended"

    def add(self, line):
        self.lines += 1
        self.last.append(line)
        if REPORT_START.search(line):
            self.in_report = True
        elif REPORT_END.search(line):
            self.in_report = False
        if self.started:
            if self.started_goes_on(line):
                self.started.add(line)
                return
            self.started.end()
            self.keep(self.started)
            self.started = None
        if self.running and PROGRAM_START.match(line):
            self.started = Program()
            self.started.add(line)
            return
        match = RUN.match(line)
        if match:
            self.test, self.running = match.group(1), True
            self.head, self.part, self.own, self.left_out = line, collections.deque(), 0, 0
        elif self.running and (ENDED.match(line) or FAILED.match(line)):
            self.running = False
            if FAILED.match(line):
                self.keep(line)
                self.parts.append((self.test, self.head, self.left_out, list(self.part)))
        elif self.running:
            self.keep(line)
        elif SUMMARY_START.match(line):
            self.in_summary = True
        if self.in_summary and not self.running and len(self.summary) < PART:
            self.summary.append(line)

    def started_goes_on(self, line):
        """Whether LINE is the started program's: until the running test's own end line, and past
        the started program's summary only what may follow a summary."""
        started = self.started
        end = END_OF.match(line)
        if end and end.group(1) == self.test and not (started.running and started.test == self.test):
            return False
        if not started.in_summary or started.running:
            return True
        return started.in_report or bool(PROGRAM_TAIL.match(line) or REPORT_START.search(line))

    def keep(self, item):
        """Keeps a line of the running test, or a program it started, within the test's last
        PART lines of its own."""
        self.part.append(item)
        if isinstance(item, str):
            self.own += 1
        while self.own > PART:
            dropped = self.part.popleft()
            if isinstance(dropped, str):
                self.own -= 1
                self.left_out += 1
            else:
                self.left_out += dropped.lines

    def end(self):
        """At the end of the lines: a test still running never ended, and is shown too."""
        if self.started:
            self.started.end()
            self.keep(self.started)
            self.started = None
        if self.running:
            self.parts.append((self.test, self.head, self.left_out, list(self.part)))


def read_log(lines, ours):
    """The log's reports and its Program."""
    reports = Reports()
    program = Program()
    report = None
    for line in lines:
        line = line.rstrip("\n")
        if REPORT_START.search(line):
            if report:
                report.end()
                reports.add(report)
            report = Report(program.where(), line)
        elif report and REPORT_END.search(line):
            report.end(line)
            reports.add(report)
            report = None
        elif report:
            report.add(line, ours)
        program.add(line)
    if report:
        report.end()
        reports.add(report)
    program.end()
    return reports, program


def show_program(program, room):
    """What a log's Program shows: each failed test's part, until ROOM lines of them are printed,
    then the summary; with neither, the last lines."""
    out = show_parts(program.parts, room) + program.summary
    if not program.parts and not program.summary:
        out += list(program.last)
    return out


def show_parts(parts, room):
    """Each failed test's part, until ROOM lines of them are printed; returns the lines. A program
    the test started shows as a log does, in its place among the test's lines."""
    out = []
    printed = 0
    for test, head, before, items in parts:
        if printed >= room:
            out.append(f"[ ... what {test} wrote is left out here: the log holds it ... ]")
            continue
        out.append(head)
        if before:
            out.append(f"[ ... {before} earlier lines of {test} left out ... ]")
        for item in items:
            if isinstance(item, str):
                out.append(item)
                printed += 1
                continue
            shown = show_program(item, max(room - printed, 0))
            out.append(f"[ ... {item.lines} lines of a test program it started, shown as a log is: ... ]")
            out += shown
            out.append("[ ... the end of that program's lines ... ]")
            printed += len(shown) + 2
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True, help="the source folder the program was built from")
    parser.add_argument("log")
    args = parser.parse_args()
    with open(args.log, errors="replace") as log:
        reports, program = read_log(log, OurCode(args.root))
    out = reports.show(TOTAL)
    out += show_program(program, TOTAL - len(out))
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main()
