#!/usr/bin/env bash
# What reaches the sink and when Sonorel's player reports it (bench_player_timing), on a
# null sink that rewinds and that nothing but the bench's recorder listens to, as a
# desktop's sink does, at the sink's own rate: on a quiet machine and with two busy loops
# (one per core of a 2-core machine), on a private PulseAudio server and on a private
# PipeWire server at its default cycle and at SONOREL_PIPEWIRE_QUANTUM cycles.
#
#   bench/audio/report-delay.sh [BUILD_DIR] [SECONDS]    (defaults: build, 10)
# Environment: RATES (default "22050x1 44100x2 48000x2 65535x2"), QUANTA (PipeWire
# cycles, default "1024 4096"), PASSES (default 1), LOADS (default "0 2").
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-10}
cmake --build "$build" --target bench_player_timing -j2 >/dev/null

source "$root/scripts/lib/private-session.sh"
session_begin delay
session_private_options

busy=()
stop_busy() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  busy=()
}
session_on_exit stop_busy

run_rows() { # server-name
  local row rate channels load
  for row in ${RATES:-22050x1 44100x2 48000x2 65535x2}; do
    rate=${row%x*} channels=${row#*x}
    local module
    module=$(pactl load-module module-null-sink sink_name=sonorel_delay rate="$rate" channels="$channels" format=s16le)
    for load in ${LOADS:-0 2}; do
      for ((i = 0; i < load; i++)); do
        (while :; do :; done) &
        busy+=($!)
      done
      printf '%s, %s busy loops: ' "$1" "$load"
      PULSE_SINK=sonorel_delay "$build/bench/audio/bench_player_timing" "$rate" "$channels" "$seconds" \
        "${PASSES:-1}" 2>/dev/null || echo "failed"
      stop_busy
    done
    pactl unload-module "$module"
  done
}

session_start_sound_server pulse
run_rows PulseAudio
session_stop_sound_server
for quantum in ${QUANTA:-1024 4096}; do
  SONOREL_PIPEWIRE_QUANTUM=$quantum session_start_sound_server pipewire
  run_rows "PipeWire $quantum"
  session_stop_sound_server
done
