#!/usr/bin/env bash
# Times libvips' sharpen (one thread) on the picture of bench_fx_tone, given as a raw RGBA file of
# WIDTH x HEIGHT. Prints "vips_sharpen milliseconds" for each of RUNS runs. Needs the vips command
# (Debian: libvips-tools); prints nothing without it. vips sharpens the lightness of the picture
# in its own colour space with a Gaussian of SIGMA; the time includes vips starting, reading its
# memory-mapped input and writing the result into a vips file in the same temporary folder.
set -euo pipefail
RAW="$1" WIDTH="$2" HEIGHT="$3" RUNS="${4:-3}" SIGMA="${5:-1.4}"
command -v vips > /dev/null || exit 0
export VIPS_CONCURRENCY=1
DIR="$(mktemp -d "${TMPDIR:-/tmp}/vips_sharpen.XXXXXX")"
trap 'rm -rf "$DIR"' EXIT
vips rawload "$RAW" "$DIR/raw.v" "$WIDTH" "$HEIGHT" 4
vips copy "$DIR/raw.v" "$DIR/in.v" --interpretation srgb
for _ in $(seq "$RUNS"); do
  t0=$(date +%s%N)
  vips sharpen "$DIR/in.v" "$DIR/out.v" --sigma "$SIGMA"
  t1=$(date +%s%N)
  us=$(( (t1 - t0) / 1000 ))
  printf 'vips_sharpen %d.%03d\n' $(( us / 1000 )) $(( us % 1000 ))
done
