#!/usr/bin/env bash
# Installs the Debian packages Sonorel needs, when they are missing and we may (root).
# Quiet when everything is there already.
#
#   scripts/install-deps.sh run    build Sonorel in Release and play a file (./run.sh)
#   scripts/install-deps.sh test   also build and run every test suite, the benchmarks and
#                                  the screenshot scripts (./test.sh)
set -euo pipefail

run_packages=(
  # building the program
  cmake ninja-build g++ pkg-config qt6-base-dev libpulse-dev
  # the icon is an SVG file: Qt's SVG icon engine
  libqt6svg6
  # a private sound server where none answers (pulseaudio; pactl asks whether one does)
  pulseaudio pulseaudio-utils
  # a private X server where there is no display
  xvfb
  # the window's text; the dialogs ask for Liberation Sans
  fonts-dejavu-core fonts-liberation
)

test_packages=(
  # sanitizer builds (clang's runtimes: ASan, UBSan, TSan, libFuzzer) and benchmarks
  clang libclang-rt-14-dev libbenchmark-dev
  # the reference decoder the decoder is compared with; ffplay for bench/app
  ffmpeg
  # the installation test (desktop-file-validate, update-mime-database, the manual pages
  # through man, the metainfo through appstreamcli) and the package test (cpack's
  # dpkg-shlibdeps; file reads the binaries for it)
  desktop-file-utils shared-mime-info man-db appstream dpkg-dev file
  # Debian's checks of the package
  lintian
  # the session bus suite runs on a private bus of its own (dbus-run-session)
  dbus
  # the screen reader suite reads the accessibility tree as a screen reader does (AT-SPI:
  # the accessibility bus and registry, and Python's client of them)
  at-spi2-core python3-pyatspi
  # the check that the committed pictures are what resources/make-resources.py draws
  python3
  # the screenshot scripts: xwininfo finds the window, ImageMagick's import grabs it
  x11-utils imagemagick
  # the window in an X session: a window manager, and keys typed through the X server
  # (xprop, from x11-utils, sees the window manager start)
  openbox xdotool
  # GNU time for the benchmark scripts' peak memory and CPU time
  time
  # PipeWire with its PulseAudio interface: a private PipeWire server beside the
  # PulseAudio one for the suites that play through a sound server
  pipewire pipewire-pulse wireplumber pipewire-bin
)

case "${1:-}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
*)
  echo "usage: $0 run|test" >&2
  exit 2
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    SUDO=sudo
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
