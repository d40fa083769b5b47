#!/usr/bin/env bash
# Runs the application on a photograph on a virtual screen (Xvfb) that nobody sees, writes a
# screenshot of that screen once the photograph is shown, and keeps the application running until
# Ctrl+C, which ends the application and then the virtual screen, leaving neither the
# application's socket nor xvfb-run's folder behind. scripts/run.sh calls it when there is no
# display.
#   run-on-virtual-screen.sh <program> <photo> <screenshot.png>
set -euo pipefail
APP="$1" SAMPLE="$2" SHOT="$3"
rm -f "$SHOT"

# Inside the virtual screen: start the program, wait for its window, then for two grabs of the
# screen a second apart to agree (the photograph rendered and drawn), keep that one as a PNG, and
# wait for the end. The grabs are compared as raw pixels: PNG files carry the time they were made.
#
# Ctrl+C: xvfb-run removes its display and its folder only when the command it runs ends, and
# the terminal's interrupt would end it (and Xvfb) first. So xvfb-run runs in a session of its
# own, which the terminal's Ctrl+C does not reach; this script takes the interrupt and asks the
# command inside to end the program (SIGTERM, on which the program removes its socket as at any
# end), after which xvfb-run ends and cleans up in its usual order. An interrupt that comes while
# Xvfb is still starting, before the command inside has said who it is, is left as a mark that
# the command finds before it starts the program.
INNER_PID=""
stop_inner() {
  [ -n "$INNER_PID" ] || exit 130
  : > "$INNER_PID.stop"
  inner="$(cat "$INNER_PID" 2> /dev/null || true)"
  [ -n "$inner" ] && kill -TERM "$inner" 2> /dev/null || true
}
trap stop_inner INT TERM HUP
INNER_PID="$(mktemp)"
setsid xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
  app="$1" sample="$2" shot="$3"
  pid="" stopped=""
  trap "stopped=1; [ -n \"\$pid\" ] && kill \"\$pid\" 2> /dev/null" INT TERM
  echo $$ > "$4"
  [ -e "$4.stop" ] && exit 0
  "$app" "$sample" &
  pid=$!
  [ -n "$stopped" ] && kill "$pid" 2> /dev/null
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
  # A stop ends the wait at once; wait again until the program has gone, so that xvfb-run takes
  # its display away only after the program has let go of it.
  status=0
  while kill -0 "$pid" 2> /dev/null; do
    if wait "$pid"; then status=0; else status=$?; fi
  done
  exit "$status"
' run "$APP" "$SAMPLE" "$SHOT" "$INNER_PID" &
runner=$!
status=0
# wait returns early when a signal is taken: wait again until xvfb-run has ended.
while kill -0 "$runner" 2> /dev/null; do
  if wait "$runner"; then status=0; else status=$?; fi
done
rm -f "$INNER_PID" "$INNER_PID.stop"
exit "$status"
