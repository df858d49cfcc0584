#!/usr/bin/env bash
# Time from a player's start to its first sample at the sink: Sonorel beside paplay
# (PulseAudio) and pw-play (PipeWire) playing the same samples as WAV, each on a private
# server of its own. A recorder on the sink's monitor at 5 ms fragments notes when the
# first sample that is not silence arrives; the file is loud from its first sample. Each
# player runs RUNS times (default 7); printed are the median, the fastest and the slowest
# run, in milliseconds from the player's start (the process started) to that sample at
# the recorder, less the samples that followed it in the same read.
#
#   bench/audio/first-sample.sh [BUILD_DIR] [RUNS]    (default build-bench, 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-7}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONOREL_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target sonorel sonorel-decode -j2 >/dev/null

source "$root/scripts/lib/private-session.sh"
session_begin first
session_private_options
work=$SESSION_DIR

# One second at 22050 Hz mono whose codes climb at full steps: the first sample is not
# silence and the sound is at full scale within a few milliseconds.
python3 - "$work/loud.aud" <<'EOF'
import struct, sys
chunks = 22
body = b''.join(struct.pack('<HHI', 512, 2048, 0xDEAF) + bytes([0x77] * 8 + [0x17, 0x71] * 252) for c in range(chunks))
open(sys.argv[1], 'wb').write(struct.pack('<HiiBB', 22050, len(body), 2048 * chunks, 2, 99) + body)
EOF
"$build/tools/sonorel-decode" "$work/loud.aud" >"$work/loud.raw"
python3 -c "import sys, wave; w = wave.open(sys.argv[2], 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050); w.writeframes(open(sys.argv[1], 'rb').read())" "$work/loud.raw" "$work/loud.wav"

# Prints "median fastest slowest" of RUNS runs of the command.
measure() { # command...
  python3 - "$runs" "$@" <<'EOF'
import os, statistics, subprocess, sys, time
runs, command = int(sys.argv[1]), sys.argv[2:]
# Leading NAME=value words go into the player's environment: each player is started
# itself, not through env(1), whose own start would count against it.
environment = dict(os.environ)
while command and '=' in command[0] and not command[0].startswith('/'):
    name, value = command.pop(0).split('=', 1)
    environment[name] = value
rate, frame = 22050, 2
times = []
for _ in range(runs):
    recorder = subprocess.Popen(['parec', '-d', 'sonorel_first.monitor', '--raw', '--format=s16le', '--rate=22050',
                                 '--channels=1', '--latency-msec=5'], stdout=subprocess.PIPE, bufsize=0)
    out = recorder.stdout.fileno()
    # Until the recording runs: the monitor delivers silence while nothing plays.
    settle = time.monotonic() + 0.5
    while time.monotonic() < settle:
        os.read(out, 65536)
    start = time.monotonic()
    player = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=environment)
    first = None
    while first is None and time.monotonic() - start < 10:
        data = os.read(out, 65536)
        now = time.monotonic()
        for i in range(0, len(data) - 1, frame):
            if data[i] or data[i + 1]:
                first = now - (len(data) - i) / (frame * rate) - start
                break
    player.wait()
    recorder.terminate()
    recorder.wait()
    if first is not None:
        times.append(1000 * first)
if times:
    print('| %.0f | %.0f | %.0f | %d of %d |' % (statistics.median(times), min(times), max(times), len(times), runs))
else:
    print('| - | - | - | 0 of %d |' % runs)
EOF
}

echo "| server | player | median, ms | fastest, ms | slowest, ms | runs heard |"
echo "|---|---|---|---|---|---|"
for kind in pulse pipewire; do
  session_start_sound_server "$kind"
  pactl load-module module-null-sink sink_name=sonorel_first rate=22050 channels=1 format=s16le >/dev/null
  export PULSE_SINK=sonorel_first
  sleep 1
  if [ "$kind" = pulse ]; then
    name=PulseAudio
    printf '| %s | paplay (WAV) ' "$name"
    measure paplay "$work/loud.wav"
  else
    name=PipeWire
    runtime=$(ls -d "$work"/pipewire-*/run | tail -n 1)
    printf '| %s | pw-play (WAV) ' "$name"
    measure PIPEWIRE_RUNTIME_DIR="$runtime" pw-play --target sonorel_first "$work/loud.wav"
    printf '| %s | paplay (WAV) ' "$name"
    measure paplay "$work/loud.wav"
  fi
  printf '| %s | Sonorel ' "$name"
  measure QT_QPA_PLATFORM=offscreen "$build/app/sonorel" "$work/loud.aud"
  unset PULSE_SINK
  session_stop_sound_server
done
