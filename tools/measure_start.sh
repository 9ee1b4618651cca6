#!/usr/bin/env bash
# tools/measure_start.sh [N] [BINARY]: times N starts of tessvar to its main menu, as a player
# starts it, under one virtual display, and prints each start and the medians.
#   Per start: a fresh temporary home; the time from exec to the log line "Fonts are ready" (the
#   loading window closes and the menu shows); VmHWM then and one second later (the menu's
#   background animates); then SIGTERM and the exit code, which must be 0.
#   Run it pinned like every timing run, e.g. `taskset -c 2-7 tools/measure_start.sh 7`.
#   MEASURE_DISPLAY picks the display number (97); a display already running there is used.
#   MEASURE_SCREEN the virtual screen (1280x800x24); one narrower than 1280 starts scaled.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
binary=${2:-$top/build/bin/tessvar}
display=${MEASURE_DISPLAY:-97}
screen=${MEASURE_SCREEN:-1280x800x24}
[ -x "$binary" ] || { echo "no program at $binary" >&2; exit 2; }

xvfb_pid=
if [ ! -e "/tmp/.X11-unix/X$display" ]; then
  Xvfb ":$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null || true' EXIT

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cpus: $(taskset -pc $$ | sed 's/.*: //')"
python3 - "$runs" "$binary" "$display" "$top" <<'EOF'
import os, signal, statistics, subprocess, sys, tempfile, time

runs, binary, display, top = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]

def hwm_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0

times, hwm_menu, hwm_later = [], [], []
failed = 0
for run in range(1, runs + 1):
    with tempfile.TemporaryDirectory(prefix="tv-start-") as home:
        env = dict(os.environ, HOME=home, DISPLAY=":" + display, SDL_AUDIODRIVER="dummy")
        log = os.path.join(home, "Documents", "Tessvar", "OpenGL.log")
        start = time.monotonic()
        proc = subprocess.Popen([binary, "/local", "enUS"], cwd=top, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        ready = None
        while ready is None and proc.poll() is None and time.monotonic() - start < 60:
            try:
                with open(log, "rb") as f:
                    if b"Fonts are ready" in f.read():
                        ready = time.monotonic() - start
                        break
            except FileNotFoundError:
                pass
            time.sleep(0.002)
        if ready is None:
            proc.kill()
            _, err = proc.communicate()
            print(f"start {run}: no menu (exit {proc.returncode}) {err.decode(errors='replace').strip()}")
            failed += 1
            continue
        first = hwm_kib(proc.pid)
        time.sleep(1.0)
        later = hwm_kib(proc.pid)
        proc.send_signal(signal.SIGTERM)
        try:
            _, err = proc.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            _, err = proc.communicate()
        ok = proc.returncode == 0
        failed += not ok
        times.append(ready)
        hwm_menu.append(first)
        hwm_later.append(later)
        print(f"start {run}: menu {ready:.3f} s, VmHWM {first / 1024:.1f} MiB, "
              f"+1 s {later / 1024:.1f} MiB, exit {proc.returncode}"
              + ("" if ok else " " + err.decode(errors="replace").strip()))
if times:
    print(f"median of {len(times)}: menu {statistics.median(times):.3f} s, "
          f"VmHWM {statistics.median(hwm_menu) / 1024:.1f} MiB, "
          f"+1 s {statistics.median(hwm_later) / 1024:.1f} MiB")
sys.exit(1 if failed else 0)
EOF
