#!/usr/bin/env bash
# The unattended run as a job runner uses it: one run after another with no display (DISPLAY and
# WAYLAND_DISPLAY unset), half of them sharing one configuration folder and half each with a
# fresh one, while other processes load the machine and a virtual display is started and ended
# beside them over and over. Every run must end with 0, say nothing on standard error and leave a
# complete JPEG of the photo's size under the name it prints.
#   repeated_unattended_runs.sh <program> [small runs (default 12)] [12 MP runs (default 2)]
set -uo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
small_runs="${2:-12}"
large_runs="${3:-2}"
command -v convert > /dev/null || { echo "skipped: ImageMagick's convert is not installed"; exit 77; }

work="$(mktemp -d)"
load_pids=()
cleanup() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/out"
chmod 700 "$XDG_RUNTIME_DIR"

convert -size 640x480 plasma:fractal -seed 7 -quality 90 "$work/small.jpg" || exit 1
convert -size 4000x3000 gradient:'#203850'-'#e8c890' -attenuate 0.4 +noise Uniform -quality 90 "$work/large.jpg" || exit 1

# The load: busy loops on half the processors, and a display that comes and goes. Each ends by
# itself once this script is gone, however it ended (a test runner's time-out kills it outright).
script=$$
cpus="$(nproc)"
for _ in $(seq 1 $(((cpus + 1) / 2))); do
  sh -c "while kill -0 $script 2> /dev/null; do :; done" &
  load_pids+=($!)
done
if command -v Xvfb > /dev/null; then
  (
    x=""
    trap 'kill "$x" 2> /dev/null; exit 0' TERM
    while kill -0 "$script" 2> /dev/null; do
      Xvfb :0 -screen 0 320x240x24 -nolisten tcp > /dev/null 2>&1 &
      x=$!
      sleep 0.3
      kill "$x" 2> /dev/null
      wait "$x" 2> /dev/null
      sleep 0.1
    done
  ) &
  load_pids+=($!)
fi

failures=0
run_one() { # <input> <expected size> <index>
  local input="$1" size="$2" i="$3" config out written rc
  if [ $((i % 2)) = 0 ]; then config="$work/shared-config"; else config="$work/config-$i"; fi
  mkdir -p "$config"
  out="$work/out/result.jpg"
  XDG_CONFIG_HOME="$config" env -u DISPLAY -u WAYLAND_DISPLAY timeout 600 "$program" -r "$input,$out" \
    > "$work/stdout" 2> "$work/stderr"
  rc=$?
  written="$(cat "$work/stdout")"
  if [ "$rc" != 0 ] || [ -s "$work/stderr" ]; then
    echo "run $i ($(basename "$input")) ended with $rc, saying: $(cat "$work/stderr")"
    failures=$((failures + 1))
  elif [ ! -f "$written" ] || [ "$(convert -regard-warnings "$written" -format '%wx%h' info: 2>&1)" != "$size" ]; then
    echo "run $i ($(basename "$input")) wrote no complete $size picture at '$written'"
    failures=$((failures + 1))
  fi
  rm -f "$work/out/"*
  [ $((i % 2)) = 0 ] || rm -rf "$config"
}

start=$(date +%s)
for i in $(seq 1 "$small_runs"); do run_one "$work/small.jpg" 640x480 "$i"; done
for i in $(seq 1 "$large_runs"); do run_one "$work/large.jpg" 4000x3000 "$((small_runs + i))"; done
echo "$small_runs small and $large_runs 12 MP runs in $(($(date +%s) - start)) s under load: $failures failed"
[ "$failures" = 0 ]
