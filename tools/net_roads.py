#!/usr/bin/env python3
"""Plays network roads of tessvar-sim many times, each road a host and its clients as separate
processes on loopback, and counts the runs that end badly: a process that fails or hangs, an
out-of-step verdict, a turn ended twice, or digests that differ.

    tools/net_roads.py ROAD [--runs N] [--jobs J] [--sim build/bin/tessvar-sim] [--keep DIR]

Roads (each as players meet it in play):
  crossing     ferrocove, seed 7, 8 days: client 1 (who votes) is stopped before client 2 joins,
               client 2 is killed half a second after the game began, client 1 goes on a second later,
               so its end of turn waits at the host while client 2 is awaited, until the vote
               removes client 2.
  host-turn    ferrocove, seed 102, 4 days: client B is killed just as the host's turn of day 1
               begins, and is voted out by client A.
  host-turn2   the same on day 2, the host asking to remove B as that day begins.
  two-leaves   vurnbasin, seed 7, 5 days: a host and three clients, clients 2 and 3 each leave in
               their own turn of day 5.
  leave        ferrocove, seed 7, 10 days: client 2 leaves in its own turn of day 3, while
               client 1 plays on.
  leaver-end   vurnbasin, seed 7, 3 days: a host and three clients. Client 1 (whose turn follows
               the host's) is stopped before the game begins, so the host waits in its first
               turn; client 2 is killed there, and once the host has seen it lost client 1 goes
               on, ends its turn and leaves at once. Its end of turn and its goodbye both wait
               at the host while client 2 is awaited, until the vote of the host and client 3
               removes client 2.
  leaver-end-voted
               the same, but client 1 only ends its turn, and the vote removes it while its end
               of turn waits at the host; then it removes client 2 too.

A run fails when a process that should end cleanly exits otherwise or does not end in time,
when any prints that a player is out of step or that too few players tell, when the game stood
still (a process's watchdog gave up), when the host's log tells the end of one fraction's turn
twice in a day, or when the digests of those who stayed differ. The tally and each failed run's
reason are printed; --keep keeps every run's transcripts and user folders.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_OF_STEP = ("out of step with the other players", "Too few players to tell who is out of step",
               "More than one player is out of step")
# The watchdog's words: no event was applied for its time.
STOOD_STILL = "the game stood in day"


class Process:
    """One tessvar-sim process whose output lines are read as they come."""

    def __init__(self, name, args, folder):
        self.name = name
        self.folder = folder
        self.lines = []
        self.errors = []
        self.changed = threading.Condition()
        self.proc = subprocess.Popen(args + ["--user-dir", os.path.join(folder, name)], stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, start_new_session=True)
        self.readers = [threading.Thread(target=self._read, args=(self.proc.stdout, self.lines), daemon=True),
                        threading.Thread(target=self._read, args=(self.proc.stderr, self.errors), daemon=True)]
        for reader in self.readers:
            reader.start()

    def _read(self, stream, into):
        for line in stream:
            with self.changed:
                into.append(line.rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    def wait_line(self, pattern, timeout):
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for line in self.lines:
                    match = regex.fullmatch(line)
                    if match:
                        return match
                if self.proc.poll() is not None and not any(r.is_alive() for r in self.readers):
                    return None
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.changed.wait(min(left, 0.2))

    def signal(self, number):
        try:
            os.killpg(self.proc.pid, number)
        except ProcessLookupError:
            pass

    def finish(self, timeout):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.signal(signal.SIGKILL)
            self.proc.wait()
            code = None
        # What the process wrote last (its digest) may still be on its way to the readers.
        for reader in self.readers:
            reader.join(30)
        return code

    def digest(self):
        for line in self.lines:
            if line.startswith("digest: "):
                return line[len("digest: "):]
        return None

    def transcript(self):
        return "\n".join([f"== {self.name} (exit {self.proc.returncode})"] + self.lines + ["-- errors"] + self.errors)


class Run:
    def __init__(self, sim, folder, timeout, delay):
        self.sim = sim
        self.delay = delay
        self.folder = folder
        self.timeout = timeout
        self.processes = []
        self.port = None

    def host(self, scenario, seed, days, players, extra=()):
        process = Process("host", [self.sim, "--data", os.path.join(TOP, "data"), "--campaign", "jorv", "--scenario",
                                   scenario, "--seed", str(seed), "--days", str(days), "--host", "0", "--players",
                                   str(players), "--fraction", "0", *extra], self.folder)
        self.processes.append(process)
        match = process.wait_line(r"listening on port (\d+)", 60)
        if not match:
            raise RoadError("the host did not listen")
        self.port = match.group(1)
        return process

    def join(self, fraction, extra=(), wait=True):
        process = Process(f"client-{fraction}", [self.sim, "--data", os.path.join(TOP, "data"), "--join",
                                                 f"127.0.0.1:{self.port}", "--fraction", str(fraction), *extra],
                          self.folder)
        self.processes.append(process)
        if wait and not process.wait_line(r"joined as player \d+", 60):
            raise RoadError(f"client {fraction} did not join")
        return process

    def judge(self, staying, expected_exit=None):
        """The reason the run failed, or None. STAYING: the processes that play to the end."""
        expected_exit = expected_exit or {}
        codes = {p.name: p.finish(self.timeout) for p in self.processes}
        twice = self.turn_ended_twice()
        if twice:
            return twice
        for p in self.processes:
            text = "\n".join(p.lines + p.errors)
            for words in OUT_OF_STEP:
                if words in text:
                    return f"{p.name}: {words}"
        for p in self.processes:
            for line in p.errors:
                if STOOD_STILL in line:
                    return f"{p.name}: the game stood still: {line}"
        for p in self.processes:
            want = expected_exit.get(p.name, 0)
            if want is not None and codes[p.name] != want:
                return f"{p.name}: exit {codes[p.name]} (wanted {want})"
        digests = {p.name: p.digest() for p in staying}
        if None in digests.values() or len(set(digests.values())) != 1:
            return f"digests differ: {digests}"
        return None

    def turn_ended_twice(self):
        """The host's log told the end of one fraction's turn twice in a day: the reason, or None."""
        log = os.path.join(self.folder, "host", "OpenGL.log")
        if not os.path.exists(log):
            return None
        relayed = re.compile(r"RetranslateNetworkEvent: Event id: \d+, type: (TNewDayStarted|TFractionEndRoundEventIPHost), "
                             r"fraction: (\S+)")
        day, ended = 0, set()
        with open(log, errors="replace") as text:
            for line in text:
                match = relayed.search(line)
                if not match:
                    continue
                if match.group(1) == "TNewDayStarted":
                    day, ended = day + 1, set()
                elif match.group(2) != "???":
                    if match.group(2) in ended:
                        return f"host: the turn of {match.group(2)} ended twice on day {day}"
                    ended.add(match.group(2))
        return None

    def close(self):
        for p in self.processes:
            if p.proc.poll() is None:
                p.signal(signal.SIGKILL)
                p.proc.wait()


class RoadError(Exception):
    pass


def wait_host_log(run, pattern, count=1, timeout=120):
    """Waits until the host's log holds COUNT lines matching PATTERN (a regular expression)."""
    log = os.path.join(run.folder, "host", "OpenGL.log")
    regex = re.compile(pattern)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(log):
            with open(log, errors="replace") as text:
                if sum(1 for line in text if regex.search(line)) >= count:
                    return True
        time.sleep(0.002)
    return False


