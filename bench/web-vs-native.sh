#!/usr/bin/env bash
# The horde's frame (bench/HordeScene.h: Map2, 160 agents) as WebAssembly under node against the
# same program built natively, in one run: both are built, then run in turns, ROUNDS times each
# (default 3), and the best of each side is compared. The machine is shared, so taking turns puts
# both sides under the same load.
#   bench/web-vs-native.sh [--rounds N] [--frames N] [--no-build]   (HORDE_JOBS: build jobs, default 6)
# The native build goes to build-bench/ (Release, no tests, no window), the web one to the preset
# web-bench's build-web/bench/ (Release, for node); --no-build runs what is built. Needs the library
# sources scripts/web fetches into build-web/deps.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=3
frames=600
build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds | --frames)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[1-9][0-9]{0,5}$ ]]; then
        echo "web-vs-native: $1 needs a whole number from 1" >&2
        exit 2
      fi
      if [ "$1" = --rounds ]; then rounds=$2; else frames=$2; fi
      shift ;;
    --no-build) build=0 ;;
    -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "web-vs-native: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
  shift
done

# shellcheck disable=SC2034  # read by web/emscripten-env.sh
root=$PWD
native="build-bench/bench/horde_frame_bench"
web="build-web/bench/bench/horde_frame_bench.js"
if [ $build -eq 1 ]; then
  if [ ! -d build-web/deps/src/bullet ]; then
    echo "web-vs-native: build-web/deps/src is missing; scripts/web fetches the library sources" >&2
    exit 2
  fi
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DHORDE_BUILD_TESTS=OFF \
    -DHORDE_BUILD_CLIENT=OFF >/dev/null
  cmake --build build-bench --target horde_frame_bench -j "${HORDE_JOBS:-6}"
  (
    # shellcheck source=../web/emscripten-env.sh
    . web/emscripten-env.sh
    emcmake cmake --preset web-bench >/dev/null
    cmake --build --preset web-bench --target horde_frame_bench -j "${HORDE_JOBS:-6}"
  )
fi
for f in "$native" "$web"; do
  [ -f "$f" ] || { echo "web-vs-native: $f is not built (run without --no-build)" >&2; exit 1; }
done

field() {  # JSON-LINE NAME -> the number
  sed -n "s/.*\"$2\":\([0-9.]*\).*/\1/p" <<<"$1"
}
times_native=() times_web=()
for round in $(seq 1 "$rounds"); do
  n=$("$native" --frames "$frames")
  w=$(node "$web" --frames "$frames")
  echo "$n"
  echo "$w"
  for line in "$n" "$w"; do
    ms=$(field "$line" ms_per_frame)
    if [ -z "$ms" ] || [ "$(field "$line" agents)" != 160 ]; then
      echo "web-vs-native: round $round: unexpected '$line'" >&2
      exit 1
    fi
  done
  times_native+=("$(field "$n" ms_per_frame)")
  times_web+=("$(field "$w" ms_per_frame)")
done
# Best and median of each side; the best is the figure (the least disturbed run).
summary() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[1], v[int((NR + 1) / 2)] }'; }
read -r best_native median_native < <(summary "${times_native[@]}")
read -r best_web median_web < <(summary "${times_web[@]}")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v n="$best_native" -v w="$best_web" -v mn="$median_native" -v mw="$median_web" -v r="$rounds" -v f="$frames" 'BEGIN {
  ratio = w / n
  printf "horde frame, %d runs of %d frames each side: native best %.2f ms (median %.2f), WebAssembly (node) best %.2f ms (median %.2f)\n", r, f, n, mn, w, mw
  printf "WebAssembly / native: %.2fx best, %.2fx median (aim <= 1.5x: %s); game seconds per wall second: native %.1f, WebAssembly %.1f\n",
    ratio, mw / mn, ratio <= 1.5 ? "met" : "missed", 1000 / 60 / n, 1000 / 60 / w
}'
