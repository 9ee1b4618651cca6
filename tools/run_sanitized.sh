#!/usr/bin/env bash
# tools/run_sanitized.sh BUILD_DIR PROGRAM...: runs each test PROGRAM of BUILD_DIR/bin whole, as
# many at once as TV_JOBS (default: the number of processors), each into BUILD_DIR/PROGRAM.log,
# and prints a line per program, and for a failed one its sanitizer reports, what each failed
# test wrote and the summary. Fails when any program failed or is missing: a listed program the
# build did not make is a fault of the list or the build, never a program to skip.
set -euo pipefail
dir=$1
shift
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${TV_JOBS:-$(nproc)}

run_one() {
  local program=$1 result=0
  "$dir/bin/$program" >"$dir/$program.log" 2>&1 || result=$?
  echo $result >"$dir/$program.status"
}

# What a failed program's LOG says (tools/failed_output.py): each sanitizer report with the test
# it stood in and its frames in our code (ThreadSanitizer fails no test, only the program at its
# exit), then each failed test's own lines and the summary, all bounded; the whole log is kept
# (CI moves it to ci-logs/).
failed_output() {
  python3 "$top/tools/failed_output.py" --root "$top" "$1"
}

for program in "$@"; do
  rm -f "$dir/$program.status"
  [ -x "$dir/bin/$program" ] || continue
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
  run_one "$program" &
done
wait

status=0
for program in "$@"; do
  if [ ! -f "$dir/$program.status" ]; then
    echo "$program: MISSING from $dir/bin"
    status=1
    continue
  fi
  # LeakSanitizer's own tracer has crashed at a program's exit after every test had passed
  # ("Tracer caught signal 11"; seen now and then in ASan runs of `test_program`). Such a
  # program runs once more; a leak report or a failed test is never run again.
  if [ "$(cat "$dir/$program.status")" != 0 ] &&
     grep -q "LeakSanitizer has encountered a fatal error" "$dir/$program.log" &&
     ! grep -qE "ERROR: LeakSanitizer: detected memory leaks|^\[  FAILED  \]" "$dir/$program.log"; then
    echo "$program: the leak checker crashed at exit; running it again"
    mv "$dir/$program.log" "$dir/$program.crashed.log"
    run_one "$program"
  fi
  if [ "$(cat "$dir/$program.status")" = 0 ]; then
    echo "$program: $(grep -E '^\[  PASSED  \]' "$dir/$program.log")"
  else
    echo "$program: FAILED"
    failed_output "$dir/$program.log"
    status=1
  fi
done
exit $status
