#!/usr/bin/env bash
# Builds and runs the configuration pass timing benchmark against the stand-in unit (loopback
# 127.0.0.51 only), printing the median time of a get pass and of a set pass in several unit modes.
# Usage: bench/config-pass-timing.sh [build-dir]   (default build/bench)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/bench}
mkdir -p "$out"
c++ -std=c++20 -O2 -pthread -Wall -Wextra -I"$top" \
    "$top/bench/ConfigPassTiming.cpp" \
    "$top/config/ParamTable.cpp" "$top/config/ConfigConnection.cpp" "$top/config/ConfigLink.cpp" \
    "$top/sim/Peer.cpp" "$top/sim/TcpServer.cpp" "$top/sim/ConfigRequestReader.cpp" \
    "$top/sim/AlignRequestReader.cpp" "$top/sim/DeviceConfig.cpp" "$top/sim/AlignModel.cpp" \
    "$top/sim/Unit.cpp" "$top/net/Socket.cpp" \
    -o "$out/config-pass-timing"
"$out/config-pass-timing"
