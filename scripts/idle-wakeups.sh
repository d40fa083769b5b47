#!/usr/bin/env bash
# Counts how often each thread of the application wakes while it sits idle with a photo open:
# starts it on a private Xvfb display with the sample photograph, lets it settle (its first
# render, the preset pictures: SETTLE seconds, default 25; the window's map is not asked for, as
# its own timer would be counted), then reads every thread's context switches
# (/proc/PID/task/*/status) twice, SECONDS apart, and prints for each thread its wake-ups a second
# (voluntary switches: the thread slept and was woken) and, apart, the involuntary ones (taken off
# a core by other work, which says more about the machine's load than about the thread).
#
#   scripts/idle-wakeups.sh <Tarnishworks binary> [seconds, default 30]
set -euo pipefail
APP="$(readlink -f "${1:?usage: idle-wakeups.sh <application> [seconds]}")"
SECONDS_TO_COUNT="${2:-30}"
if [ -z "${TW_IDLE_OWN_DISPLAY:-}" ]; then
  export TW_IDLE_OWN_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$0" "$@"
fi
WORK="$(mktemp -d)"
trap 'kill "$PID" 2> /dev/null || true; wait "$PID" 2> /dev/null || true; rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
PHOTO="$(dirname "$APP")/../generated/sample-photo.jpg"
unset TW_UI_MAP
"$APP" "$PHOTO" > "$WORK/app.log" 2>&1 &
PID=$!
sleep "${SETTLE:-25}"
kill -0 "$PID" 2> /dev/null || { echo "the application ended"; cat "$WORK/app.log"; exit 1; }
switches() {
  for t in /proc/"$PID"/task/*; do
    local v n
    v="$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status" 2> /dev/null)" || continue
    n="$(awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "$t/status" 2> /dev/null)" || continue
    echo "$(basename "$t") $v $n $(tr ' ' _ < "$t/comm")"
  done
}
switches > "$WORK/before"
sleep "$SECONDS_TO_COUNT"
switches > "$WORK/after"
ps -o %cpu=,cputime= -p "$PID" | sed 's/^/process %cpu (life), cpu time: /'
echo "over ${SECONDS_TO_COUNT} s: wake-ups a second, involuntary switches a second, thread id, name"
join "$WORK/before" "$WORK/after" |
  awk -v s="$SECONDS_TO_COUNT" '{ printf "%8.1f %8.1f  %s %s\n", ($5 - $2) / s, ($6 - $3) / s, $1, $4 }' | sort -rn
