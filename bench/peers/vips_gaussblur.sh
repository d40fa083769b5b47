#!/usr/bin/env bash
# Times libvips' gaussblur (one thread) for bench_fx_mask_blurs' stack blur, on the same picture
# given as a raw RGBA file of WIDTH x HEIGHT, at each SIGMA given. Prints "vips_gaussblur_<sigma>
# milliseconds" lines, one a run. Needs the vips command (Debian: libvips-tools); prints nothing
# without it. The time includes vips starting, reading its memory-mapped input and writing the
# result into a vips file in the same temporary folder.
set -euo pipefail
RAW="$1" WIDTH="$2" HEIGHT="$3" RUNS="$4"
shift 4
command -v vips > /dev/null || exit 0
export VIPS_CONCURRENCY=1
DIR="$(mktemp -d "${TMPDIR:-/tmp}/vips_gaussblur.XXXXXX")"
trap 'rm -rf "$DIR"' EXIT
vips rawload "$RAW" "$DIR/raw.v" "$WIDTH" "$HEIGHT" 4
vips copy "$DIR/raw.v" "$DIR/in.v" --interpretation srgb
for sigma in "$@"; do
  for _ in $(seq "$RUNS"); do
    t0=$(date +%s%N)
    vips gaussblur "$DIR/in.v" "$DIR/out.v" "$sigma"
    t1=$(date +%s%N)
    us=$(( (t1 - t0) / 1000 ))
    printf 'vips_gaussblur_%s %d.%03d\n' "$sigma" $(( us / 1000 )) $(( us % 1000 ))
  done
done
