#!/usr/bin/env bash
# Times libvips' composite2 (one thread) for the blend modes of bench_fx_blends on the same two
# pictures, given as raw RGBA files of WIDTH x HEIGHT. Prints a "vips_<mode> milliseconds" line
# for each of RUNS runs of each mode. Needs the vips command (Debian: libvips-tools); prints nothing
# without it. The time includes vips starting, reading its memory-mapped input and writing the
# result into a vips file in the same temporary folder.
set -euo pipefail
BASE_RAW="$1" BLEND_RAW="$2" WIDTH="$3" HEIGHT="$4" RUNS="${5:-3}"
command -v vips > /dev/null || exit 0
export VIPS_CONCURRENCY=1
DIR="$(mktemp -d "${TMPDIR:-/tmp}/vips_blends.XXXXXX")"
trap 'rm -rf "$DIR"' EXIT
for name in base blend; do
  raw="$BASE_RAW"
  [ "$name" = blend ] && raw="$BLEND_RAW"
  vips rawload "$raw" "$DIR/$name-raw.v" "$WIDTH" "$HEIGHT" 4
  vips copy "$DIR/$name-raw.v" "$DIR/$name.v" --interpretation srgb
done
for mode in multiply screen overlay hard-light soft-light colour-dodge colour-burn darken; do
  for _ in $(seq "$RUNS"); do
    t0=$(date +%s%N)
    vips composite2 "$DIR/base.v" "$DIR/blend.v" "$DIR/out.v" "$mode"
    t1=$(date +%s%N)
    us=$(( (t1 - t0) / 1000 ))
    printf 'vips_%s %d.%03d\n' "$mode" $(( us / 1000 )) $(( us % 1000 ))
  done
done
