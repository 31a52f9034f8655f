#!/usr/bin/env bash
# Load on the stand-in unit (a separate vantor-sim process on loopback 127.0.0.53, nothing else):
# requests per second served to 200 concurrent clients, and the unit's RSS and CPU use with 1000
# idle connections (see bench/SimLoad.cpp). Run it through /work/bin/isolated or on a quiet machine.
# Usage: bench/sim-load.sh [seconds] [vantor-sim]   (defaults: 5, a Release build of this tree in
#        build/bench-sim; give another vantor-sim, e.g. an older build, to compare)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-5}
out=$top/build/bench-sim
sim=${2:-}
if [ -z "$sim" ]; then
    cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_GUI=OFF -DVANTOR_BUILD_TESTS=OFF >/dev/null
    cmake --build "$out" -j2 --target vantor-sim >/dev/null
    sim=$out/sim/vantor-sim
fi
mkdir -p "$out"
c++ -std=c++20 -O2 -Wall -Wextra -o "$out/sim-load" "$top/bench/SimLoad.cpp"
extra=()
# 1000 idle clients need room beyond the default cap of 256; a unit without the switch has no cap.
if "$sim" --help | grep -q -- --max-connections; then extra=(--max-connections 2000); fi
"$out/sim-load" "$sim" 127.0.0.53 "$seconds" "${extra[@]}"
