#!/usr/bin/env bash
# Starts or stops a private PulseAudio server for tests and headless runs: its own
# runtime directory and socket, a null sink "sonorel_sink" at 22050 Hz mono s16le that
# is the default sink (record what reached it from "sonorel_sink.monitor"), no idle
# exit, and no shared memory (PulseAudio 16.1 can abort when a stream is recorded over
# memfd).
#
#   scripts/pulse-server.sh start DIR   prints the PULSE_SERVER value to export
#   scripts/pulse-server.sh stop DIR
set -euo pipefail

cmd=${1:?start or stop}
dir=${2:?runtime directory}

case "$cmd" in
start)
  mkdir -p "$dir"
  chmod 700 "$dir"
  socket="$dir/native"
  rm -f "$socket"
  # HOME and XDG dirs inside DIR keep the server off the user's own configuration.
  HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir" \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes \
      --use-pid-file=no --system=false --log-target=file:"$dir/pulse.log" \
      -L "module-null-sink sink_name=sonorel_sink rate=22050 channels=1 format=s16le norewinds=1" \
      -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
      </dev/null >/dev/null 2>&1 &
  echo $! > "$dir/pulse.pid"
  for _ in $(seq 1 100); do
    if PULSE_SERVER="unix:$socket" pactl info >/dev/null 2>&1; then
      PULSE_SERVER="unix:$socket" pactl set-default-sink sonorel_sink
      echo "unix:$socket"
      exit 0
    fi
    sleep 0.1
  done
  echo "PulseAudio did not start; see $dir/pulse.log" >&2
  exit 1
  ;;
stop)
  if [ -f "$dir/pulse.pid" ]; then
    pid=$(cat "$dir/pulse.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/pulse.pid"
  fi
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2
  exit 2
  ;;
esac
