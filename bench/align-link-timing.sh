#!/usr/bin/env bash
# Builds and runs the alignment link timing benchmark (loopback 127.0.0.50 only), printing:
#   - the poll period with a unit that answers at once (the next request is due 50 ms after a reply),
#   - the round trip of requests that go out at once after a reply (R -> I -> T -> Q),
#   - the repeat period of a request to a silent unit.
# Usage: bench/align-link-timing.sh [build-dir]   (default build/bench)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/bench}
mkdir -p "$out"
c++ -std=c++20 -O2 -pthread -Wall -Wextra -I"$top" \
    "$top/bench/AlignLinkTiming.cpp" \
    "$top/align/AlignLink.cpp" "$top/align/AlignMachine.cpp" "$top/align/AlignAngles.cpp" \
    "$top/align/StarCatalogue.cpp" "$top/net/Socket.cpp" \
    -o "$out/align-link-timing"
"$out/align-link-timing"
