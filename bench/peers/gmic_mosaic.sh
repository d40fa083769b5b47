#!/usr/bin/env bash
# G'MIC peers of bench_fx_mosaic, one thread each (OMP_NUM_THREADS=1), on a binary PPM of the
# benchmark's photograph:
#   gmic_io        reading the PPM and writing it again
#   gmic_halftone  the same with G'MIC's halftone filter between (5 levels, its other settings at
#                  their defaults)
#   gmic_mosaic    the same with G'MIC's mosaic filter (density 2)
# The times include starting gmic and the file input and output; gmic_io gives that part alone.
# Prints "name milliseconds" lines, one a run; prints nothing without gmic (Debian: gmic).
set -euo pipefail
PPM="$1" RUNS="${2:-3}"
command -v gmic > /dev/null || exit 0
export OMP_NUM_THREADS=1
DIR="$(mktemp -d "${TMPDIR:-/tmp}/gmic_mosaic.XXXXXX")"
trap 'rm -rf "$DIR"' EXIT
# gmic keeps its settings under the home folder; keep them out of the real one.
export HOME="$DIR"
timed() {
  local name="$1"
  shift
  for _ in $(seq "$RUNS"); do
    t0=$(date +%s%N)
    gmic -v -1 "$PPM" "$@" -o "$DIR/out.ppm" > /dev/null 2>&1
    t1=$(date +%s%N)
    us=$(( (t1 - t0) / 1000 ))
    printf '%s %d.%03d\n' "$name" $(( us / 1000 )) $(( us % 1000 ))
  done
}
timed gmic_io
# The arguments are given: a command without them would take the next item as one.
timed gmic_halftone halftone 5
timed gmic_mosaic mosaic 2
