#!/usr/bin/env bash
# What a 30-second sound costs while it plays, Sonorel beside paplay playing the same
# samples as WAV (and, on PipeWire, beside pw-play, its own client), at 22050 Hz mono and
# at 44100 Hz stereo, on a private PulseAudio server and on a private PipeWire server
# (Sonorel and paplay through pipewire-pulse). Over seconds 4 to 26 of each playback:
#   CPU      % of one core, all threads (/proc/PID/task/*/schedstat, time on the CPU)
#   wake/s   context switches per second, all threads (voluntary + involuntary)
#   server   the server's CPU in % of a core (PulseAudio; pipewire + pipewire-pulse)
#   length   seconds from the start to the player's exit (30 s of sound)
# The sink is a null sink at the file's rate that rewinds as a desktop's sink does, not
# the tests' sink. One run of a player differs from the next by 15 % and more on a
# virtual machine, so each format is played RUNS times, the players taking turns, and
# each figure is the median of its runs (the fewest and the most in brackets).
#
#   bench/audio/floor-cost.sh [BUILD_DIR] [RUNS] [SERVER...]
#   (default build-bench, 3, pulse pipewire)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-3}
kinds=("${@:3}")
[ ${#kinds[@]} -gt 0 ] || kinds=(pulse pipewire)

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
cpu_ns() { cat $(printf '/proc/%s/task/*/schedstat ' "$@") 2>/dev/null | awk '{s += $1} END {printf "%.0f\n", s}'; }
switches() {
  cat $(printf '/proc/%s/task/*/status ' "$@") 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {printf "%.0f\n", s}'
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
    'BEGIN {printf "%.3f %.1f %.3f %.1f\n", 100 * c / t, w * 1e9 / t, 100 * s / t, l / 1e9}'
}

# The median of each column of the runs, with the fewest and the most in brackets.
medians() {
  python3 -c '
import statistics, sys
rows = [[float(x) for x in line.split()] for line in sys.stdin if line.strip()]
cells = []
for column, digits in zip(zip(*rows), (3, 1, 3, 1)):
    cell = "%.*f" % (digits, statistics.median(column))
    if len(column) > 1:
        cell += " (%.*f-%.*f)" % (digits, min(column), digits, max(column))
    cells.append(cell)
print("| " + " | ".join(cells) + " |")
'
}

echo "| server | format | player | CPU, % of a core | wake-ups per second | server CPU, % | length, s |"
echo "|---|---|---|---|---|---|---|"
for kind in "${kinds[@]}"; do
  session_start_sound_server "$kind"
  if [ "$kind" = pulse ]; then
    servers=("$(cat "$work"/pulse-*/pulse.pid)")
    name=PulseAudio
  else
    servers=("$(cat "$work"/pipewire-*/pipewire.pid)" "$(cat "$work"/pipewire-*/pipewire-pulse.pid)")
    runtime=$(ls -d "$work"/pipewire-*/run | tail -n 1)
    name=PipeWire
  fi
  for format in "${formats[@]}"; do
    read -r rate channels <<<"$format"
    module=$(pactl load-module module-null-sink sink_name=sonorel_bench rate="$rate" channels="$channels" format=s16le)
    export PULSE_SINK=sonorel_bench
    sleep 1
    label="$rate Hz $([ "$channels" = 1 ] && echo mono || echo stereo)"
    players=(paplay Sonorel)
    [ "$kind" = pipewire ] && players=(pw-play paplay Sonorel)
    for player in "${players[@]}"; do : >"$work/runs-$player"; done
    for _ in $(seq "$runs"); do
      for player in "${players[@]}"; do
        case $player in
        pw-play) measure "${servers[@]}" -- env PIPEWIRE_RUNTIME_DIR="$runtime" pw-play --target sonorel_bench \
          "$work/long-$rate-$channels.wav" ;;
        paplay) measure "${servers[@]}" -- paplay "$work/long-$rate-$channels.wav" ;;
        Sonorel) measure "${servers[@]}" -- env QT_QPA_PLATFORM=offscreen "$build/app/sonorel" \
          "$work/long-$rate-$channels.aud" ;;
        esac >>"$work/runs-$player"
      done
    done
    for player in "${players[@]}"; do
      printf '| %s | %s | %s ' "$name" "$label" "$player$([ "$player" = Sonorel ] || echo ' (WAV)')"
      medians <"$work/runs-$player"
    done
    unset PULSE_SINK
    pactl unload-module "$module" >/dev/null
  done
  session_stop_sound_server
done
