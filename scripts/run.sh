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
# Inside the virtual screen: start the program, wait for its window, then for two grabs of the
# screen a second apart to agree (the photograph rendered and drawn), keep that one as a PNG, and
# wait for the end. The grabs are compared as raw pixels: PNG files carry the time they were made.
#
# Ctrl+C: xvfb-run removes its display and its folder only when the command it runs ends, and
# the terminal's interrupt would end it (and Xvfb) first. So xvfb-run runs in a session of its
# own, which the terminal's Ctrl+C does not reach; this script takes the interrupt and asks the
# command inside to end the program (SIGTERM, on which the program removes its socket as at any
# end), after which xvfb-run ends and cleans up in its usual order.
INNER_PID="$(mktemp)"
setsid xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  app="$1" sample="$2" shot="$3"
  echo $$ > "$4"
  "$app" "$sample" &
  pid=$!
  trap "kill $pid 2> /dev/null" INT TERM
  previous=""
  for _ in $(seq 1 180); do
    sleep 1
    kill -0 "$pid" 2> /dev/null || break
    xdotool search --onlyvisible --name . > /dev/null 2>&1 || continue
    xwd -root -silent > "$shot.xwd" 2> /dev/null || continue
    sum="$(md5sum < "$shot.xwd")"
    if [ "$sum" = "$previous" ] && convert "xwd:$shot.xwd" "$shot" 2> /dev/null; then
      echo "Screenshot written: $shot (press Ctrl+C to end the application)"
      break
    fi
    previous="$sum"
  done
  rm -f "$shot.xwd"
  wait "$pid"
' run "$APP" "$SAMPLE" "$SHOT" "$INNER_PID" &
runner=$!
stop_inner() {
  inner="$(cat "$INNER_PID" 2> /dev/null || true)"
  [ -n "$inner" ] && kill -TERM "$inner" 2> /dev/null || true
}
trap stop_inner INT TERM HUP
status=0
# wait returns early when a signal is taken: wait again until xvfb-run has ended.
while kill -0 "$runner" 2> /dev/null; do
  if wait "$runner"; then status=0; else status=$?; fi
done
rm -f "$INNER_PID"
exit "$status"