def road_crossing(run):
    host = run.host("ferrocove", 7, 8, 3, ["--kick-on", "1:2"])
    voter = run.join(1, ["--vote-kick"])
    # Its fraction's request goes out as it prints that it joined; a stop at once may hold it.
    time.sleep(0.3)
    voter.signal(signal.SIGSTOP)
    lost = run.join(2)
    # Lost in the game, not in the lobby: the host begins it once every fraction is taken.
    if not wait_host_log(run, r"BeginGame: Game started"):
        raise RoadError("the game did not begin")
    time.sleep(0.5)
    lost.signal(signal.SIGKILL)
    time.sleep(1)
    voter.signal(signal.SIGCONT)
    return run.judge([host, voter], {"client-2": None})


def host_turn(run, day, kick_day):
    host = run.host("ferrocove", 102, 4, 3, ["--kick-on", f"{kick_day}:2"])
    voter = run.join(1, ["--vote-kick"])
    lost = run.join(2)
    # The host's start of its own day is relayed as it is applied: the kill follows it as
    # closely as a script reading the host's log can.
    if not wait_host_log(run, r"RetranslateNetworkEvent: Event id: \d+, type: TFractionStartDayIPHost, fraction: wardens", day):
        raise RoadError(f"the host's turn of day {day} did not begin")
    time.sleep(run.delay)
    lost.signal(signal.SIGKILL)
    return run.judge([host, voter], {"client-2": None})


def road_host_turn(run):
    return host_turn(run, 1, 1)


def road_host_turn2(run):
    return host_turn(run, 2, 2)


def road_two_leaves(run):
    host = run.host("vurnbasin", 7, 5, 4)
    staying = run.join(1)
    run.join(2, ["--leave-on", "5"])
    run.join(3, ["--leave-on", "5"])
    return run.judge([host, staying])


