#!/usr/bin/env bash
# The crowd alone on both navigation backends in one run: bench/CrowdBench.cpp built natively
# (Release, build-bench/, Detour linked) and for the web (preset web-bench, the web backend under
# node), on the same Map2 mesh with the same 160 agents. Prints each program's line, then the
# ratio of the frame times. Needs the library sources scripts/web fetches into build-web/deps.
#   web/bench-nav.sh [--frames N]   (default 1800 measured frames, after 1200 of warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
args=("$@")
if [ ! -d build-web/deps/src/bullet ]; then
  echo "web/bench-nav.sh: build-web/deps/src is missing; scripts/web fetches the library sources" >&2
  exit 2
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DHORDE_BUILD_CLIENT=OFF -DHORDE_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench --target horde_crowd_bench
(
  . web/emscripten-env.sh
  emcmake cmake --preset web-bench >/dev/null
  cmake --build --preset web-bench --target horde_crowd_bench
)
native=$(build-bench/bench/horde_crowd_bench "${args[@]}")
web=$(node build-web/bench/bench/horde_crowd_bench.js "${args[@]}")
echo "$native"
echo "$web"
frame_ms() { sed -n 's/.*frame_ms=\([0-9.]*\).*/\1/p' <<<"$1"; }
awk -v n="$(frame_ms "$native")" -v w="$(frame_ms "$web")" 'BEGIN { printf "web/native frame time: %.2fx\n", w / n }'
