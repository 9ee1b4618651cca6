#!/usr/bin/env python3
"""Plays network roads of tessvar-sim many times, each road a host and its clients as separate
processes on loopback, and counts the runs that end badly: a process that fails or hangs, an
out-of-step verdict, a turn ended twice, or digests that differ.

    tools/net_roads.py ROAD [--runs N] [--jobs J] [--sim build/bin/tessvar-sim] [--keep DIR] [--day D]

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
  cut-end      ferrocove, seed 7, 6 days: clients 1 (drifters, in the middle of the day) and 2
               (ashen, the day's last person) join through a proxy that, on each of days 2 to 5
               (or on --day), passes a client's end of turn to the host and cuts the link at
               once, so the host applies the end and loses the player in the same moment; the
               client connects again by itself, through the proxy. Each cut must be followed by
               a rejoin, and the host must drop no action as out of turn (a rejoined player given
               his ended turn again ends it twice).
  end-twice    ferrocove, seed 7, 4 days: the same two clients join through a proxy that sends
               each one's end-of-turn frame of day 2 (or --day) twice in a row, the same bytes:
               the host must drop the second ("out of turn are dropped").
  end-twice-next
               the same, the second frame carrying the next identifier.
  leaves-awaited
               vurnbasin, seed 7, 2 days: a host and three clients, all through a proxy. Clients 1
               and 2 each end their turn of day 1 and leave at once. Client 1's end passes, and the
               proxy holds its goodbye and all of client 2 from its end of turn on; once client 2's
               turn has begun at the host, client 3 (the day's last person) is killed, and once
               the host has lost it the proxy lets client 1's goodbye go, then client 2's end of
               turn and goodbye: both leaves and client 2's end wait at the host, in that order,
               while client 3 is awaited, until the host's vote removes it.

A run fails when a process that should end cleanly exits otherwise or does not end in time,
when any prints that a player is out of step or that too few players tell, when the game stood
still (a process's watchdog gave up), when the host's log tells the end of one fraction's turn
twice in a day, or when the digests of those who stayed differ. The tally and each failed run's
reason are printed (with where the proxy cut or sent twice, on its roads); --keep keeps every
run's transcripts, user folders and the proxy's log of what it passed, cut and sent twice.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import zlib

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
    def __init__(self, sim, folder, timeout, delay, day):
        self.sim = sim
        self.delay = delay
        self.day = day
        self.folder = folder
        self.timeout = timeout
        self.processes = []
        self.port = None
        self.proxy = None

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

    def join(self, fraction, extra=(), wait=True, port=None):
        process = Process(f"client-{fraction}", [self.sim, "--data", os.path.join(TOP, "data"), "--join",
                                                 f"127.0.0.1:{port or self.port}", "--fraction", str(fraction), *extra],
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
        if self.proxy:
            self.proxy.close()
        for p in self.processes:
            if p.proc.poll() is None:
                p.signal(signal.SIGKILL)
                p.proc.wait()


class RoadError(Exception):
    pass


# A network frame is a u16 type and the u16 length of the whole frame, header included, both
# little-endian, then its payload.
LOBBY_GAME_EVENT = 10
# A client's end of turn travels under its base class's name.
END_OF_TURN = "TFractionEndRoundEventBase"


def encode_integer(value):
    """An integer of the value stream as the writer makes it (core/MemoryResource.cpp): most
    significant first, 6 bits in the first byte after the "more" and sign bits, 7 in each later
    byte; a negative value stores its complement."""
    magnitude = ~value if value < 0 else value
    bits = magnitude.bit_length()
    count = 1 if bits <= 6 else 1 + bits // 7
    shift = 7 * (count - 1)
    out = bytearray([(0x80 if count > 1 else 0) | (0x40 if value < 0 else 0) | (magnitude >> shift) & 0x3F])
    for i in range(1, count):
        shift -= 7
        out.append((0x80 if i + 1 < count else 0) | (magnitude >> shift) & 0x7F)
    return bytes(out)


class GameEvent:
    """The head of a player's action in a game event frame: its payload is one zlib stream of
    values without names, in write order: the class name, the day, whether it was applied, the
    random seed, the identifier, the acting fraction's identifier, then the action's own."""

    def __init__(self, frame):
        self.values = zlib.decompress(frame[4:])
        self.at = 0
        self.type = self._string()
        self.day = self._integer()
        self._take(1)  # applied
        self._integer()  # random seed
        self.id_at = self.at
        self.id = self._integer()
        self.id_end = self.at
        self.creator = self._string()

    def _take(self, count):
        if self.at + count > len(self.values):
            raise ValueError("the values end early")
        self.at += count
        return self.values[self.at - count:self.at]

    def _integer(self):
        byte = self._take(1)[0]
        negative, magnitude = byte & 0x40, byte & 0x3F
        while byte & 0x80:
            byte = self._take(1)[0]
            magnitude = magnitude << 7 | byte & 0x7F
        return ~magnitude if negative else magnitude

    def _string(self):
        return self._take(self._integer()).decode()

    def frame(self, ident):
        """The frame of this event with the identifier IDENT, compressed as the game does."""
        values = self.values[:self.id_at] + encode_integer(ident) + self.values[self.id_end:]
        packer = zlib.compressobj(9, zlib.DEFLATED, 15, 8)
        payload = packer.compress(values) + packer.flush()
        return LOBBY_GAME_EVENT.to_bytes(2, "little") + (4 + len(payload)).to_bytes(2, "little") + payload


def end_of_turn(frame):
    """The GameEvent of a client's end-of-turn frame; None for any other frame."""
    if int.from_bytes(frame[:2], "little") != LOBBY_GAME_EVENT:
        return None
    try:
        event = GameEvent(frame)
    except (ValueError, zlib.error):  # not an action's head: passed on as it is
        return None
    return event if event.type == END_OF_TURN else None


