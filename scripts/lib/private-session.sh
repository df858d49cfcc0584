# Sourced by the scripts that run Sonorel or its tests away from the user's own session:
# a scratch directory, private servers started only where they are needed, and one exit
# trap that stops everything started here, newest first, and removes the directory.
#
#   source scripts/lib/private-session.sh
#   session_begin NAME                  scratch directory $SESSION_DIR (/tmp/sonorel-NAME.*)
#                                       and the exit trap; call first
#   session_on_exit COMMAND [ARG...]    one more command for the exit trap
#   session_private_options             throw-away options (the user's XDG_CONFIG_HOME and
#                                       the machine-wide XDG_CONFIG_DIRS) and runtime
#                                       directory (XDG_RUNTIME_DIR), all inside $SESSION_DIR
#   session_runtime_dir_if_unset        XDG_RUNTIME_DIR inside $SESSION_DIR unless one is set
#   session_start_display [SCREEN]      a private X server (Xvfb); exports DISPLAY
#   session_display_if_needed           the same, only when neither DISPLAY nor
#                                       WAYLAND_DISPLAY is set
#   session_start_sound_server KIND     a private sound server; exports PULSE_SERVER
#   session_sound_server_if_needed KIND the same, only when no sound server answers
#   session_stop_sound_server           stops the newest one and restores PULSE_SERVER
#   session_with_sound_server KIND COMMAND [ARG...]
#                                       runs COMMAND with a private server of KIND, then
#                                       stops it; returns COMMAND's status
#
# A sound server KIND is the script scripts/KIND-server.sh: "start DIR" starts a private
# server keeping its files in DIR and prints the PULSE_SERVER value that reaches it;
# "stop DIR" stops it and may be called again. KIND "pulse" is PulseAudio, "pipewire" is
# PipeWire through pipewire-pulse (SONOREL_PIPEWIRE_QUANTUM fixes its graph cycle).

_session_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
_session_script=${0##*/}
_session_cleanups=()
_session_sound_scripts=()
_session_sound_dirs=()
_session_saved_pulse=()
_session_sound_count=0
SESSION_DIR=

session_begin() {
  SESSION_DIR=$(mktemp -d "/tmp/sonorel-${1:?session name}.XXXXXX")
  trap _session_end EXIT
  # An interrupted script exits through the same trap.
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

session_on_exit() {
  _session_cleanups+=("$(printf '%q ' "$@")")
}

_session_end() {
  local status=$? i
  for ((i = ${#_session_cleanups[@]} - 1; i >= 0; i--)); do
    eval "${_session_cleanups[i]}" || true
  done
  [ -n "$SESSION_DIR" ] && rm -rf "$SESSION_DIR"
  return "$status"
}

session_private_options() {
  export XDG_CONFIG_HOME="$SESSION_DIR/config"
  export XDG_CONFIG_DIRS="$SESSION_DIR/xdg"
  export XDG_RUNTIME_DIR="$SESSION_DIR"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS"
}

session_runtime_dir_if_unset() {
  [ -n "${XDG_RUNTIME_DIR:-}" ] || export XDG_RUNTIME_DIR="$SESSION_DIR"
}

session_start_display() {
  local screen=${1:-1024x768x24} log="$SESSION_DIR/xvfb.log" fd_file="$SESSION_DIR/display"
  exec 3>"$fd_file"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp >"$log" 2>&1 &
  local pid=$!
  exec 3>&-
  session_on_exit _session_kill "$pid"
  for _ in $(seq 1 100); do
    [ -s "$fd_file" ] && break
    sleep 0.1
  done
  [ -s "$fd_file" ] || { echo "$_session_script: Xvfb did not start: $(cat "$log")" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$fd_file")"
  rm -f "$fd_file"
}

session_display_if_needed() {
  [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] || return 0
  echo "$_session_script: no display; starting a private X server (Xvfb)" >&2
  session_start_display
}

_session_kill() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

session_start_sound_server() {
  local kind=${1:?sound server kind} script dir address
  script="$_session_root/scripts/$kind-server.sh"
  [ -x "$script" ] || { echo "$_session_script: no sound server kind '$kind' ($script)" >&2; return 1; }
  _session_sound_count=$((_session_sound_count + 1))
  dir="$SESSION_DIR/$kind-$_session_sound_count"
  # Registered first: a server that started but never answered is stopped too.
  session_on_exit "$script" stop "$dir"
  address=$("$script" start "$dir") || return 1
  _session_sound_scripts+=("$script")
  _session_sound_dirs+=("$dir")
  _session_saved_pulse+=("${PULSE_SERVER-}")
  export PULSE_SERVER="$address"
}

session_sound_server_if_needed() {
  pactl info >/dev/null 2>&1 && return 0
  echo "$_session_script: no sound server answers; starting a private one (${1:?sound server kind})" >&2
  session_start_sound_server "$1"
}

session_stop_sound_server() {
  local last=$((${#_session_sound_dirs[@]} - 1))
  [ "$last" -ge 0 ] || return 0
  "${_session_sound_scripts[last]}" stop "${_session_sound_dirs[last]}" || true
  local saved=${_session_saved_pulse[last]}
  if [ -n "$saved" ]; then export PULSE_SERVER="$saved"; else unset PULSE_SERVER; fi
  unset '_session_sound_scripts[last]' '_session_sound_dirs[last]' '_session_saved_pulse[last]'
}

session_with_sound_server() {
  local kind=${1:?sound server kind} status=0
  shift
  session_start_sound_server "$kind" || return 1
  "$@" || status=$?
  session_stop_sound_server
  return "$status"
}
