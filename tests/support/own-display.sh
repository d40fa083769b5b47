#!/usr/bin/env bash
# Runs a test program on a virtual display of its own:
#   own-display.sh PROGRAM [ARGUMENTS...]
# Test programs that run side by side on one display take its keyboard focus from each other: a
# window of one can be given the focus just as another checks that its own field has it. Each gets
# a display of its own here (Xvfb picks a free number itself, so that programs started at once
# never reach for the same one). Without Xvfb, or in a run without a display, the program runs as
# it is.
set -uo pipefail
if [ -z "${DISPLAY:-}" ] || ! command -v Xvfb > /dev/null; then
  exec "$@"
fi
work="$(mktemp -d)"
xvfb_pid=""
finish() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null
  [ -z "$xvfb_pid" ] || wait "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# -noreset: see scripts/test.sh. The number is written once the server takes connections.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 300); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2> /dev/null || break
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "own-display: Xvfb did not start; running on $DISPLAY" >&2
  cat "$work/xvfb.log" >&2
  "$@"
  exit $?
fi
DISPLAY=":$(head -n 1 "$work/display")" "$@"
