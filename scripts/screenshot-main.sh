#!/usr/bin/env bash
# Takes the screenshot of the main window playing the demo sound, on a private X server
# (Xvfb) and a private sound server, and writes docs/screenshots/main-window.png.
#   scripts/screenshot-main.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}

[ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || cmake -S . -B "$build" -G Ninja >/dev/null
source scripts/lib/private-session.sh
session_begin shot
log="$SESSION_DIR/build.log"
cmake --build "$build" --target sonorel -j 2 >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

session_start_sound_server pulse
# Options of our own: neither repeat nor rewind, whatever this machine has stored.
session_private_options
session_start_display 640x480x24
mkdir -p docs/screenshots

# Start playing, wait until the progress display has moved, grab the window (menu bar
# and client area; there is no window manager to draw a frame).
QT_QPA_PLATFORM=xcb "$root/$build/app/sonorel" "$root/resources/demo/demo.aud" &
pid=$!
session_on_exit kill "$pid"
title="Sonorel 1.0  (Beta 1)"
for _ in $(seq 1 100); do
  xwininfo -name "$title" >/dev/null 2>&1 && break
  sleep 0.05
done
sleep 1.8
id=$(xwininfo -name "$title" | sed -n "s/^xwininfo: Window id: \(0x[0-9a-f]*\).*/\1/p")
import -window "$id" "$root/docs/screenshots/main-window.png"
echo "written: docs/screenshots/main-window.png"
