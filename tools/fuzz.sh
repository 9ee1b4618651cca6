#!/usr/bin/env bash
# tools/fuzz.sh BUILD_DIR SECONDS: runs every fuzz target for SECONDS each, from its seed corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
seconds=${2:-15}
status=0
for target in "$top/$dir"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds="$top/tests/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "-- $name"
  if ! "$target" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$top/$dir/" >"$top/$dir/$name.log" 2>&1; then
    tail -40 "$top/$dir/$name.log"
    status=1
  fi
  rm -rf "$corpus"
done
exit $status
