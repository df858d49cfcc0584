#!/usr/bin/env bash
# ./run.sh [FILE]: installs what is missing, builds Sonorel in Release (build-release/)
# and starts it with FILE, by default the demo sound. Sonorel plays a file named on its
# command line at once and exits when it has played to its end.
#
# Where there is no display, a private X server (Xvfb) stands in; where no sound server
# answers, a private PulseAudio server with a null sink does. So on a bare machine the
# file still plays to its end and the script exits with Sonorel's status. Whatever the
# script started is stopped again when it ends.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

file=${1:-$root/resources/demo/demo.aud}
# Sonorel takes a bare name from its own directory; here a name means the current one.
file=$(realpath -m -- "$file")

scripts/install-deps.sh

cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSONOREL_TESTS=OFF -DSONOREL_BENCH=OFF >/dev/null
cmake --build "$root/build-release" --target sonorel -j "$(nproc)"

runtime=$(mktemp -d /tmp/sonorel-run.XXXXXX)
xvfb_pid=
pulse_started=
cleanup() {
  if [ -n "$pulse_started" ]; then scripts/pulse-server.sh stop "$runtime/pulse" || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$runtime"
}
trap cleanup EXIT

if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$runtime"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display; starting a private X server (Xvfb)" >&2
  exec 3>"$runtime/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 1 100); do
    [ -s "$runtime/display" ] && break
    sleep 0.1
  done
  [ -s "$runtime/display" ] || { echo "run.sh: Xvfb did not start; see $runtime/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$runtime/display")"
fi

if ! pactl info >/dev/null 2>&1; then
  echo "run.sh: no sound server answers; starting a private PulseAudio server" >&2
  PULSE_SERVER=$(scripts/pulse-server.sh start "$runtime/pulse")
  export PULSE_SERVER
  pulse_started=1
fi

status=0
"$root/build-release/app/sonorel" "$file" || status=$?
exit "$status"
