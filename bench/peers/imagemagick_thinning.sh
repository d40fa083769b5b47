#!/usr/bin/env bash
# Times ImageMagick's morphological thinning to a skeleton (-morphology Thinning:-1 Skeleton, one
# thread) of a PGM mask, and the same command without the thinning (reading and writing only).
# Prints "imagemagick_thinning milliseconds" and "imagemagick_io milliseconds", the best of RUNS
# runs each. Needs ImageMagick (Debian: imagemagick); prints nothing without it.
set -euo pipefail
MASK="$1" RUNS="${2:-3}"
IM=""
for candidate in magick convert-im6.q16 convert; do
  if command -v "$candidate" > /dev/null; then IM="$(command -v "$candidate")"; break; fi
done
[ -n "$IM" ] || exit 0
DIR="$(mktemp -d "${TMPDIR:-/tmp}/im_thinning.XXXXXX")"
trap 'rm -rf "$DIR"' EXIT
best_of() {
  local best=""
  for _ in $(seq "$RUNS"); do
    t0=$(date +%s%N)
    "$IM" -limit thread 1 "$MASK" "$@" "$DIR/out.pgm"
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}
echo "imagemagick_thinning $(best_of -morphology Thinning:-1 Skeleton)"
echo "imagemagick_io $(best_of)"
