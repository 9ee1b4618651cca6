#!/usr/bin/env bash
# tools/run_sanitized.sh BUILD_DIR PROGRAM...: runs each test PROGRAM of BUILD_DIR/bin whole, as
# many at once as TV_JOBS (default: the number of processors), each into BUILD_DIR/PROGRAM.log,
# and prints a line per program, and for a failed one what each failed test wrote and the
# summary. Fails when any program failed or is missing: a listed program the build did not make
# is a fault of the list or the build, never a program to skip.
set -euo pipefail
dir=$1
shift
jobs=${TV_JOBS:-$(nproc)}

run_one() {
  local program=$1 result=0
  "$dir/bin/$program" >"$dir/$program.log" 2>&1 || result=$?
  echo $result >"$dir/$program.status"
}

# What a failed program's LOG says of its failures: each failed test's own lines from its
# "[ RUN      ]" line to its "[  FAILED  ]" line (a test that never ended, by a crash, to the end
# of the log), the last 300 of each and 3000 in all, then the summary's first 300 lines (a leak
# report follows it); with neither, the log's last 60 lines. The bounds keep a runaway log from
# flooding CI's output; the whole log is kept (CI moves it to ci-logs/).
failed_output() {
  awk -v keep=300 -v cap=3000 '
    function show(    first, i) {
      shown = 1
      if (printed >= cap) {
        print "[ ... what " name " wrote is left out here: the log holds it ... ]"
        return
      }
      print head
      first = n > keep ? n - keep + 1 : 1
      if (first > 1) print "[ ... " first - 1 " earlier lines of " name " left out ... ]"
      for (i = first; i <= n; i++) print lines[i % keep]
      printed += n - first + 1
    }
    /^\[ RUN      \] / { running = 1; head = $0; name = substr($0, 14); n = 0; next }
    running && /^\[       OK \] |^\[  SKIPPED \] / { running = 0; next }
    running && /^\[  FAILED  \] / { lines[++n % keep] = $0; show(); running = 0; next }
    running { lines[++n % keep] = $0; next }
    /^\[==========\] .* ran\./ { summary = 1 }
    summary && summed < keep { print; summed++; shown = 1 }
    END {
      if (running) show()
      if (!shown) exit 1
    }
  ' "$1" || tail -60 "$1"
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