class CutProxy:
    """A loopback proxy that clients join through: each link it accepts goes on to the host.
    What the host sends passes as it comes; the client's frames pass one by one, so that its
    end of turn of a day in CUT_DAYS reaches the host and the link is cut at once (once for a
    fraction and day: a rejoin passes), and its end of turn of TWICE_DAY goes twice in a row,
    the second time with the same identifier or (NEXT_ID) the next. On HOLD_DAY, the links
    numbered in HOLD (link number: whether its end of turn passes) keep what their client sends
    from its end of turn of that day on (or from the frame after it), and its close, until
    release() lets them go. What it did goes to proxy.log in the run's folder."""

    def __init__(self, host_port, folder, cut_days=(), twice_day=None, next_id=False, hold_day=None, hold=None):
        self.host_port = int(host_port)
        self.cut_days = set(cut_days)
        self.twice_day = twice_day
        self.next_id = next_id
        self.hold_day = hold_day
        self.hold = dict(hold or {})
        self.held = {}  # link number: the frames it keeps, None once they went
        self.held_close = set()  # links whose client closed while they were kept
        self.hosts = {}  # link number: its socket to the host
        self.done = []  # (what, fraction, day): "cut" or "twice"
        self.lock = threading.Lock()
        self.log = open(os.path.join(folder, "proxy.log"), "w")
        self.links = []
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def note(self, line):
        with self.lock:
            if not self.log.closed:
                self.log.write(f"{time.strftime('%H:%M:%S')} {line}\n")
                self.log.flush()

    def did(self, what):
        with self.lock:
            return [(fraction, day) for kind, fraction, day in self.done if kind == what]

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
                host = socket.create_connection(("127.0.0.1", self.host_port))
            except OSError:
                return
            with self.lock:
                self.links.append((client, host))
                number = len(self.links)
                self.hosts[number] = host
            self.note(f"link {number} goes to the host")
            threading.Thread(target=self._from_host, args=(client, host), daemon=True).start()
            threading.Thread(target=self._from_client, args=(number, client, host), daemon=True).start()

    @staticmethod
    def _end(sock, how=socket.SHUT_WR):
        try:
            sock.shutdown(how)
        except OSError:
            pass

    def _from_host(self, client, host):
        # After a cut the host's data is read on until the host closes: closed with data unread,
        # the socket would reset the link, and the host might lose the end of turn it has not read.
        forwarding = True
        while True:
            try:
                data = host.recv(65536)
            except OSError:
                break
            if not data:
                break
            if forwarding:
                try:
                    client.sendall(data)
                except OSError:
                    forwarding = False
        self._end(client)

    def _from_client(self, number, client, host):
        buffer = b""
        try:
            while data := client.recv(65536):
                buffer += data
                while len(buffer) >= 4:
                    size = int.from_bytes(buffer[2:4], "little")
                    if size < 4:  # no framing left: the host will close the link
                        size = len(buffer)
                    if len(buffer) < size:
                        break
                    frame, buffer = buffer[:size], buffer[size:]
                    if self._keep(number, frame):
                        continue
                    if not self._pass(number, frame, client, host):
                        return
        except OSError:
            pass
        with self.lock:
            if self.held.get(number) is not None:
                self.held_close.add(number)
                return
        self._end(host)

    def _keep(self, number, frame):
        """Whether link NUMBER keeps FRAME back (its end of turn of the hold day, or what follows it)."""
        with self.lock:
            if self.held.get(number) is not None:
                self.held[number].append(frame)
                return True
            if number not in self.hold or number in self.held:
                return False
        event = end_of_turn(frame)
        if event is None or event.day != self.hold_day:
            return False
        passes = self.hold[number]
        with self.lock:
            self.held[number] = [] if passes else [frame]
        self.note(f"link {number}: the end of turn of {event.creator} on day {event.day} (event id {event.id}) "
                  + ("passed; what follows is held" if passes else "is held with what follows"))
        return not passes

    def holding(self, number, count=1):
        """Whether link NUMBER keeps COUNT frames back."""
        with self.lock:
            return len(self.held.get(number) or []) >= count

    def release(self, number):
        """Sends what link NUMBER kept on, and its close; it keeps nothing more."""
        with self.lock:
            frames, self.held[number] = self.held.get(number) or [], None
            closed = number in self.held_close
        host = self.hosts[number]
        for frame in frames:
            host.sendall(frame)
        self.note(f"link {number}: {len(frames)} frames kept back went to the host" + (", then its close" if closed else ""))
        if closed:
            self._end(host)

    def _pass(self, number, frame, client, host):
        """Sends one client's FRAME on as the rule says; False when the link was cut."""
        event = end_of_turn(frame)
        if event is None:
            host.sendall(frame)
            return True
        what = f"link {number}: the end of turn of {event.creator} on day {event.day} (event id {event.id})"
        with self.lock:
            cut = event.day in self.cut_days and ("cut", event.creator, event.day) not in self.done
            twice = event.day == self.twice_day and ("twice", event.creator, event.day) not in self.done
            if cut or twice:
                self.done.append(("cut" if cut else "twice", event.creator, event.day))
        if cut:
            host.sendall(frame)
            self._end(host)
            self._end(client, socket.SHUT_RDWR)
            self.note(f"{what} went to the host, then the link was cut")
            return False
        if twice:
            again = event.frame(event.id + 1) if self.next_id else frame
            host.sendall(frame + again)
            self.note(f"{what} went to the host twice, the second time as event id {event.id + int(self.next_id)}")
            return True
        host.sendall(frame)
        self.note(f"{what} passed")
        return True

    def close(self):
        self._end(self.listener, socket.SHUT_RDWR)
        self.listener.close()
        with self.lock:
            for client, host in self.links:
                for sock in (client, host):
                    self._end(sock, socket.SHUT_RDWR)
                    sock.close()
            self.log.close()


