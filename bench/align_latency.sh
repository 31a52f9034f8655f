#!/usr/bin/env bash
# Measures the Align page against the stand-in unit, a separate vantor-sim process on loopback
# 127.0.0.51 (nothing else):
#   - the program's CPU use with the page open and not connected, connected with the encoders
#     standing still (idle), and connected with the encoders moving,
#   - reply-to-display latency (median, p90, p99): from vantor-sim sending a position reply to the
#     page having shown it.
# Usage: bench/align_latency.sh [seconds per phase] [build-dir]   (defaults: 10, build/bench-align-latency)
# ALIGN_LATENCY_LIST=1 also prints every latency in the order measured.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
out=${2:-$top/build/bench-align-latency}
cmake -S "$top/bench/align_latency" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j2 --target align_latency vantor-sim >/dev/null
QT_QPA_PLATFORM=offscreen "$out/align_latency" 127.0.0.51 "$seconds"
