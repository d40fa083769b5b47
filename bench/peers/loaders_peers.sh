#!/usr/bin/env bash
# Times the peers of bench_fx_loaders on the same files: libvips decoding a JPEG and a TIFF into
# memory (`vips copy` to a vips file under /dev/shm, VIPS_CONCURRENCY=1) and ImageMagick turning
# an orientation-6 JPEG upright (`convert -auto-orient` to its null writer, one thread). Prints
# "<name> milliseconds" lines, the best of RUNS runs each; a peer that is not installed prints
# nothing. Times include starting the program.
set -euo pipefail
JPEG="$1" TIFF="$2" SIDEWAYS="$3" RUNS="${4:-3}"
OUT_DIR=/dev/shm
[ -d "$OUT_DIR" ] || OUT_DIR="${TMPDIR:-/tmp}"
OUT="$(mktemp "$OUT_DIR/tw_loaders.XXXXXX.v")"
trap 'rm -f "$OUT"' EXIT
export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1

best_of() {
  local name="$1"
  shift
  local best=""
  for _ in $(seq "$RUNS"); do
    local t0 t1 ms
    t0=$(date +%s%N)
    "$@" > /dev/null 2>&1
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$name $best"
}

if command -v vips > /dev/null; then
  best_of vips_jpeg vips copy "$JPEG" "$OUT"
  best_of vips_tiff vips copy "$TIFF" "$OUT"
fi
if command -v convert > /dev/null; then
  best_of magick_auto_orient convert "$SIDEWAYS" -auto-orient null:
fi
