#!/usr/bin/env bash
# tools/fuzz.sh BUILD_DIR SECONDS: runs every fuzz target for SECONDS each, from its seed corpus.
set -euo pipefail

# libFuzzer's memory limits for a target (MiB): the resident set, and the largest single
# allocation. The decoders and the archive reader run with small limits of their own in their
# targets, so anything far above those is a fault: an allocation of what a header claims.
memory_limits() {
  case $1 in
    fuzz_picture|fuzz_bmp|fuzz_agr|fuzz_zip_addon) echo "-rss_limit_mb=1024 -malloc_limit_mb=64" ;;
    *) echo "-rss_limit_mb=2048" ;;
  esac
}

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
  # shellcheck disable=SC2046  # the limits are separate words
  if ! "$target" "$corpus" -max_total_time="$seconds" $(memory_limits "$name") -print_final_stats=0 \
       -artifact_prefix="$top/$dir/" >"$top/$dir/$name.log" 2>&1; then
    tail -40 "$top/$dir/$name.log"
    status=1
  fi
  rm -rf "$corpus"
done
exit $status
