#!/usr/bin/env bash
# Many units at once: 32 stand-in units (vantor-sim on 127.0.0.100 to 127.0.0.131), each pausing 20 ms
# before every reply. Times `vantorctl backup` of one unit alone and of all 32 with --jobs 32 (median
# of three runs each) and prints the speed-up, whose goal is at least 0.8 x 32 = 25.6. Then times a
# scan of the loopback /24 those units are on.
# Usage: bench/fleet.sh [build-dir]   (default build/bench-cli; run it through /work/bin/isolated or
# another private network namespace). Loopback only.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/bench-cli}
cmake -S "$top" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$out" --target vantorctl vantor-sim >/dev/null

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# A settings store of the run's own: every command names its units.
export XDG_CONFIG_HOME=$work/config HOME=$work

units=()
for i in $(seq 100 131); do
    units+=("127.0.0.$i")
    "$out/sim/vantor-sim" --address "127.0.0.$i" --latency 20 >/dev/null &
    pids+=($!)
done
for a in "${units[@]}"; do
    for _ in $(seq 200); do
        (exec 3<>"/dev/tcp/$a/4070") 2>/dev/null && break
        sleep 0.05
    done
done

now() { date +%s.%N; }
# Median seconds of three runs of the command given.
median3() {
    local times=()
    for _ in 1 2 3; do
        rm -rf "$work/out" && mkdir "$work/out"
        local start end
        start=$(now)
        "$@" >/dev/null 2>>"$work/messages"
        end=$(now)
        times+=("$(awk "BEGIN { print $end - $start }")")
    done
    printf '%s\n' "${times[@]}" | sort -g | sed -n 2p
}

addresses=()
for a in "${units[@]}"; do addresses+=(-a "$a"); done
one=$(median3 "$out/cli/vantorctl" -a "${units[0]}" backup -o "$work/out")
all=$(median3 "$out/cli/vantorctl" "${addresses[@]}" --jobs 32 backup -o "$work/out")
files=$(ls "$work/out" | wc -l)
ratio=$(awk "BEGIN { print 32 * $one / $all }")
printf 'backup, one unit:            %.3f s\n' "$one"
printf 'backup, 32 units, --jobs 32: %.3f s  (%d files)\n' "$all" "$files"
printf 'speed-up: %.1f (goal >= 25.6)\n' "$ratio"

scan=$(median3 "$out/cli/vantorctl" scan 127.0.0.0/24)
found=$("$out/cli/vantorctl" scan 127.0.0.0/24 2>/dev/null | wc -l)
printf 'scan of 127.0.0.0/24:        %.3f s  (%d units found)\n' "$scan" "$found"
