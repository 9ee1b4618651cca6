#!/usr/bin/env bash
# tools/fuzz.sh BUILD_DIR SECONDS [TARGET...]: runs each fuzz TARGET of BUILD_DIR/bin (without
# any named, every fuzz_* there) for SECONDS, from its seed corpus, as many at once as TV_JOBS
# (default: the number of processors). A named target that is missing, or no target at all,
# fails: fuzzing nothing is never a pass.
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
# BUILD_DIR is taken from the top of the tree unless it is absolute.
case $1 in
  /*) dir=$1 ;;
  *) dir=$top/$1 ;;
esac
seconds=${2:-15}
shift 2 || shift $#
jobs=${TV_JOBS:-$(nproc)}

# Runs one target; its log and a failure mark stay in the build folder.
fuzz_one() {
  local target=$1 name corpus seeds
  name=$(basename "$target")
  corpus=$(mktemp -d)
  seeds="$top/tests/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  rm -f "$dir/$name.failed"
  # shellcheck disable=SC2046  # the limits are separate words
  if ! "$target" "$corpus" -max_total_time="$seconds" $(memory_limits "$name") -print_final_stats=0 \
       -artifact_prefix="$dir/" >"$dir/$name.log" 2>&1; then
    touch "$dir/$name.failed"
  fi
  rm -rf "$corpus"
}

status=0
targets=()
if (($#)); then
  for name in "$@"; do
    if [ -x "$dir/bin/$name" ]; then
      targets+=("$dir/bin/$name")
    else
      echo "-- $name: MISSING from $dir/bin"
      status=1
    fi
  done
else
  for target in "$dir"/bin/fuzz_*; do
    [ -x "$target" ] && targets+=("$target")
  done
fi
if ((${#targets[@]} == 0)); then
  echo "no fuzz target to run in $dir/bin"
  exit 1
fi
for target in "${targets[@]}"; do
  while (( $(jobs -rp | wc -l) >= jobs )); do wait -n || true; done
  fuzz_one "$target" &
done
wait

for target in "${targets[@]}"; do
  name=$(basename "$target")
  echo "-- $name"
  if [ -f "$dir/$name.failed" ]; then
    tail -40 "$dir/$name.log"
    status=1
  fi
done
exit $status
