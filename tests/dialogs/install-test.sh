#!/usr/bin/env bash
# Checks Sonorel's installation as a desktop application: the menu entry passes
# desktop-file-validate, and `cmake --install` into a scratch prefix puts every file in
# place, with the *.aud file type known to the MIME database built from it, both manual
# pages rendering with man, and the AppStream metainfo passing appstreamcli.
#   install-test.sh SOURCE_DIR BINARY_DIR WITH_PROGRAM(ON|OFF)
set -euo pipefail
source_dir=$1
binary_dir=$2
with_program=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

desktop-file-validate "$source_dir/resources/sonorel.desktop" || fail "desktop entry does not validate"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/sonorel-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$binary_dir" --prefix "$prefix" >/dev/null

expected=(
  share/applications/sonorel.desktop
  share/mime/packages/sonorel-aud.xml
  share/icons/hicolor/scalable/apps/sonorel.svg
  share/icons/hicolor/32x32/apps/sonorel.png
  share/icons/hicolor/16x16/apps/sonorel.png
  share/metainfo/org.example.sonorel.metainfo.xml
  share/man/man1/sonorel-decode.1.gz
  share/doc/sonorel/copyright
  share/doc/sonorel/changelog.gz
  bin/sonorel-decode
)
# The program's two libraries, where the program looks for them (its folder's
# ../<library folder>/sonorel).
libdir=$(cd "$prefix" && find lib -type d -name sonorel -printf '%h\n' | head -n 1)
[ "$with_program" = ON ] && expected+=(bin/sonorel share/man/man1/sonorel.1.gz
  "$libdir/sonorel/libsonorel-core.so" "$libdir/sonorel/sonorel-window.so")
for file in "${expected[@]}"; do
  [ -s "$prefix/$file" ] || fail "$file missing from the installation"
  echo "installed: $file"
done
if [ "$with_program" = ON ]; then
  [ -x "$prefix/bin/sonorel" ] || fail "bin/sonorel is not executable"
  # The installed program finds its library and its window there (and nothing of the
  # build tree): it plays a file to its end on the simulated device and exits.
  env -u LD_LIBRARY_PATH "$prefix/bin/sonorel" --version >/dev/null || fail "the installed program does not start"
  env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen SONOREL_AUDIO=sim XDG_CONFIG_HOME="$prefix/config" \
    timeout 60 "$prefix/bin/sonorel" "$source_dir/resources/demo/demo.aud" \
    || fail "the installed program did not play a file to its end and exit"
  found=$(ldd "$prefix/bin/sonorel" | sed -n 's/^[[:space:]]*libsonorel-core\.so => \(.*\) (0x.*/\1/p')
  [ -n "$found" ] && [ "$(realpath "$found")" = "$(realpath "$prefix/$libdir/sonorel/libsonorel-core.so")" ] \
    || fail "the installed program does not find its library (found: ${found:-nothing})"
fi
desktop-file-validate "$prefix/share/applications/sonorel.desktop" || fail "installed entry does not validate"
grep -qx 'Exec=sonorel %F' "$prefix/share/applications/sonorel.desktop" || fail "entry does not pass the file"
grep -qx 'MimeType=audio/x-westwood-aud;' "$prefix/share/applications/sonorel.desktop" \
  || fail "entry does not name the AUD type"

# The type as the desktop sees it: built into a MIME database, *.aud of any case.
# (It remarks on stderr that the scratch prefix is not searched; only a failure matters.)
update-mime-database "$prefix/share/mime" >"$prefix/update-mime.log" 2>&1 \
  || { cat "$prefix/update-mime.log" >&2; fail "update-mime-database failed"; }
globs=$prefix/share/mime/globs2
grep -qE '^[0-9]+:audio/x-westwood-aud:\*\.aud$' "$globs" || fail "*.aud (any case) not in $globs"
grep -q 'audio/x-westwood-aud' "$prefix/share/mime/types" || fail "type not registered"
# The manual pages as man shows them: rendered without a complaint, each with its
# sections. (groff warns on stderr about any markup it does not understand.)
pages=(sonorel-decode)
[ "$with_program" = ON ] && pages+=(sonorel)
for page in "${pages[@]}"; do
  file=$prefix/share/man/man1/$page.1.gz
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$file" >"$prefix/$page.txt" 2>"$prefix/$page.err" \
    || fail "man -l $page.1 failed"
  [ ! -s "$prefix/$page.err" ] || { cat "$prefix/$page.err" >&2; fail "man -l $page.1 complained"; }
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS"; do
    grep -q "^$section" "$prefix/$page.txt" || fail "$page.1 has no $section section"
  done
  echo "rendered: $page.1"
done
if [ "$with_program" = ON ]; then
  for text in '--help' '--version' 'Sonorel.ini' 'current folder' 'org.mpris.MediaPlayer2.sonorel'; do
    grep -qF -- "$text" "$prefix/sonorel.txt" || fail "sonorel.1 does not mention $text"
  done
fi

# What software centres read: valid, and pointing at the installed menu entry and type.
if command -v appstreamcli >/dev/null; then
  metainfo=$prefix/share/metainfo/org.example.sonorel.metainfo.xml
  appstreamcli validate --no-net "$metainfo" || fail "metainfo does not validate"
  grep -q '<launchable type="desktop-id">sonorel.desktop</launchable>' "$metainfo" || fail "no launchable"
  grep -q '<mediatype>audio/x-westwood-aud</mediatype>' "$metainfo" || fail "type not provided"
else
  fail "appstreamcli missing (package appstream)"
fi
echo "install test passed"
