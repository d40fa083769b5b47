#!/usr/bin/env bash
# Sets up a fresh machine, builds Tarnishworks and opens it on a sample photograph.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF
# The sample photograph is drawn by the build (resources/gen/SamplePhoto.h).
SAMPLE="${1:-build/generated/sample-photo.jpg}"
APP="build/app/Tarnishworks"
if [ ! -x "$APP" ]; then
  echo "The application target is not built yet; libraries built into ./build."
  exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: starting the application under Xvfb."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$APP" "$SAMPLE"
fi
exec "$APP" "$SAMPLE"
