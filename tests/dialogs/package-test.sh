#!/usr/bin/env bash
# Builds the Debian package from the build tree with `cpack -G DEB` and checks it: every
# installed file inside, dependencies found from the binaries (Qt Widgets and libpulse
# among them), the triggers that refresh the desktop's databases, that apt would install
# it with what the machine's sources offer, and that lintian finds no error in it.
#   package-test.sh BINARY_DIR
set -euo pipefail
binary_dir=$1

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(mktemp -d "${TMPDIR:-/tmp}/sonorel-package.XXXXXX")
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$binary_dir/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 \
  || { cat "$out/cpack.log" >&2; fail "cpack failed"; }
debs=("$out"/sonorel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single sonorel_*.deb in $out"
deb=${debs[0]}
echo "built: $(basename "$deb")"

contents=$(dpkg-deb --contents "$deb")
libdir=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/sonorel
for file in usr/bin/sonorel usr/bin/sonorel-decode $libdir/libsonorel-core.so $libdir/sonorel-window.so \
  usr/share/applications/sonorel.desktop usr/share/mime/packages/sonorel-aud.xml \
  usr/share/icons/hicolor/scalable/apps/sonorel.svg usr/share/metainfo/org.example.sonorel.metainfo.xml \
  usr/share/man/man1/sonorel.1.gz usr/share/man/man1/sonorel-decode.1.gz \
  usr/share/doc/sonorel/copyright usr/share/doc/sonorel/changelog.gz; do
  grep -q " \./$file\$" <<<"$contents" || fail "$file not in the package"
done

[ "$(dpkg-deb --field "$deb" Package)" = sonorel ] || fail "package is not named sonorel"
[ "$(dpkg-deb --field "$deb" Version)" = 1.0 ] || fail "version is not 1.0"
description=$(dpkg-deb --field "$deb" Description | tr -s ' \n' '  ')
# Each as words of their own: "ADPCM" does not name PCM (the WAV files the player takes).
for format in "IMA ADPCM" "Westwood ADPCM" "PCM"; do
  [[ " $description " =~ [^[:alnum:]]"$format"[^[:alnum:]] ]] || fail "the description does not name $format"
done
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libqt6dbus6 libpulse0 libc6 libstdc++6 libqt6svg6; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends lacks $library"
done

# The databases of MIME types, menu entries and icons are refreshed by dpkg's triggers.
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers >"$out/triggers" 2>/dev/null || fail "no triggers file"
for path in /usr/share/mime/packages /usr/share/applications /usr/share/icons/hicolor; do
  grep -qx "activate-noawait $path" "$out/triggers" || fail "no trigger for $path"
done

# apt resolves every dependency (a simulation: nothing is installed).
if command -v apt-get >/dev/null; then
  apt-get install --simulate --no-install-recommends "$deb" >"$out/apt.log" 2>&1 \
    || { cat "$out/apt.log" >&2; fail "apt-get cannot install the package"; }
  grep -q '^Inst sonorel ' "$out/apt.log" || { cat "$out/apt.log" >&2; fail "apt-get would not install sonorel"; }
fi
# Debian's own checks of a package: no error. The warnings it still gives are explained
# in the README.
command -v lintian >/dev/null || fail "lintian missing (package lintian)"
lintian --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 \
  || { cat "$out/lintian.log" >&2; fail "lintian finds errors in the package"; }
sed 's/^/lintian: /' "$out/lintian.log"
echo "package test passed"
