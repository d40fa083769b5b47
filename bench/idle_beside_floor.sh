#!/usr/bin/env bash
# What an idle window of the application costs beside the framework's floor, a plain window holding
# one label (bench/idle_floor_window.cpp): both on one private Xvfb display under openbox, the
# application with the build's sample photograph open. After SETTLE seconds (default 20) it reads
# each process's processor time and context switches (all threads, /proc) over ROUNDS windows of
# SECONDS each (default 3 x 30 s) and prints, per window and as medians, each one's share of a core
# and switches a second, and the application's over the floor's.
#
#   bench/idle_beside_floor.sh <build folder>
set -euo pipefail
BUILD="$(readlink -f "${1:?usage: idle_beside_floor.sh <build folder>}")"
APP="$BUILD/app/Tarnishworks"
FLOOR="$BUILD/bench/idle_floor_window"
PHOTO="$BUILD/generated/sample-photo.jpg"
SECONDS_EACH="${SECONDS_EACH:-30}"
ROUNDS="${ROUNDS:-3}"
for t in Xvfb openbox; do command -v "$t" > /dev/null || { echo "needs $t (scripts/setup.sh)"; exit 1; }; done
[ -x "$APP" ] && [ -x "$FLOOR" ] || { echo "build the application and idle_floor_window first"; exit 1; }

WORK="$(mktemp -d)"
n=600
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
export DISPLAY=":$n"
PIDS=()
trap 'kill "${PIDS[@]}" 2> /dev/null || true; wait 2> /dev/null || true; rm -rf "$WORK"' EXIT
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp -noreset > /dev/null 2>&1 &
PIDS+=($!)
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
openbox > /dev/null 2>&1 &
PIDS+=($!)
sleep 1
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
"$APP" "$PHOTO" > "$WORK/app.log" 2>&1 &
APP_PID=$!
PIDS+=("$APP_PID")
"$FLOOR" > "$WORK/floor.log" 2>&1 &
FLOOR_PID=$!
PIDS+=("$FLOOR_PID")
sleep "${SETTLE:-20}"

# Processor ticks (user + system, all threads) and context switches (all threads) of a process.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() { cat /proc/"$1"/task/*/status 2> /dev/null | awk '/ctxt_switches/ { s += $2 } END { print s }'; }
HZ="$(getconf CLK_TCK)"
rows=()
for r in $(seq 1 "$ROUNDS"); do
  a0="$(ticks "$APP_PID")" as0="$(switches "$APP_PID")" f0="$(ticks "$FLOOR_PID")" fs0="$(switches "$FLOOR_PID")"
  sleep "$SECONDS_EACH"
  a1="$(ticks "$APP_PID")" as1="$(switches "$APP_PID")" f1="$(ticks "$FLOOR_PID")" fs1="$(switches "$FLOOR_PID")"
  row="$(awk -v a=$((a1 - a0)) -v as=$((as1 - as0)) -v f=$((f1 - f0)) -v fs=$((fs1 - fs0)) -v s="$SECONDS_EACH" -v hz="$HZ" \
    'BEGIN { printf "%.2f %.1f %.2f %.1f", 100 * a / hz / s, as / s, 100 * f / hz / s, fs / s }')"
  rows+=("$row")
  echo "window $r: application $(echo "$row" | awk '{ print $1 "% of a core, " $2 " switches/s" }'); floor $(echo "$row" | awk '{ print $3 "% of a core, " $4 " switches/s" }')"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { printf '%s\n' "${rows[@]}" | awk -v c="$1" '{ print $c }' | median; }
ac="$(col 1)" as="$(col 2)" fc="$(col 3)" fs="$(col 4)"
echo "median of $ROUNDS windows of ${SECONDS_EACH} s: application ${ac}% and ${as}/s, floor ${fc}% and ${fs}/s"
awk -v ac="$ac" -v as="$as" -v fc="$fc" -v fs="$fs" 'BEGIN { printf "application over floor: CPU %.2fx, switches %.2fx\n", (fc > 0 ? ac / fc : 0), (fs > 0 ? as / fs : 0) }'
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
