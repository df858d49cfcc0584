#!/usr/bin/env bash
# Whole-process decoding speed: sonorel-decode against FFmpeg on a one-hour AUD file
# made here, measured side by side, and the peak memory of sonorel-decode.
#
# Usage: bench/aud/decode-vs-ffmpeg.sh [BUILD_DIR] [RUNS] [CODEC]
#   BUILD_DIR  a build with tools/sonorel-decode and bench/aud/make-westwood-aud
#              (default: build)
#   RUNS       timed runs of each program, alternating (default: 7); medians are shown
#   CODEC      ima (default): IMA ADPCM made by FFmpeg's adpcm_ima_ws encoder;
#              westwood: Westwood ADPCM made by make-westwood-aud (FFmpeg has no
#              encoder for it)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-7}
codec=${3:-ima}
decoder=$build/tools/sonorel-decode

[ -x "$decoder" ] || { echo "no $decoder: build the target sonorel-decode first" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 1; }

work=$(mktemp -d /tmp/sonorel-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
file=$work/one-hour.aud

case $codec in
ima)
  echo "Making one hour of pink noise and a tone at 22050 Hz with FFmpeg's adpcm_ima_ws..."
  ffmpeg -nostdin -v error -f lavfi -i "anoisesrc=c=pink:r=22050:a=0.2:d=3600" \
    -f lavfi -i "sine=f=330:r=22050:d=3600" -filter_complex amix=inputs=2 \
    -ac 1 -c:a adpcm_ima_ws -f wsaud "$file"
  ;;
westwood)
  maker=$build/bench/aud/make-westwood-aud
  [ -x "$maker" ] || { echo "no $maker: build the target make-westwood-aud first" >&2; exit 1; }
  echo "Making one hour of a tone under noise at 22050 Hz in Westwood ADPCM..."
  "$maker" "$file" 3600
  ;;
*) echo "unknown codec $codec (ima or westwood)" >&2; exit 2 ;;
esac
echo "File: $(stat -c %s "$file") bytes"

ours_bytes=$("$decoder" "$file" | wc -c)
echo "sonorel-decode output: $ours_bytes bytes ($((ours_bytes / 2)) samples)"
theirs_bytes=$(ffmpeg -nostdin -v quiet -i "$file" -f s16le - </dev/null | wc -c)
echo "ffmpeg output:         $theirs_bytes bytes"

# One run under /usr/bin/time; appends "elapsed cpu peak-KiB" to the file $1.
measure() {
  local out=$1; shift
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>/dev/null </dev/null
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time" >>"$out"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column_median() { awk -v c="$2" '{ print $c }' "$1" | median; }

# One untimed run each to bring the file and both programs into the page cache.
"$decoder" "$file" >/dev/null
ffmpeg -nostdin -v error -i "$file" -f null - </dev/null 2>/dev/null || true

: >"$work/ours"
: >"$work/ffmpeg"
for _ in $(seq "$runs"); do
  measure "$work/ours" "$decoder" "$file"
  measure "$work/ffmpeg" ffmpeg -nostdin -v error -i "$file" -f null -
done

echo
echo "Medians over $runs runs each, alternating (wall = elapsed, cpu = user + system):"
for who in ours ffmpeg; do
  printf '  %-36s wall %6.2f s   cpu %6.2f s\n' \
    "$([ $who = ours ] && echo 'sonorel-decode FILE > /dev/null' || echo 'ffmpeg -i FILE -f null -')" \
    "$(column_median "$work/$who" 1)" "$(column_median "$work/$who" 2)"
done
awk -v ow="$(column_median "$work/ours" 1)" -v tw="$(column_median "$work/ffmpeg" 1)" \
    -v oc="$(column_median "$work/ours" 2)" -v tc="$(column_median "$work/ffmpeg" 2)" \
    'BEGIN { printf "sonorel-decode is %.2f times as fast as ffmpeg (wall), %.2f times (cpu)\n", tw / ow, tc / oc }'
awk '{ if ($3 > m) m = $3 } END { printf "sonorel-decode peak memory (max RSS): %d KiB = %.2f MiB\n", m, m / 1024 }' "$work/ours"
