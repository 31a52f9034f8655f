#!/usr/bin/env bash
# Builds and runs the configuration pass timing benchmark against the stand-in unit (loopback
# 127.0.0.51 only), printing the median time of a get pass and of a set pass in several unit modes.
# Usage: bench/config-pass-timing.sh [build-dir]   (default build/bench)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/bench}
# Built through CMake so the benchmark links exactly what the program does.
cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_GUI=OFF -DVANTOR_BUILD_TESTS=OFF \
    -DVANTOR_BUILD_BENCH=ON >/dev/null
cmake --build "$out" --target config_pass_timing
"$out/bench/config_pass_timing"
