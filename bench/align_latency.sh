#!/usr/bin/env bash
# Measures the Align page against the stand-in unit on loopback 127.0.0.51 (nothing else):
#   - reply-to-display latency: from the unit sending a position reply to the page having shown it,
#   - the program's CPU use while connected and idle (the unit runs as a separate vantor-sim process).
# Usage: bench/align_latency.sh [seconds] [build-dir]   (defaults: 10, build/bench-align-latency)
# ALIGN_LATENCY_LIST=1 also prints every latency in the order measured.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
out=${2:-$top/build/bench-align-latency}
cmake -S "$top/bench/align_latency" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j2 --target align_latency >/dev/null
QT_QPA_PLATFORM=offscreen "$out/align_latency" 127.0.0.51 "$seconds"
