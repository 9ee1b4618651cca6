#!/usr/bin/env bash
# tools/build.sh KIND [TARGET...]: configures and builds one build folder.
#   KIND: release (build/), asan (build-asan/, clang-19), tsan (build-tsan/), fuzz (build-fuzz/, clang-19)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-release}
shift || true
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=pch_defines,time_macros
args=(-G Ninja -S "$top" -Wno-dev)
case "$kind" in
  release) dir=build ;;
  # Clang compiles the unoptimised ASan tree in three fifths of GCC's time; GCC compiles the
  # TSan tree at -O1 faster than Clang.
  asan) dir=build-asan; args+=(-DTV_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug
                             -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19) ;;
  tsan) dir=build-tsan; args+=(-DTV_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  fuzz) dir=build-fuzz; args+=(-DTV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
                             -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19) ;;
  *) echo "unknown build kind: $kind" >&2; exit 2 ;;
esac
# A tree configured with another compiler than its kind names (an ASan tree of GCC's) is
# configured afresh: CMake keeps a tree's compiler for good.
compiler=""
for arg in "${args[@]}"; do
  case $arg in -DCMAKE_CXX_COMPILER=*) compiler=${arg#*=} ;; esac
done
if [ -n "$compiler" ] && [ -f "$top/$dir/CMakeCache.txt" ] &&
   ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$compiler\$" "$top/$dir/CMakeCache.txt"; then
  echo "$dir was configured with another compiler than $compiler: configuring it afresh" >&2
  rm -rf "${top:?}/$dir"
fi
if [ ! -f "$top/$dir/build.ninja" ]; then
  cmake "${args[@]}" -B "$top/$dir" >/dev/null
fi
jobs=${TV_JOBS:-$(nproc)}
# A target the tree does not define fails the build (ninja: unknown target): a program named in a
# list that no longer exists is never skipped quietly.
cmake --build "$top/$dir" -j "$jobs" ${1:+--target "$@"}
