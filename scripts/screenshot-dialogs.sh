#!/usr/bin/env bash
# Takes the screenshots of the File information dialog and the About box on a private
# X server (Xvfb) and writes them to docs/screenshots/.
#   scripts/screenshot-dialogs.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

[ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || cmake -S . -B "$build" -G Ninja >/dev/null
source scripts/lib/private-session.sh
session_begin shot
log="$SESSION_DIR/build.log"
cmake --build "$build" --target sonorel-dialog-shots -j 2 >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
mkdir -p docs/screenshots
session_start_display 1024x768x24
QT_QPA_PLATFORM=xcb "$build/tools/screenshots/sonorel-dialog-shots" docs/screenshots
echo "written: docs/screenshots/file-information.png docs/screenshots/about-box.png"
