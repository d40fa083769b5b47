#!/usr/bin/env bash
# Builds the program and the panel tests with clang's ThreadSanitizer into build-tsan (or
# $TW_BUILD_DIR) and runs what shares caches between threads: the unattended run, several times
# without a display, and the tests of the preset strip and its picture cache (pictures read ahead
# on a worker while the listing reads them). The first race reported fails the run. As with
# scripts/sanitize.sh, a plain build must exist first (TW_HOST_TOOLS, default ./build): its
# generators make the artwork. The framework is compiled instrumented here, unlike there: its
# threads hand over through atomics that the sanitizer must see, or every timer that ends reads
# as a race.
#   scripts/tsan.sh [number of unattended runs (default 7)]
# TW_TSAN_TESTS=0 leaves the panel tests out (CI runs the unattended runs only).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${TW_BUILD_DIR:-build-tsan}"
JOBS="${TW_JOBS:-$(nproc)}"
HOST_TOOLS="${TW_HOST_TOOLS:-$PWD/build}"
RUNS="${1:-7}"

if [ -f "$BUILD_DIR/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$BUILD_DIR/CMakeCache.txt"; then
  rm -rf "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/CMakeFiles"
fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTW_SANITIZE=ON -DTW_SANITIZER_KIND=thread \
  -DTW_BUILD_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTW_WERROR=OFF \
  -DTW_HOST_TOOLS="$HOST_TOOLS" -DTW_JUCE_LIBRARY= -DTW_UNITY_BUILD="${TW_UNITY_BUILD:-ON}" \
  > "$BUILD_DIR.configure.log" 2>&1 || { cat "$BUILD_DIR.configure.log"; exit 1; }
targets=(Tarnishworks)
[ "${TW_TSAN_TESTS:-1}" = 1 ] && targets+=(test_panels)
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

TMP_HOME="$(mktemp -d)"
trap 'rm -rf "$TMP_HOME"' EXIT
export HOME="$TMP_HOME/home" XDG_CONFIG_HOME="$TMP_HOME/home/.config" XDG_RUNTIME_DIR="$TMP_HOME/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A report ends the program with 66, which fails the step below.
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 exitcode=66 second_deadlock_stack=1}"

if [ "${TW_TSAN_TESTS:-1}" = 1 ]; then
  echo "== the preset strip and its picture cache"
  xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$BUILD_DIR/tests/test_panels" \
    --gtest_filter='PresetStrip.*:PresetBar*:PresetPictureCacheEnd.*'
fi

echo "== $RUNS unattended runs without a display (a random look each), the first in a fresh folder"
photo="$HOST_TOOLS/generated/sample-photo.jpg"
for i in $(seq 1 "$RUNS"); do
  out="$TMP_HOME/out-$i.jpg"
  if ! env -u DISPLAY -u WAYLAND_DISPLAY "$BUILD_DIR/app/Tarnishworks" -r "$photo,$out" > /dev/null; then
    echo "unattended run $i failed"
    exit 1
  fi
  [ -s "$out" ] || { echo "unattended run $i wrote nothing"; exit 1; }
done
echo "== no race reported"
