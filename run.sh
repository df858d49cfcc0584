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

scripts/install-deps.sh run

cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DSONOREL_TESTS=OFF -DSONOREL_BENCH=OFF >/dev/null
cmake --build "$root/build-release" --target sonorel -j "$(nproc)"

source scripts/lib/private-session.sh
session_begin run
session_runtime_dir_if_unset
session_display_if_needed
session_sound_server_if_needed pulse

# Sonorel's exit status is the script's (set -e); the exit trap stops what was started.
"$root/build-release/app/sonorel" "$file"
