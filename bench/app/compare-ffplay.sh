#!/usr/bin/env bash
# Whole-process cost of Sonorel beside FFmpeg's ffplay, in one run, both playing through
# the same private PulseAudio server:
#   - start to exit for a header-only AUD file (nothing to play: start-up, load, the
#     empty playback and the exit);
#   - peak resident memory while playing a real-length file to its end.
# Each program runs RUNS times per file; the table gives the median wall time and the
# largest peak RSS (from GNU time).
#
#   bench/app/compare-ffplay.sh [BUILD_DIR] [LONG_FILE]
#     BUILD_DIR  a configured build directory (default: build-release, made if missing)
#     LONG_FILE  the real-length file (default: the longest game file in
#                ../shared/realworld when present, else the demo sound)
#   RUNS=5 by default.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=${1:-build-release}
runs=${RUNS:-5}

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSONOREL_TESTS=OFF -DSONOREL_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target sonorel -j 2 >/dev/null
sonorel="$root/$build/app/sonorel"

long=${2:-}
if [ -z "$long" ]; then
  long=$(ls -S "$root"/../shared/realworld/*.aud 2>/dev/null | head -n 1 || true)
  [ -n "$long" ] || long="$root/resources/demo/demo.aud"
fi

source scripts/lib/private-session.sh
session_begin bench
runtime=$SESSION_DIR
session_start_sound_server pulse
session_private_options
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=pulseaudio

# 22050 Hz, no data, no output, flags 2, compression 99.
header_only="$runtime/header-only.aud"
printf '\x22\x56\x00\x00\x00\x00\x00\x00\x00\x00\x02\x63' >"$header_only"

# Prints "median_seconds max_kilobytes exit_status_of_last_run" for RUNS runs of a command.
measure() {
  local times=() peak=0 status=0
  for _ in $(seq 1 "$runs"); do
    status=0
    /usr/bin/time -f '%e %M' -o "$runtime/time" "$@" >/dev/null 2>"$runtime/stderr" || status=$?
    read -r seconds kilobytes < <(tail -n 1 "$runtime/time")
    times+=("$seconds")
    [ "$kilobytes" -gt "$peak" ] && peak=$kilobytes
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  echo "$median $peak $status"
}

printf 'Runs per cell: %s. Long file: %s (%s bytes)\n\n' "$runs" "$(basename "$long")" "$(stat -c %s "$long")"
printf '%-34s %-10s %12s %14s %6s\n' "case" "program" "median s" "peak RSS KiB" "exit"
for case in header-only long; do
  if [ "$case" = header-only ]; then f=$header_only; else f=$long; fi
  read -r s k e < <(measure "$sonorel" "$f")
  printf '%-34s %-10s %12s %14s %6s\n' "$case" sonorel "$s" "$k" "$e"
  read -r s k e < <(measure ffplay -nodisp -autoexit -loglevel error "$f")
  printf '%-34s %-10s %12s %14s %6s\n' "$case" ffplay "$s" "$k" "$e"
done
