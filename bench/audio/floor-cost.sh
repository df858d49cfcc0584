#!/usr/bin/env bash
# What a 30-second sound costs while it plays, Sonorel beside paplay playing the same
# samples as WAV, at 22050 Hz mono and at 44100 Hz stereo, on a private PulseAudio server
# and on a private PipeWire server (through pipewire-pulse), one after the other in one
# run. Over seconds 4 to 26 of each playback:
#   CPU      % of one core, all threads (/proc/PID/task/*/schedstat, time on the CPU)
#   wake/s   context switches per second, all threads (voluntary + involuntary)
#   server   the server's CPU in % of a core (PulseAudio; pipewire + pipewire-pulse)
#   length   seconds from the start to the player's exit (30 s of sound)
# The sink is a null sink at the file's rate that rewinds as a desktop's sink does, not
# the tests' sink.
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

# 30-second AUD files (chunks of 1024 samples) whose codes follow a simple pattern, and
# the same samples as WAV: NAME.aud and NAME.wav at RATE with CHANNELS.
make_files() { # name rate channels
  python3 - "$work/$1.aud" "$2" "$3" <<'EOF'
import struct, sys
rate, channels = int(sys.argv[2]), int(sys.argv[3])
chunks = 30 * rate * channels // 1024
body = b''.join(struct.pack('<HHI', 512, 2048, 0xDEAF) + bytes((i * 7 + c) & 0x77 for i in range(512))
                for c in range(chunks))
flags = 3 if channels == 2 else 2
open(sys.argv[1], 'wb').write(struct.pack('<HiiBB', rate, len(body), 2048 * chunks, flags, 99) + body)
EOF
  "$build/tools/sonorel-decode" "$work/$1.aud" >"$work/$1.raw"
  python3 -c "import sys, wave; w = wave.open(sys.argv[2], 'wb'); w.setnchannels(int(sys.argv[4])); w.setsampwidth(2); w.setframerate(int(sys.argv[3])); w.writeframes(open(sys.argv[1], 'rb').read())" "$work/$1.raw" "$work/$1.wav" "$2" "$3"
}
formats=("22050 1" "44100 2")
for format in "${formats[@]}"; do
  read -r rate channels <<<"$format"
  make_files "long-$rate-$channels" "$rate" "$channels"
done

# Sum over the threads of the processes: nanoseconds on the CPU, and context switches.
cpu_ns() { cat $(printf '/proc/%s/task/*/schedstat ' "$@") 2>/dev/null | awk '{s += $1} END {print s + 0}'; }
switches() {
  cat $(printf '/proc/%s/task/*/status ' "$@") 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s + 0}'
}

# Plays with the command and prints "CPU wake/s server length" over seconds 4 to 26.
measure() { # server-pids... -- command...
  local servers=()
  while [ "$1" != -- ]; do servers+=("$1"); shift; done
  shift
  local start
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 4
  local t0 c0 s0 w0
  t0=$(date +%s%N) c0=$(cpu_ns "$pid") w0=$(switches "$pid") s0=$(cpu_ns "${servers[@]}")
  sleep 22
  local t1 c1 s1 w1
  t1=$(date +%s%N) c1=$(cpu_ns "$pid") w1=$(switches "$pid") s1=$(cpu_ns "${servers[@]}")
  wait "$pid" || true
  local end
  end=$(date +%s%N)
  awk -v t=$((t1 - t0)) -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v s=$((s1 - s0)) -v l=$((end - start)) \
    'BEGIN {printf "| %.3f | %.1f | %.3f | %.1f |\n", 100 * c / t, w * 1e9 / t, 100 * s / t, l / 1e9}'
}

echo "| server | format | player | CPU, % of a core | wake-ups per second | server CPU, % | length, s |"
echo "|---|---|---|---|---|---|---|"
for kind in pulse pipewire; do
  session_start_sound_server "$kind"
  if [ "$kind" = pulse ]; then
    servers=("$(cat "$work"/pulse-*/pulse.pid)")
    name=PulseAudio
  else
    servers=("$(cat "$work"/pipewire-*/pipewire.pid)" "$(cat "$work"/pipewire-*/pipewire-pulse.pid)")
    name=PipeWire
  fi
  for format in "${formats[@]}"; do
    read -r rate channels <<<"$format"
    module=$(pactl load-module module-null-sink sink_name=sonorel_bench rate="$rate" channels="$channels" format=s16le)
    export PULSE_SINK=sonorel_bench
    sleep 1
    label="$rate Hz $([ "$channels" = 1 ] && echo mono || echo stereo)"
    printf '| %s | %s | paplay (WAV) ' "$name" "$label"
    measure "${servers[@]}" -- paplay "$work/long-$rate-$channels.wav"
    printf '| %s | %s | Sonorel ' "$name" "$label"
    measure "${servers[@]}" -- env QT_QPA_PLATFORM=offscreen "$build/app/sonorel" "$work/long-$rate-$channels.aud"
    unset PULSE_SINK
    pactl unload-module "$module" >/dev/null
  done
  session_stop_sound_server
done