def host_log_count(run, pattern):
    """The lines of the host's log that match PATTERN (a regular expression)."""
    log = os.path.join(run.folder, "host", "OpenGL.log")
    if not os.path.exists(log):
        return 0
    regex = re.compile(pattern)
    with open(log, errors="replace") as text:
        return sum(1 for line in text if regex.search(line))


def wait_host_log(run, pattern, count=1, timeout=120):
    """Waits until the host's log holds COUNT lines matching PATTERN (a regular expression)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if host_log_count(run, pattern) >= count:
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


# The host's words for a player's action it drops because his turn is over.
OUT_OF_TURN = "out of turn are dropped"


def through_proxy(run, days, **rule):
    """Ferrocove, seed 7, DAYS days: the host (wardens) and two clients that join through a
    CutProxy with RULE: client 1 plays drifters, whose turn is in the middle of the day, and
    client 2 ashen, the day's last person. The host and the clients."""
    host = run.host("ferrocove", 7, days, 3)
    run.proxy = CutProxy(run.port, run.folder, **rule)
    return host, [run.join(fraction, port=run.proxy.port) for fraction in (1, 2)]


def with_proxy(run, reason, what):
    """REASON with where the proxy did WHAT ("cut" or "twice"); None stays None."""
    done = ", ".join(f"{fraction} on day {day}" for fraction, day in run.proxy.did(what))
    return reason and f"{reason} (proxy, {what}: {done})"


