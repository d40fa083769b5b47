#!/usr/bin/env bash
# Builds the tests with clang's AddressSanitizer (leak checker included) and
# UndefinedBehaviorSanitizer into build-asan (or $TW_BUILD_DIR) and runs them under Xvfb; the first
# report ends its test program. Clang, because its undefined-behaviour checks include the
# float-to-integer conversions (a loaded 1e9 or NaN made into a threshold, a colour count or a
# pixel position), which GCC's leave out. A plain build of the same sources must exist first
# (TW_HOST_TOOLS, default ./build): its generators make the artwork, textures and preset data,
# which are the same for every build and many times slower to make instrumented, and its framework
# library (GCC's) is linked as it is, as scripts/fuzz.sh does (the framework is not ours to check,
# and the longest compile). Only the programs the tests run are built, our libraries as unity
# builds.
#   scripts/sanitize.sh [ctest arguments...]
# The walkthroughs that drive the window from outside measure a real desktop's timings and stay
# with the plain build; everything else runs instrumented.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${TW_BUILD_DIR:-build-asan}"
JOBS="${TW_JOBS:-$(nproc)}"
HOST_TOOLS="${TW_HOST_TOOLS:-$PWD/build}"

# Warnings are errors in the strict GCC build; clang's own set (it warns about shadowing and
# hidden overloads where GCC does not) is left to warn here.
# A folder configured with another compiler starts afresh (CMake keeps the first compiler it found).
if [ -f "$BUILD_DIR/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$BUILD_DIR/CMakeCache.txt"; then
  rm -rf "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/CMakeFiles"
fi
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTW_SANITIZE=ON -DTW_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTW_WERROR=OFF \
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
# Each program runs all its tests in one process: only the failures are printed, so that a failing
# program's output starts with what failed, not with hundreds of passing tests.
export GTEST_BRIEF="${GTEST_BRIEF:-1}"

cd "$BUILD_DIR"
# -noreset: see scripts/test.sh (a client connecting while the server resets is dropped).
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --output-on-failure --no-tests=error -j "$JOBS" --timeout 900 -E '^ui_' "$@"
