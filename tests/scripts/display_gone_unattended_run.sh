#!/usr/bin/env bash
# An unattended run given no display (DISPLAY and WAYLAND_DISPLAY unset) must never reach one: the
# framework takes an unset DISPLAY to mean ":0", and a run that connected there died without a word
# when that server went away mid-run. A virtual display is started at ":0" when that number is
# free (where the fallback would lead), else at the first free number; the run is traced for its
# connections, the display is ended while the run works, and the run must still end with 0 and a
# complete picture, having opened no display connection at all.
#   display_gone_unattended_run.sh <program>
set -uo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
photo="$(dirname "$program")/../generated/sample-photo.jpg"
for tool in Xvfb strace python3; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f "$photo" ] || { echo "skipped: no sample photo at $photo"; exit 77; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

free_display() {
  local n
  for n in 0 $(seq 40 99); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      echo "$n"
      return 0
    fi
  done
  return 1
}
number="$(free_display)" || { echo "skipped: no free display number"; exit 77; }
Xvfb ":$number" -screen 0 640x480x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
  [ -S "/tmp/.X11-unix/X$number" ] && break
  kill -0 "$xvfb_pid" 2> /dev/null || { echo "skipped: Xvfb :$number did not start"; cat "$work/xvfb.log"; exit 77; }
  sleep 0.05
done

# The leak checker cannot work under a tracer (the instrumented build's runs check leaks elsewhere).
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  env -u DISPLAY -u WAYLAND_DISPLAY strace -f -qq -e trace=connect,clone,clone3 -o "$work/trace" \
  "$program" -r "$photo,$work/out.png" > "$work/stdout" 2> "$work/stderr" &
run_pid=$!
# The display goes away while the run works (the trace shows the program started).
for _ in $(seq 1 200); do
  [ -s "$work/trace" ] && break
  kill -0 "$run_pid" 2> /dev/null || break
  sleep 0.02
done
kill "$xvfb_pid" 2> /dev/null
wait "$xvfb_pid" 2> /dev/null
xvfb_pid=""
wait "$run_pid"
rc=$?

status=0
if [ "$rc" != 0 ]; then
  echo "the run ended with $rc after display :$number went away; it said:"
  cat "$work/stderr"
  status=1
fi
if ! python3 "$here/check_png.py" "$work/out.png"; then
  echo "no complete picture was written"
  status=1
fi
if grep -E 'X11-unix|htons\(60[0-9][0-9]\)' "$work/trace"; then
  echo "the run connected (or tried to) to a display it was not given (above)"
  status=1
fi
# The framework's theme probe (a settings program) is forked before any thread is started.
first_fork="$(grep -n -E '(clone|clone3)\(' "$work/trace" | grep -v CLONE_THREAD | head -n 1 | cut -d: -f1)"
first_thread="$(grep -n -E '(clone|clone3)\(.*CLONE_THREAD' "$work/trace" | head -n 1 | cut -d: -f1)"
if [ -n "$first_fork" ] && [ -n "$first_thread" ] && [ "$first_fork" -gt "$first_thread" ]; then
  grep -E '(clone|clone3)\(' "$work/trace" | head -n 5
  echo "the run forked a process after starting a thread (above)"
  status=1
fi
[ "$status" = 0 ] && echo "display :$number ended mid-run: the run reached no display and wrote its picture"
exit "$status"
