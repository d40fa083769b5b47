#!/usr/bin/env bash
# Times libvips' colourspace to L*a*b* (one thread) on a raw RGBA file of WIDTH x HEIGHT, for
# bench_fx_colour. Prints "vips_lab milliseconds" for each of RUNS runs, and "vips_cast
# milliseconds" likewise: the same command shape casting to float without any colour work, which writes
# the same amount of output, so that lab - cast estimates the conversion alone. Needs the vips
# command (Debian: libvips-tools); prints nothing without it. Each time includes vips starting,
# reading its memory-mapped input and writing the result into a vips file in a temporary folder.
set -euo pipefail
RAW="$1" WIDTH="$2" HEIGHT="$3" RUNS="${4:-3}"
command -v vips > /dev/null || exit 0
export VIPS_CONCURRENCY=1
DIR="$(mktemp -d "${TMPDIR:-/tmp}/vips_colourspace.XXXXXX")"
trap 'rm -rf "$DIR"' EXIT
vips rawload "$RAW" "$DIR/raw.v" "$WIDTH" "$HEIGHT" 4
vips copy "$DIR/raw.v" "$DIR/in.v" --interpretation srgb
# One "name milliseconds" line for each of RUNS runs.
timed_runs() {
  local name="$1" t0 t1 us
  shift
  for _ in $(seq "$RUNS"); do
    t0=$(date +%s%N)
    "$@"
    t1=$(date +%s%N)
    us=$(( (t1 - t0) / 1000 ))
    printf '%s %d.%03d\n' "$name" $(( us / 1000 )) $(( us % 1000 ))
    rm -f "$DIR/out.v"
  done
}
timed_runs vips_lab vips colourspace "$DIR/in.v" "$DIR/out.v" lab
timed_runs vips_cast vips cast "$DIR/in.v" "$DIR/out.v" float
