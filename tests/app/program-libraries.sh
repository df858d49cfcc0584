#!/usr/bin/env bash
# The program file loads none of Qt nor what the window brings (Qt Core, Qt Gui, Qt
# Widgets, Qt DBus, ICU, fontconfig...): a file named on the command line starts playing
# before they are loaded, and loading them takes longer than the sound takes to start.
# Its own library is found, and the window module it loads afterwards needs no library
# that is missing.
#   program-libraries.sh PROGRAM WINDOW_MODULE
set -euo pipefail
program=$1
module=$2

fail() { echo "FAIL: $*" >&2; exit 1; }

loaded=$(ldd "$program")
echo "$loaded"
if grep -E 'libQt6[A-Za-z]*\.so|libicu[a-z0-9]*\.so|libEGL\.so|libfontconfig\.so|libfreetype\.so' <<<"$loaded"; then
  fail "the program file loads a library of Qt or of the window before the sound starts"
fi
grep -q 'libsonorel-core\.so => /' <<<"$loaded" || fail "the program's library is not found"
! grep -q 'not found' <<<"$loaded" || fail "a library of the program is missing"
! ldd "$module" | grep 'not found' || fail "a library of the window module is missing"
echo "program-libraries passed"
