#!/usr/bin/env bash
# tools/build.sh KIND [TARGET...]: configures and builds one build folder.
#   KIND: release (build/), asan (build-asan/), tsan (build-tsan/), fuzz (build-fuzz/, clang-19)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
shift || true
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
args=(-G Ninja -S "$top" -Wno-dev)
case "$kind" in
  release) dir=build ;;
  asan) dir=build-asan; args+=(-DTV_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug) ;;
  tsan) dir=build-tsan; args+=(-DTV_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  fuzz) dir=build-fuzz; args+=(-DTV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
                             -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
if [ ! -f "$top/$dir/build.ninja" ]; then
  cmake "${args[@]}" -B "$top/$dir" >/dev/null
fi
jobs=${TV_JOBS:-$(nproc)}
# A target the tree does not define fails the build (ninja: unknown target): a program named in a
# list that no longer exists is never skipped quietly.
cmake --build "$top/$dir" -j "$jobs" ${1:+--target "$@"}
