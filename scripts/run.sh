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
if [ -n "${DISPLAY:-}" ]; then
  exec "$APP" "$SAMPLE"
fi

# No display (over ssh, in a container): the window opens on a virtual screen that nobody sees,
# so the script says so, shows what is on it as a picture, and says how to end it.
SHOT="build/run-screenshot.png"
rm -f "$SHOT"
cat << MSG
No display (DISPLAY is not set): the application runs on a virtual screen (Xvfb) that cannot be
seen from here. Once the photograph is shown, a screenshot of that screen is written to
  $PWD/$SHOT
The application keeps running until you press Ctrl+C.
To see and use the window, run this command in a desktop session (or over ssh -X). To apply a
random look without any window: $APP -r input.jpg,output.jpg
MSG
# The virtual screen, the screenshot and Ctrl+C (scripts/run-on-virtual-screen.sh, which a test
# also runs on its own).
exec ./scripts/run-on-virtual-screen.sh "$APP" "$SAMPLE" "$SHOT"
