#!/usr/bin/env bash
# Takes the screenshot of the main window playing the demo sound, on a private X server
# (Xvfb) and a private sound server, and writes docs/screenshots/main-window.png.
#   scripts/screenshot-main.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}

[ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || cmake -S . -B "$build" -G Ninja >/dev/null
log=$(mktemp)
runtime=$(mktemp -d /tmp/sonorel-shot.XXXXXX)
cleanup() {
  scripts/pulse-server.sh stop "$runtime/pulse" || true
  rm -rf "$runtime" "$log"
}
trap cleanup EXIT
cmake --build "$build" --target sonorel -j 2 >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

PULSE_SERVER=$(scripts/pulse-server.sh start "$runtime/pulse")
export PULSE_SERVER
# Options of our own: neither repeat nor rewind, whatever this machine has stored.
export XDG_CONFIG_DIRS="$runtime/xdg"
export XDG_RUNTIME_DIR="$runtime"
mkdir -p docs/screenshots

# Inside the X server: start playing, wait until the progress display has moved, grab
# the window (menu bar and client area; there is no window manager to draw a frame).
xvfb-run -a -s "-screen 0 640x480x24" bash -c '
  set -euo pipefail
  "$1" "$2" &
  pid=$!
  for _ in $(seq 1 100); do
    xwininfo -name "Sonorel 1.0  (Beta 1)" >/dev/null 2>&1 && break
    sleep 0.05
  done
  sleep 1.8
  id=$(xwininfo -name "Sonorel 1.0  (Beta 1)" | sed -n "s/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p")
  import -window "$id" "$3"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' screenshot "$root/$build/app/sonorel" "$root/resources/demo/demo.aud" "$root/docs/screenshots/main-window.png"
echo "written: docs/screenshots/main-window.png"
