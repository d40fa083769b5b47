#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan (or
# $TW_BUILD_DIR) and runs them under Xvfb. A plain build of the same sources must exist first
# (TW_HOST_TOOLS, default ./build): its generators make the artwork, textures and preset data,
# which are the same for every build and many times slower to make instrumented, and its framework
# library is linked as it is (the framework is not ours to check, and the longest compile). Only
# the programs the tests run are built, our libraries as unity builds.
#   scripts/sanitize.sh [ctest arguments...]
# The walkthroughs that drive the window from outside measure a real desktop's timings and stay
# with the plain build; everything else runs instrumented.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${TW_BUILD_DIR:-build-asan}"
JOBS="${TW_JOBS:-$(nproc)}"
HOST_TOOLS="${TW_HOST_TOOLS:-$PWD/build}"

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTW_SANITIZE=ON -DTW_BUILD_BENCH=OFF \
  -DTW_HOST_TOOLS="$HOST_TOOLS" -DTW_JUCE_LIBRARY="$HOST_TOOLS/libtw_juce.a" -DTW_UNITY_BUILD="${TW_UNITY_BUILD:-ON}" \
  > "$BUILD_DIR.configure.log" 2>&1 || { cat "$BUILD_DIR.configure.log"; exit 1; }
cmake --build "$BUILD_DIR" -j "$JOBS" --target tw_tests

TMP_HOME="$(mktemp -d)"
trap 'rm -rf "$TMP_HOME"' EXIT
export HOME="$TMP_HOME"
export XDG_CONFIG_HOME="$TMP_HOME/.config"
mkdir -p "$XDG_CONFIG_HOME"
# Every finding ends the test that made it; leaks are reported at the end of each test process
# (tests/lsan.supp names the system libraries whose process-lifetime allocations are not ours).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

cd "$BUILD_DIR"
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --output-on-failure -j "$JOBS" --timeout 900 -E '^ui_' "$@"
