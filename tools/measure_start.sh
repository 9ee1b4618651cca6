#!/usr/bin/env bash
# tools/measure_start.sh [N] [BINARY [OTHER]]: times N starts of tessvar to its main menu, as a
# player starts it, under one virtual display, and prints each start and the medians. With OTHER,
# the two programs start in turn, N times each, so that a shared machine's load falls on both
# alike, and each gets its medians.
#   Per start: a fresh temporary home; the time from exec to the log line "Fonts are ready" (the
#   loading window closes); the time from exec to the first frame of the menu on the screen, seen
#   by reading the virtual display (a fifth of the screen shows the menu's pictures: the window's
#   black clear and the loading window's ring do not count); VmHWM once both are seen and one
#   second later (the menu's background animates); then SIGTERM and the exit code, which must be 0.
#   Run it pinned like every timing run, e.g. `taskset -c 2-7 tools/measure_start.sh 7`.
#   MEASURE_DISPLAY picks the display number (97); a display already running there is used.
#   MEASURE_SCREEN the virtual screen (1280x800x24); one narrower than 1280 starts scaled.
#   MEASURE_TRACE=1 prints the program's start-up trace (TV_TRACE_MODULES) of each start with the
#   time each line arrived, to see where the time goes.
#   MEASURE_SHOT=FILE keeps the screen of the last start as soon as the menu was seen (xwd).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
binary=${2:-$top/build/bin/tessvar}
other=${3:-}
display=${MEASURE_DISPLAY:-97}
screen=${MEASURE_SCREEN:-1280x800x24}
for program in "$binary" $other; do
  [ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
done

xvfb_pid=
if [ ! -e "/tmp/.X11-unix/X$display" ]; then
  # A black root, so that only what the program draws is not black.
  Xvfb ":$display" -screen 0 "$screen" -br -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cpus: $(taskset -pc $$ | sed 's/.*: //')"
python3 - "$runs" "$display" "$top" "$binary" $other <<'EOF'
import ctypes, os, signal, statistics, subprocess, sys, tempfile, threading, time

runs, display, top, binaries = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
trace = bool(os.environ.get("MEASURE_TRACE"))
shot = os.environ.get("MEASURE_SHOT")


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Reads rows of the virtual display's root window, which shows every window on it."""
    ROWS = 32

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        for name in ("XDisplayWidth", "XDisplayHeight"):
            getattr(self.x, name).argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.dpy = self.x.XOpenDisplay((":" + display).encode())
        if not self.dpy:
            sys.exit(f"cannot open display :{display}")
        self.root = self.x.XDefaultRootWindow(self.dpy)
        self.width = self.x.XDisplayWidth(self.dpy, 0)
        self.height = self.x.XDisplayHeight(self.dpy, 0)

    def sample(self):
        """Every fourth pixel of ROWS rows across the screen, as 32-bit words."""
        words = []
        for i in range(self.ROWS):
            y = (2 * i + 1) * self.height // (2 * self.ROWS)
            image = self.x.XGetImage(self.dpy, self.root, 0, y, self.width, 1, 0xFFFFFFFF, 2)
            if not image or image.contents.bits_per_pixel != 32:
                sys.exit("the virtual display must have 24 or 32 bits a pixel")
            row = ctypes.cast(image.contents.data, ctypes.POINTER(ctypes.c_uint32))
            words.extend(row[x] & 0xFFFFFF for x in range(0, self.width, 4))
            self.x.XDestroyImage(image)
        return words

    def shows_menu(self, baseline):
        """A fifth of the screen drawn in colours other than black and the empty screen's."""
        now = self.sample()
        drawn = sum(1 for a, b in zip(now, baseline) if a != b and a != 0)
        return drawn * 5 >= len(now)


def hwm_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def read_trace(stream, start, lines):
    for line in stream:
        lines.append((time.monotonic() - start, line.decode(errors="replace").rstrip()))


screen_reader = Screen(display)
results = {binary: ([], [], [], []) for binary in binaries}  # fonts, frame, VmHWM, +1 s
failed = 0


def one_start(run, binary):
    """One start; its figures join results[binary]; False when it failed."""
    name = f"start {run}" + (f" of {binary}" if len(binaries) > 1 else "")
    with tempfile.TemporaryDirectory(prefix="tv-start-") as home:
        env = dict(os.environ, HOME=home, DISPLAY=":" + display, SDL_AUDIODRIVER="dummy")
        if trace:
            env["TV_TRACE_MODULES"] = "1"
        log = os.path.join(home, "Documents", "Tessvar", "OpenGL.log")
        baseline = screen_reader.sample()
        start = time.monotonic()
        proc = subprocess.Popen([binary, "/local", "enUS"], cwd=top, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        trace_lines = []
        reader = threading.Thread(target=read_trace, args=(proc.stderr, start, trace_lines))
        reader.start()
        fonts = frame = None
        while (fonts is None or frame is None) and proc.poll() is None and time.monotonic() - start < 60:
            if frame is None and screen_reader.shows_menu(baseline):
                frame = time.monotonic() - start
            if fonts is None:
                try:
                    with open(log, "rb") as f:
                        if b"Fonts are ready" in f.read():
                            fonts = time.monotonic() - start
                except FileNotFoundError:
                    pass
            time.sleep(0.001)
        if fonts is None or frame is None:
            proc.kill()
            proc.wait()
            reader.join()
            err = "\n".join(line for _, line in trace_lines[-5:])
            print(f"{name}: no menu (fonts {fonts}, frame {frame}, exit {proc.returncode}) {err}")
            return False
        first = hwm_kib(proc.pid)
        if shot and run == runs:
            subprocess.run(["xwd", "-root", "-silent", "-display", ":" + display, "-out", shot])
        time.sleep(1.0)
        later = hwm_kib(proc.pid)
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        reader.join()
        ok = proc.returncode == 0
        for figures, value in zip(results[binary], (fonts, frame, first, later)):
            figures.append(value)
        print(f"{name}: fonts {fonts:.3f} s, first frame {frame:.3f} s, VmHWM {first / 1024:.1f} MiB, "
              f"+1 s {later / 1024:.1f} MiB, exit {proc.returncode}"
              + ("" if ok else " " + "\n".join(line for _, line in trace_lines[-5:])))
        if trace:
            for at, line in trace_lines:
                print(f"  {at:7.3f} {line}")
        return ok


for run in range(1, runs + 1):
    for binary in binaries:
        failed += not one_start(run, binary)
for binary in binaries:
    fonts_times, frame_times, hwm_menu, hwm_later = results[binary]
    if fonts_times:
        print(f"median of {len(fonts_times)}" + (f" of {binary}" if len(binaries) > 1 else "")
              + f": fonts {statistics.median(fonts_times):.3f} s, "
              f"first frame {statistics.median(frame_times):.3f} s, "
              f"VmHWM {statistics.median(hwm_menu) / 1024:.1f} MiB, "
              f"+1 s {statistics.median(hwm_later) / 1024:.1f} MiB")
sys.exit(1 if failed else 0)
EOF