def road_leave(run):
    host = run.host("ferrocove", 7, 10, 3)
    staying = run.join(1)
    run.join(2, ["--leave-on", "3"])
    return run.judge([host, staying])


def held_while_awaited(run, kick, first_extra):
    """The host (vurnbasin, seed 7, 3 days, --kick-on KICK) waits in the first turn of client 1
    (FIRST_EXTRA its options), which was stopped before the game began; client 2 is killed there
    and client 1 goes on once the host has lost client 2. The host and client 3 (who votes)."""
    host = run.host("vurnbasin", 7, 3, 4, ["--kick-on", kick])
    first = run.join(1, first_extra)
    lost = run.join(2)
    # Client 1's fraction went to the host before it printed that it joined, long before the
    # next client has joined: stopped now, it holds its first turn.
    first.signal(signal.SIGSTOP)
    voter = run.join(3, ["--vote-kick"])
    if not wait_host_log(run, r"RetranslateNetworkEvent: Event id: \d+, type: TFractionStartDayIPHost, fraction: drifters"):
        raise RoadError("client 1's turn did not begin")
    lost.signal(signal.SIGKILL)
    if not host.wait_line(r"notice: player-2 \(.+\) has lost the connection to the game\.", 60):
        raise RoadError("the host did not lose client 2")
    first.signal(signal.SIGCONT)
    return host, voter


def road_leaver_end(run):
    host, voter = held_while_awaited(run, "1:2", ["--end-and-leave-on", "1"])
    if not wait_host_log(run, r"LobbyLeave: LobbyLeave: \(1\)"):
        raise RoadError("the leaver's goodbye did not reach the host")
    # Client 2 may be voted out 30 s after it was lost and is 32 s later: the goodbye must come
    # while it is still awaited.
    if host.wait_line(r"removed player 2", 0) is not None:
        raise RoadError("client 2 was removed before the leaver's goodbye came: no crossing")
    return run.judge([host, voter], {"client-2": None})


def road_leaver_end_voted(run):
    host, voter = held_while_awaited(run, "1:1,2", [])
    if not wait_host_log(run, r"LobbyGameEvent: Event id: \d+, type: TFractionEndRound"):
        raise RoadError("client 1's end of turn did not reach the host")
    # The vote about client 1 is counted about 32 s after the game began, the one about client 2
    # 30 s later: client 1's end of turn must wait at the host before either.
    if host.wait_line(r"removed player [12]", 0) is not None:
        raise RoadError("a player was removed before client 1's end of turn came: no crossing")
    return run.judge([host, voter], {"client-1": 1, "client-2": None})


ROADS = {"crossing": road_crossing, "host-turn": road_host_turn, "host-turn2": road_host_turn2, "two-leaves": road_two_leaves,
         "leave": road_leave, "leaver-end": road_leaver_end, "leaver-end-voted": road_leaver_end_voted}


def play(road, sim, keep, number, timeout, delay):
    folder = tempfile.mkdtemp(prefix=f"tv-road-{road}-{number}-", dir=keep)
    run = Run(sim, folder, timeout, delay)
    started = time.monotonic()
    try:
        reason = ROADS[road](run)
    except RoadError as e:
        reason = str(e)
    finally:
        run.close()
    with open(os.path.join(folder, "transcript.txt"), "w") as out:
        out.write("\n".join(p.transcript() for p in run.processes) + "\n")
    if not keep:
        shutil.rmtree(folder, ignore_errors=True)
    return number, reason, time.monotonic() - started, folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("road", choices=sorted(ROADS))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 3))
    parser.add_argument("--sim", default=os.path.join(TOP, "build", "bin", "tessvar-sim"))
    parser.add_argument("--keep", help="a folder to keep every run's transcripts and user folders in")
    parser.add_argument("--timeout", type=float, default=400, help="seconds a process may take to end")
    parser.add_argument("--delay", type=float, default=0, help="host-turn roads: seconds from the turn's start to the kill")
    args = parser.parse_args()
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(play, args.road, args.sim, args.keep, n + 1, args.timeout, args.delay)
                   for n in range(args.runs)]
        for future in concurrent.futures.as_completed(futures):
            number, reason, seconds, folder = future.result()
            state = "ok" if reason is None else f"FAILED: {reason}"
            where = f" ({folder})" if args.keep else ""
            print(f"run {number}: {state} in {seconds:.1f} s{where}", flush=True)
            failed += reason is not None
    print(f"{args.road}: {args.runs - failed} of {args.runs} runs clean")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
