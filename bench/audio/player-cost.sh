#!/usr/bin/env bash
# What playing through the sound server costs (see PlayerCost.cpp): CPU time over wall
# time, and heap allocations per thread while a stream plays steadily. Starts a private
# PulseAudio server when PULSE_SERVER is not set.
#
#   bench/audio/player-cost.sh [SECONDS] [BUILD_DIR]    (defaults: 60, build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-bench}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONOREL_GUI=OFF -DSONOREL_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target bench_player_cost -j2 >/dev/null

source "$root/scripts/lib/private-session.sh"
session_begin bench
[ -n "${PULSE_SERVER:-}" ] || session_start_sound_server pulse

/usr/bin/time -f "time(1)          %U s user + %S s system over %e s wall" \
  "$build/bench/audio/bench_player_cost" "$seconds"
