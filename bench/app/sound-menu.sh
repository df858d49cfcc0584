#!/usr/bin/env bash
# The sound menu as the desktop's tools see it: Sonorel on a private session bus and a
# private PulseAudio server, driven with playerctl and gdbus as a user or a desktop
# widget would. For 4-second stereo files at 11025, 22050 and 44100 Hz it prints the
# length the menu gives, the position after a pause, after SetPosition and Seek while
# paused and at the end of play, each beside the value written out here, and how far the
# position read while playing trails the time since the start (the time since playerctl
# first said Playing, taken after each read returns: the server's start-up and playerctl's
# own run are in it), beside how long each read took. Then the time OpenUri of a missing
# file takes to answer (the message box follows from the message loop), RUNS times.
#
#   bench/app/sound-menu.sh [BUILD_DIR] [RUNS]    (default build, 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}

cmake --build "$build" --target sonorel -j2 >/dev/null

source "$root/scripts/lib/private-session.sh"
session_begin sound-menu
session_private_options
session_start_sound_server pulse
# A session bus of its own, so that the name org.mpris.MediaPlayer2.sonorel is free.
dbus-daemon --session --fork --address="unix:path=$SESSION_DIR/bus" --print-pid=3 3>"$SESSION_DIR/bus.pid"
session_on_exit kill "$(cat "$SESSION_DIR/bus.pid")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$SESSION_DIR/bus"

QT_QPA_PLATFORM=offscreen "$build/app/sonorel" >"$SESSION_DIR/sonorel.log" 2>&1 &
sonorel=$!
# Quit from the bus ends it at the close; a run cut short leaves it to this.
stop_if_running() { kill "$1" 2>/dev/null || true; }
session_on_exit stop_if_running "$sonorel"

/usr/bin/python3 - "$SESSION_DIR" "$runs" <<'PY'
import os, statistics, struct, subprocess, sys, time

work, runs = sys.argv[1], int(sys.argv[2])
DEST = "org.mpris.MediaPlayer2.sonorel"
PLAYER = "org.mpris.MediaPlayer2.Player"
SECONDS = 4


def playerctl(*words):
    return subprocess.run(["playerctl", "-p", "sonorel"] + list(words), capture_output=True, text=True).stdout.strip()


def gdbus(method, *arguments):
    return subprocess.run(["gdbus", "call", "--session", "--dest", DEST, "--object-path", "/org/mpris/MediaPlayer2",
                           "--method", PLAYER + "." + method] + list(arguments), capture_output=True, text=True)


def position():
    """The Position property as gdbus reads it, in seconds. (playerctl's own "position"
    gives 0 after the end of play, the status Stopped, where the property gives the
    length, so positions are read here.)"""
    reply = subprocess.run(["gdbus", "call", "--session", "--dest", DEST, "--object-path", "/org/mpris/MediaPlayer2",
                            "--method", "org.freedesktop.DBus.Properties.Get", PLAYER, "Position"],
                           capture_output=True, text=True).stdout
    return int(reply.split("int64")[1].split(">")[0]) / 1e6


def wait_status(status, seconds=20):
    deadline = time.monotonic() + seconds
    while playerctl("status") != status:
        if time.monotonic() > deadline:
            raise SystemExit("timed out waiting for " + status)
        time.sleep(0.02)


def stereo_file(path, rate):
    """SECONDS of silent stereo IMA ADPCM: chunks of 512 packed bytes (512 frames, 2048
    bytes of output) and one shorter chunk for the rest."""
    output = rate * SECONDS * 4
    chunks = [(512, 2048)] * (output // 2048)
    if output % 2048:
        chunks.append((output % 2048 // 4, output % 2048))
    body = b"".join(struct.pack("<HHI", packed, out, 0x0000DEAF) + bytes(packed) for packed, out in chunks)
    with open(path, "wb") as f:
        f.write(struct.pack("<HIIBB", rate, len(body), output, 3, 99) + body)


deadline = time.monotonic() + 30
while gdbus("Stop").returncode != 0:
    if time.monotonic() > deadline:
        raise SystemExit("Sonorel did not appear on the session bus")
    time.sleep(0.1)

print("| file | length, s (4) | paused after, s: position, s | SetPosition 2.5 s | then Seek -0.5 s | at the end, s (4) "
      "| while playing, the position trails the time since the start by, ms (median / most) "
      "| a read took, ms (median / most) |")
print("|---|---|---|---|---|---|---|---|")
for rate in (11025, 22050, 44100):
    path = os.path.join(work, "stereo-%d.aud" % rate)
    stereo_file(path, rate)
    gdbus("OpenUri", "file://" + path)
    wait_status("Playing")
    started = time.monotonic()
    length = int(playerctl("metadata", "mpris:length")) / 1e6
    trails = []
    took = []
    while time.monotonic() - started < 1.5:
        asked = time.monotonic()
        read = float(playerctl("position"))
        answered = time.monotonic()
        trails.append((answered - started - read) * 1000)
        took.append((answered - asked) * 1000)
        time.sleep(0.05)
    playerctl("pause")
    paused_after = time.monotonic() - started
    wait_status("Paused")
    paused = position()
    playerctl("position", "2.5")
    time.sleep(0.3)
    moved = position()
    gdbus("Seek", "--", "-500000")
    time.sleep(0.3)
    back = position()
    playerctl("play")
    wait_status("Stopped")
    end = position()
    print("| %d Hz stereo | %.6f | %.2f: %.6f | %.6f | %.6f | %.6f | %.0f / %.0f | %.0f / %.0f |" % (
        rate, length, paused_after, paused, moved, back, end, statistics.median(trails), max(trails),
        statistics.median(took), max(took)))

def timed(method, *arguments):
    begun = time.monotonic()
    reply = gdbus(method, *arguments)
    if reply.returncode != 0:
        raise SystemExit(method + " failed: " + reply.stderr)
    return (time.monotonic() - begun) * 1000


# gdbus's own start and a call that does nothing (Stop with nothing playing), for scale.
baseline = [timed("Stop") for _ in range(runs)]
times = []
for run in range(runs):
    times.append(timed("OpenUri", "file://" + os.path.join(work, "missing-%d.aud" % run)))
print()
print("gdbus call of Stop with nothing playing (ms): " + ", ".join("%.0f" % t for t in baseline))
print("gdbus call of OpenUri of a missing file (ms): " + ", ".join("%.0f" % t for t in times))
gdbus("Stop")
subprocess.run(["gdbus", "call", "--session", "--dest", DEST, "--object-path", "/org/mpris/MediaPlayer2",
                "--method", "org.mpris.MediaPlayer2.Quit"], capture_output=True)
PY
