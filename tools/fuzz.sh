#!/usr/bin/env bash
# tools/fuzz.sh BUILD_DIR SECONDS: runs every fuzz target for SECONDS each, from its seed corpus,
# as many at once as TV_JOBS (default: the number of processors).
set -euo pipefail

# libFuzzer's memory limits for a target (MiB): the resident set, and the largest single
# allocation. The decoders, the archive reader and the readers of what peers send run with
# small limits of their own, so anything far above those is a fault: an allocation of what a
# header or a count claims, or of what a small message inflates to.
memory_limits() {
  case $1 in
    fuzz_picture|fuzz_bmp|fuzz_agr|fuzz_zip_addon|fuzz_frame_reader|fuzz_lobby_messages|fuzz_lobby_peers|\
    fuzz_memory_resource|fuzz_connection_code) echo "-rss_limit_mb=1024 -malloc_limit_mb=64" ;;
    *) echo "-rss_limit_mb=2048" ;;
  esac
}

top=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
seconds=${2:-15}
jobs=${TV_JOBS:-$(nproc)}

# Runs one target; its log and a failure mark stay in the build folder.
fuzz_one() {
  local target=$1 name corpus seeds
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds="$top/tests/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  rm -f "$top/$dir/$name.failed"
  # shellcheck disable=SC2046  # the limits are separate words
  if ! "$target" "$corpus" -max_total_time="$seconds" $(memory_limits "$name") -print_final_stats=0 \
       -artifact_prefix="$top/$dir/" >"$top/$dir/$name.log" 2>&1; then
    touch "$top/$dir/$name.failed"
  fi
  rm -rf "$corpus"
}

targets=()
for target in "$top/$dir"/bin/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
for target in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
  fuzz_one "$target" &
done
wait

status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  echo "-- $name"
  if [ -f "$top/$dir/$name.failed" ]; then
    tail -40 "$top/$dir/$name.log"
    status=1
  fi
done
exit $status