def road_cut_end(run):
    """Each client's end of turn on the cut days reaches the host and the link breaks at once;
    the host must not give the player that turn again when he rejoins."""
    host, clients = through_proxy(run, 6, cut_days=[run.day] if run.day else range(2, 6))
    reason = run.judge([host, *clients])
    cuts = run.proxy.did("cut")
    if not cuts:
        raise RoadError("the proxy saw no end of turn to cut after")
    rejoined = sum(line.startswith("rejoined as player") for client in clients for line in client.lines)
    if reason is None and rejoined != len(cuts):
        reason = f"the clients rejoined {rejoined} times after {len(cuts)} cuts"
    if reason is None and host_log_count(run, OUT_OF_TURN):
        reason = f"host: {OUT_OF_TURN}"
    return with_proxy(run, reason, "cut")


def end_twice(run, next_id):
    """Each client's end-of-turn frame of the chosen day reaches the host twice in a row (the
    second with the next identifier when NEXT_ID); the host must apply it once."""
    host, clients = through_proxy(run, 4, twice_day=run.day or 2, next_id=next_id)
    reason = run.judge([host, *clients])
    if not run.proxy.did("twice"):
        raise RoadError("the proxy saw no end of turn to send twice")
    if reason is None and not host_log_count(run, OUT_OF_TURN):
        reason = f"host: no end of turn was dropped (no \"{OUT_OF_TURN}\")"
    return with_proxy(run, reason, "twice")


def road_end_twice(run):
    return end_twice(run, False)


def road_end_twice_next(run):
    return end_twice(run, True)


def road_leaves_awaited(run):
    """Two end-and-leaves on a day a third player is awaited: client 1's goodbye and then client
    2's end of turn and goodbye reach the host while it holds its queues for client 3."""
    host = run.host("vurnbasin", 7, 2, 4, ["--kick-on", "1:3"])
    run.proxy = CutProxy(run.port, run.folder, hold_day=1, hold={1: True, 2: False})
    clients = [run.join(fraction, ["--end-and-leave-on", "1"], port=run.proxy.port) for fraction in (1, 2)]
    lost = run.join(3, port=run.proxy.port)
    if not wait_host_log(run, r"RetranslateNetworkEvent: Event id: \d+, type: TFractionStartDayIPHost, fraction: lantern"):
        raise RoadError("client 2's turn did not begin")
    if not wait_until(lambda: run.proxy.holding(1) and run.proxy.holding(2, 2), 60):
        raise RoadError("the proxy does not hold client 1's goodbye and client 2's end of turn and goodbye")
    lost.signal(signal.SIGKILL)
    if not host.wait_line(r"notice: player-3 \(.+\) has lost the connection to the game\.", 60):
        raise RoadError("the host did not lose client 3")
    run.proxy.release(1)
    if not wait_host_log(run, r"LobbyLeave: LobbyLeave: \(1\)"):
        raise RoadError("client 1's goodbye did not reach the host")
    run.proxy.release(2)
    if not wait_host_log(run, r"LobbyLeave: LobbyLeave: \(2\)"):
        raise RoadError("client 2's goodbye did not reach the host")
    # Client 3 may be voted out 30 s after it was lost: both leaves must come while it is awaited.
    if host.wait_line(r"removed player 3", 0) is not None:
        raise RoadError("client 3 was removed before the goodbyes came: no crossing")
    return run.judge([host], {"client-3": None})


def wait_until(predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.01)
    return False


ROADS = {"crossing": road_crossing, "host-turn": road_host_turn, "host-turn2": road_host_turn2, "two-leaves": road_two_leaves,
         "leave": road_leave, "leaver-end": road_leaver_end, "leaver-end-voted": road_leaver_end_voted,
         "cut-end": road_cut_end, "end-twice": road_end_twice, "end-twice-next": road_end_twice_next,
         "leaves-awaited": road_leaves_awaited}


def play(road, sim, keep, number, timeout, delay, day):
    folder = tempfile.mkdtemp(prefix=f"tv-road-{road}-{number}-", dir=keep)
    run = Run(sim, folder, timeout, delay, day)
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
    parser.add_argument("--day", type=int, help="cut-end: the one day of the cuts (default: each of days 2 to 5); "
                        "end-twice roads: the day of the duplicate (default 2)")
    args = parser.parse_args()
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(play, args.road, args.sim, args.keep, n + 1, args.timeout, args.delay, args.day)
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
