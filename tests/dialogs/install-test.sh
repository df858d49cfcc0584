#!/usr/bin/env bash
# Checks Sonorel's installation as a desktop application: the menu entry passes
# desktop-file-validate, and `cmake --install` into a scratch prefix puts every file in
# place, with the *.aud file type known to the MIME database built from it.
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
)
[ "$with_program" = ON ] && expected+=(bin/sonorel)
for file in "${expected[@]}"; do
  [ -s "$prefix/$file" ] || fail "$file missing from the installation"
  echo "installed: $file"
done
if [ "$with_program" = ON ]; then
  [ -x "$prefix/bin/sonorel" ] || fail "bin/sonorel is not executable"
fi
desktop-file-validate "$prefix/share/applications/sonorel.desktop" || fail "installed entry does not validate"
grep -qx 'Exec=sonorel %f' "$prefix/share/applications/sonorel.desktop" || fail "entry does not pass the file"
grep -qx 'MimeType=audio/x-westwood-aud;' "$prefix/share/applications/sonorel.desktop" \
  || fail "entry does not name the AUD type"

# The type as the desktop sees it: built into a MIME database, *.aud of any case.
# (It remarks on stderr that the scratch prefix is not searched; only a failure matters.)
update-mime-database "$prefix/share/mime" >"$prefix/update-mime.log" 2>&1 \
  || { cat "$prefix/update-mime.log" >&2; fail "update-mime-database failed"; }
globs=$prefix/share/mime/globs2
grep -qE '^[0-9]+:audio/x-westwood-aud:\*\.aud$' "$globs" || fail "*.aud (any case) not in $globs"
grep -q 'audio/x-westwood-aud' "$prefix/share/mime/types" || fail "type not registered"
echo "install test passed"
