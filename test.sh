#!/usr/bin/env bash
# Installs what is missing, builds Sonorel three ways and runs every test suite:
#   build/        the normal build (g++), every suite
#   build-asan/   clang with AddressSanitizer + UndefinedBehaviorSanitizer, every suite,
#                 and the fuzzers: the AUD fill for 60 seconds, the WAV reader for 20
#   build-tsan/   clang with ThreadSanitizer, the player's concurrency suites
# A private PulseAudio server (null sink, 22050 Hz mono) serves the tests that play
# through the real sound server (scripts/lib/private-session.sh); those suites (label
# "pulse") run again on a private PipeWire server through pipewire-pulse, its graph at
# cycles of 256, 1024, 2048 and 4096 samples. Whatever was started is stopped
# again at the end.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

scripts/install-deps.sh test

jobs=$(nproc)
source scripts/lib/private-session.sh
session_begin test
runtime=$SESSION_DIR
# Widget tests draw offscreen; options go to throw-away user and machine-wide folders.
export QT_QPA_PLATFORM=offscreen
session_private_options
# The suites labelled "pulse" play through this server; the others ignore it.
session_start_sound_server pulse

summary=()
passed=0
failed=0
run_ctest() {
  local name=$1; shift
  local log="$runtime/ctest-$name${SUITE_TITLE:+-${SUITE_TITLE// /-}}.log"
  local status=0
  (cd "$root/$name" && ctest --output-on-failure --timeout 900 "$@") 2>&1 | tee "$log" || status=$?
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$line" ]; then
    local total fail
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    fail=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
    passed=$((passed + total - fail))
    failed=$((failed + fail))
  elif [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
  fi
  summary+=("${SUITE_TITLE:-$name}: ${line:-no summary (exit $status)}")
  return 0
}

configure_and_build() {
  local dir=$1; shift
  cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
}

configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_ctest build
# The sound-server suites once more on PipeWire at graph cycles from short to long, the
# minimum and maximum pinned (1024 as desktops commonly run it; a lone client that asks
# for long buffers may get 2048 or 4096). The front end logs at debug level, so that the
# suites can tell a stream run dry (a client's fault) from a cycle the server missed.
for quantum in 256 1024 2048 4096; do
  SUITE_TITLE="build on PipeWire at $quantum" SONOREL_PIPEWIRE_QUANTUM=$quantum \
    PIPEWIRE_DEBUG="2,pw.node:3,mod.protocol-pulse:4" \
    session_with_sound_server pipewire run_ctest build -L pulse
done

configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSONOREL_SANITIZE='address;undefined' -DSONOREL_FUZZ=ON -DSONOREL_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest build-asan

# Only the concurrency suites are built here: ThreadSanitizer brings its own
# allocator, which other suites replace to count allocations.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSONOREL_SANITIZE=thread -DSONOREL_GUI=OFF -DSONOREL_BENCH=OFF >/dev/null
cmake --build "$root/build-tsan" -j "$jobs" --target concurrency_suites
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest build-tsan -L concurrency

echo
printf '%s\n' "${summary[@]}"
echo "test.sh: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
