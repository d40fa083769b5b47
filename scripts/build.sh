#!/usr/bin/env bash
# Configures and builds Tarnishworks in Release into ./build (or $TW_BUILD_DIR). Our libraries and
# test programs are compiled as unity builds (a few source files per translation unit), which more
# than halves the time of a full build; TW_UNITY_BUILD=OFF compiles file by file, which suits
# editing one file and building again.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${TW_BUILD_DIR:-build}"
JOBS="${TW_JOBS:-$(nproc)}"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTW_UNITY_BUILD="${TW_UNITY_BUILD:-ON}" "$@" > "$BUILD_DIR.configure.log" 2>&1 || { cat "$BUILD_DIR.configure.log"; exit 1; }
cmake --build "$BUILD_DIR" -j "$JOBS"
