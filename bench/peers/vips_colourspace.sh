#!/usr/bin/env bash
# Times libvips' colourspace to L*a*b* (one thread) on a raw RGBA file of WIDTH x HEIGHT, for
# bench_fx_colour. Prints "vips_lab milliseconds", the best of RUNS runs, and "vips_cast
# milliseconds": the same command shape casting to float without any colour work, which writes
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
best_of() {
  local best="" t0 t1 ms
  for _ in $(seq "$RUNS"); do
    t0=$(date +%s%N)
    "$@"
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    rm -f "$DIR/out.v"
  done
  echo "$best"
}
echo "vips_lab $(best_of vips colourspace "$DIR/in.v" "$DIR/out.v" lab)"
echo "vips_cast $(best_of vips cast "$DIR/in.v" "$DIR/out.v" float)"
