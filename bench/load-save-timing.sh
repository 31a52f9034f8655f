#!/usr/bin/env bash
# Builds (release) and runs the Load/Save timing benchmark against the stand-in unit on 127.0.0.52,
# printing the median time of Load Configuration and Save Configuration with the unit answering at
# once and with 20 ms per reply.  Usage: bench/load-save-timing.sh [build-dir]  (default build/bench-gui)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/bench-gui}
cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_TESTS=OFF -DVANTOR_BUILD_BENCH=ON >/dev/null
cmake --build "$out" --target load_save_timing
"$out/bench/load_save_timing"
