#!/usr/bin/env bash
# Starts or stops a private, headless PipeWire server for tests, benchmarks and headless
# runs: the PipeWire daemon, its PulseAudio front end (pipewire-pulse) and the WirePlumber
# session manager, each started from a clean environment with runtime, configuration,
# state and logs inside DIR. No D-Bus, no real-time scheduling and no device monitors, so
# it touches no sound card and no other server.
#
# The graph runs at 22050 Hz, or at 11025, 44100, 48000 or 65535 Hz while a sink of that
# rate plays (the suites' exact sinks for files at those rates): a stream at a rate the
# graph may not take would be resampled, and the suites compare samples exactly. It holds a null sink "sonorel_sink", 22050 Hz mono
# s16le, driven by its own timer and chosen as the default sink; record what reached it
# from "sonorel_sink.monitor". With QUANTUM (or SONOREL_PIPEWIRE_QUANTUM) the graph cycle
# is fixed at that many samples (desktops commonly run 1024); without it the graph picks
# the cycle its clients ask for.
#
#   scripts/pipewire-server.sh start DIR [QUANTUM]   prints the PULSE_SERVER value to export
#   scripts/pipewire-server.sh stop DIR
set -euo pipefail

cmd=${1:?start or stop}
dir=${2:?runtime directory}
rate=22050
# Warnings, and the notes that tell who was late: the graph's missed cycles ("client too
# slow", the server's own) and streams run dry ("UNDERFLOW", a client's), which the
# suites read from the logs to tell the server's faults from the player's.
debug="2,pw.node:3,mod.protocol-pulse:3"

# Runs a server program in the background with nothing from the caller's environment but
# PATH; exec keeps $! the program's own process id.
launch() { # name program args...
  local name=$1
  shift
  (exec env -i PATH="$PATH" LANG=C.UTF-8 HOME="$dir/home" \
    XDG_RUNTIME_DIR="$dir/run" PIPEWIRE_RUNTIME_DIR="$dir/run" \
    XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/run/no-bus" PIPEWIRE_DEBUG="${PIPEWIRE_DEBUG:-$debug}" \
    "$@" </dev/null >"$dir/$name.log" 2>&1) &
  echo $! >"$dir/$name.pid"
}

# A process that has exited but is not yet reaped (a zombie) counts as gone: once start
# returns, the servers belong to whoever adopts them, which may reap them late.
running() { [ -r "/proc/$1/stat" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]; }

stop_one() { # name
  local file="$dir/$1.pid" pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do running "$pid" || break; sleep 0.1; done
  running "$pid" && kill -9 "$pid" 2>/dev/null
  rm -f "$file"
}

case "$cmd" in
start)
  quantum=${3:-${SONOREL_PIPEWIRE_QUANTUM:-}}
  if [ -n "$quantum" ]; then
    clock="default.clock.quantum = $quantum
    default.clock.min-quantum = $quantum
    default.clock.max-quantum = $quantum"
  else
    clock=""
  fi
  mkdir -p "$dir"/{run/pulse,home,state,config/pipewire,config/wireplumber/main.lua.d}
  chmod 700 "$dir" "$dir/run"
  rm -rf "$dir/run/pipewire-0" "$dir/run/pipewire-0.lock" "$dir/run/pulse/"* "$dir/state/"*

  cat >"$dir/config/pipewire/daemon.conf" <<EOF
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = $rate
    default.clock.allowed-rates = [ $rate 11025 44100 48000 65535 ]
    $clock
    support.dbus = false
    mem.allow-mlock = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
]
context.objects = [
    { factory = spa-node-factory
      args = { factory.name = support.node.driver node.name = Dummy-Driver
               node.group = pipewire.dummy priority.driver = 20000 } }
    { factory = adapter
      args = {
          factory.name     = support.null-audio-sink
          node.name        = sonorel_sink
          node.description = "Sonorel sink"
          media.class      = Audio/Sink
          audio.format     = S16LE
          audio.rate       = $rate
          audio.channels   = 1
          audio.position   = [ MONO ]
          priority.driver  = 30000
          priority.session = 30000
          object.linger    = true
      } }
]
EOF

  # The front end listens on DIR/run/pulse/native, like the PulseAudio script's socket.
  cat >"$dir/config/pipewire/pulse.conf" <<EOF
context.properties = {
    support.dbus = false
    mem.allow-mlock = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-protocol-pulse
      args = { server.address = [ "unix:$dir/run/pulse/native" ] } }
]
EOF

  # WirePlumber with the packaged scripts but no device monitors, and its access checks
  # without the flatpak portal: the portal needs D-Bus, and without it WirePlumber exits
  # at once, after which pipewire-pulse still answers but no stream is ever linked.
  cat >"$dir/config/wireplumber/wireplumber.conf" <<EOF
context.properties = {
  wireplumber.script-engine = lua-scripting
  support.dbus = false
}
context.spa-libs = {
  audio.convert.* = audioconvert/libspa-audioconvert
  support.*       = support/libspa-support
}
context.modules = [
  { name = libpipewire-module-protocol-native }
  { name = libpipewire-module-client-node }
  { name = libpipewire-module-client-device }
  { name = libpipewire-module-adapter }
  { name = libpipewire-module-metadata }
  { name = libpipewire-module-session-manager }
]
wireplumber.components = [
  { name = libwireplumber-module-lua-scripting, type = module }
  { name = main.lua, type = config/lua }
  { name = policy.lua, type = config/lua }
]
EOF
  cat >"$dir/config/wireplumber/main.lua.d/90-enable-all.lua" <<'EOF'
load_module("metadata")
default_access.properties["enable-flatpak-portal"] = false
default_access.enable()
device_defaults.enable()
stream_defaults.enable()
load_script("intended-roles.lua")
load_script("suspend-node.lua")
EOF

  launch pipewire pipewire -c "$dir/config/pipewire/daemon.conf"
  for _ in $(seq 1 100); do [ -S "$dir/run/pipewire-0" ] && break; sleep 0.05; done
  launch wireplumber wireplumber
  launch pipewire-pulse pipewire -c "$dir/config/pipewire/pulse.conf"

  # Ready once WirePlumber has made the null sink the default (until then no stream is
  # linked to anything) and the front end answers with it.
  address="unix:$dir/run/pulse/native"
  for _ in $(seq 1 200); do
    if running "$(cat "$dir/wireplumber.pid")" &&
      PIPEWIRE_RUNTIME_DIR="$dir/run" timeout 2 pw-metadata -n default 0 default.audio.sink 2>/dev/null |
      grep -q '"name":"sonorel_sink"' &&
      [ "$(PULSE_SERVER=$address pactl get-default-sink 2>/dev/null)" = sonorel_sink ]; then
      echo "$address"
      exit 0
    fi
    sleep 0.05
  done
  echo "PipeWire did not start; see the logs in $dir" >&2
  exit 1
  ;;
stop)
  stop_one pipewire-pulse
  stop_one wireplumber
  stop_one pipewire
  ;;
*)
  echo "usage: $0 start DIR [QUANTUM] | stop DIR" >&2
  exit 2
  ;;
esac
