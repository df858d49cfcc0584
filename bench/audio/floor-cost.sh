#!/usr/bin/env bash
# What a 30-second sound costs while it plays, Sonorel beside paplay playing the same
# samples as WAV, on a private PulseAudio server and on a private PipeWire server (through
# pipewire-pulse), one after the other in one run. Over seconds 4 to 26 of each playback:
#   CPU      % of one core, all threads (/proc/PID/task/*/schedstat, time on the CPU)
#   wake/s   context switches per second, all threads (voluntary + involuntary)
#   server   the server's CPU in % of a core (PulseAudio; pipewire + pipewire-pulse)
# The sink is a null sink that rewinds as a desktop's sink does, not the tests' sink.
#
#   bench/audio/floor-cost.sh [BUILD_DIR]    (default build-bench)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONOREL_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target sonorel sonorel-decode -j2 >/dev/null

source "$root/scripts/lib/private-session.sh"
session_begin floor
session_private_options
work=$SESSION_DIR

# A 30-second AUD file of 646 full chunks whose codes follow a simple pattern, and the
# same samples as WAV.
python3 - "$work/long.aud" <<'EOF'
import struct, sys
chunks = 646  # of 1024 samples each
body = b''.join(struct.pack('<HHI', 512, 2048, 0xDEAF) + bytes((i * 7 + c) & 0x77 for i in range(512))
                for c in range(chunks))
open(sys.argv[1], 'wb').write(struct.pack('<HiiBB', 22050, len(body), 2048 * chunks, 2, 99) + body)
EOF
"$build/tools/sonorel-decode" "$work/long.aud" >"$work/long.raw"
python3 -c "import sys, wave; w = wave.open(sys.argv[2], 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050); w.writeframes(open(sys.argv[1], 'rb').read())" "$work/long.raw" "$work/long.wav"

# Sum over the threads of the processes: nanoseconds on the CPU, and context switches.
cpu_ns() { cat $(printf '/proc/%s/task/*/schedstat ' "$@") 2>/dev/null | awk '{s += $1} END {print s + 0}'; }
switches() {
  cat $(printf '/proc/%s/task/*/status ' "$@") 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s + 0}'
}

# Plays with the command and prints "CPU wake/s server" over seconds 4 to 26.
measure() { # server-pids... -- command...
  local servers=()
  while [ "$1" != -- ]; do servers+=("$1"); shift; done
  shift
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 4
  local t0 c0 s0 w0
  t0=$(date +%s%N) c0=$(cpu_ns "$pid") w0=$(switches "$pid") s0=$(cpu_ns "${servers[@]}")
  sleep 22
  local t1 c1 s1 w1
  t1=$(date +%s%N) c1=$(cpu_ns "$pid") w1=$(switches "$pid") s1=$(cpu_ns "${servers[@]}")
  wait "$pid" || true
  awk -v t=$((t1 - t0)) -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v s=$((s1 - s0)) \
    'BEGIN {printf "| %.3f | %.1f | %.3f |\n", 100 * c / t, w * 1e9 / t, 100 * s / t}'
}

echo "| server | player | CPU, % of a core | wake-ups per second | server CPU, % |"
echo "|---|---|---|---|---|"
for kind in pulse pipewire; do
  session_start_sound_server "$kind"
  if [ "$kind" = pulse ]; then
    servers=("$(cat "$work"/pulse-*/pulse.pid)")
    name=PulseAudio
  else
    servers=("$(cat "$work"/pipewire-*/pipewire.pid)" "$(cat "$work"/pipewire-*/pipewire-pulse.pid)")
    name=PipeWire
  fi
  pactl load-module module-null-sink sink_name=sonorel_bench rate=22050 channels=1 format=s16le >/dev/null
  export PULSE_SINK=sonorel_bench
  sleep 1
  printf '| %s | paplay (WAV) ' "$name"
  measure "${servers[@]}" -- paplay "$work/long.wav"
  printf '| %s | Sonorel ' "$name"
  measure "${servers[@]}" -- env QT_QPA_PLATFORM=offscreen "$build/app/sonorel" "$work/long.aud"
  unset PULSE_SINK
  session_stop_sound_server
done
