#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb) under a window manager (openbox), as a
# desktop user's X session runs the program: real popups, focus and keyboard grabs,
# which the offscreen platform does not have. Everything started here is stopped again.
#   with-window-manager.sh COMMAND [ARG...]
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/private-session.sh"
for tool in Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
session_begin window-manager
session_start_display
export HOME=$SESSION_DIR # openbox keeps nothing of its own in the user's home
openbox --sm-disable >"$SESSION_DIR/openbox.log" 2>&1 &
session_on_exit _session_kill $!
# The window manager has taken over once it names itself on the root window.
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' \
  || { echo "openbox did not start: $(cat "$SESSION_DIR/openbox.log")" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb
status=0
"$@" || status=$?
exit "$status"
