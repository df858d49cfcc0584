#!/usr/bin/env bash
# Time from a move in the sound (what Left, Right, Home or End do) to the new place's
# first sample at the sink, on PulseAudio and on PipeWire (pipewire-pulse), each a private
# server of its own with a null sink at the file's rate. bench_seek_latency plays a file
# of silence, moves into its loud part and times the first loud sample at a recorder on
# the sink's monitor (5 ms fragments). The move restarts the stream: the time includes
# reopening it and the server's start threshold. Printed: median, fastest and slowest of
# RUNS moves (default 15), in milliseconds.
#
#   bench/app/seek-latency.sh [BUILD_DIR] [RUNS]    (default build, 15)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-15}

cmake --build "$build" --target bench_seek_latency -j2 >/dev/null

source "$root/scripts/lib/private-session.sh"
session_begin seek
session_private_options
work=$SESSION_DIR

echo "| server | median, ms | fastest, ms | slowest, ms | moves heard |"
echo "|---|---|---|---|---|"
for kind in pulse pipewire; do
  session_start_sound_server "$kind"
  pactl load-module module-null-sink sink_name=sonorel_seek rate=22050 channels=1 format=s16le >/dev/null
  export PULSE_SINK=sonorel_seek
  sleep 1
  [ "$kind" = pulse ] && name=PulseAudio || name=PipeWire
  "$build/bench/app/bench_seek_latency" "$work" "$runs" >"$work/$kind.txt"
  python3 - "$name" "$runs" "$work/$kind.txt" <<'PY'
import statistics, sys
name, runs, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
times = [float(l) for l in open(path) if l.strip() not in ('', '-')]
if times:
    print('| %s | %.0f | %.0f | %.0f | %d of %d |' % (name, statistics.median(times), min(times), max(times), len(times), runs))
else:
    print('| %s | - | - | - | 0 of %d |' % (name, runs))
PY
  unset PULSE_SINK
  session_stop_sound_server
done
