#!/usr/bin/env bash
# The engine's navigation tests on the web navigation backend: compiled to WebAssembly in the
# game's own web build (CMake preset web, build-web/game/, so the engine is compiled once for both)
# and run under node. Arguments go to the test program
# (--gtest_filter=...). Needs the library sources scripts/web fetches into build-web/deps.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [ ! -d build-web/deps/src/bullet ]; then
  echo "web/run-nav-tests.sh: build-web/deps/src is missing; scripts/web fetches the library sources" >&2
  exit 2
fi
. web/emscripten-env.sh
# The native build's bakes, when there are any, are read by the shipped arenas' test here too.
baked=$(cd "${HORDE_BUILD_DIR:-build}" 2>/dev/null && pwd)/baked
[ -f "$baked/baked.stamp" ] || baked=
emcmake cmake --preset web -DHORDE_WEB_BAKED_DIR="$baked" >/dev/null
cmake --build --preset web --target horde_nav_tests
exec node build-web/game/tests/horde_nav_tests.js "$@"
