#!/usr/bin/env bash
# Start-up at the floor of a Qt program: start to exit of "sonorel FILE" on a header-only
# AUD file (nothing to play: the window, the load, the empty playback and the exit) beside
# a minimal Qt window (a menu bar and a status bar, shown once, then quit), in one run,
# alternating the two. Prints the median of RUNS runs of each and their ratio.
#
#   bench/app/startup.sh [BUILD_DIR]    (default build-bench; RUNS=21)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
runs=${RUNS:-21}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONOREL_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target sonorel bench_minimal_window -j2 >/dev/null

source "$root/scripts/lib/private-session.sh"
session_begin startup
session_private_options
session_sound_server_if_needed pulse
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# 22050 Hz, no data, no output, flags 2, compression 99.
header_only="$SESSION_DIR/header-only.aud"
printf '\x22\x56\x00\x00\x00\x00\x00\x00\x00\x00\x02\x63' >"$header_only"

# Milliseconds from start to exit of one run.
elapsed() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}

minimal=() sonorel=()
"$build/bench/app/bench_minimal_window" >/dev/null 2>&1 # warm the caches for both
for _ in $(seq 1 "$runs"); do
  minimal+=("$(elapsed "$build/bench/app/bench_minimal_window")")
  sonorel+=("$(elapsed "$build/app/sonorel" "$header_only")")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
m=$(median "${minimal[@]}") s=$(median "${sonorel[@]}")
echo "| program | start to exit, ms (median of $runs) |"
echo "|---|---|"
echo "| minimal Qt window | $m |"
echo "| sonorel, header-only file | $s |"
awk -v s="$s" -v m="$m" 'BEGIN {printf "Sonorel / minimal window: %.2f\n", s / m}'
