#!/usr/bin/env bash
# Peers of bench_fx_cimg, one thread each, on a raw RGBA file of WIDTH x HEIGHT:
#   imagemagick_lanczos_half   ImageMagick -filter Lanczos -resize 50% (-limit thread 1)
#   imagemagick_sketch         ImageMagick -sketch 0x20+120 (-limit thread 1), only with WHICH
#                              "sketch"; each run is stopped after SKETCH_LIMIT seconds (60), and
#                              a run stopped so prints "imagemagick_sketch_stopped SECONDS" instead
#                              of its time (at 12 MP one run takes minutes: the benchmark hands it
#                              a smaller picture)
#   imagemagick_io             the same ImageMagick command reading and writing only
#   vips_lanczos_half          vips resize 0.5 --kernel lanczos3 (VIPS_CONCURRENCY=1), from and to
#                              vips files, so its input is already decoded
# WHICH: "lanczos" (the default: the resizes and the reading and writing) or "sketch" (the sketch
# and the reading and writing). Prints "name milliseconds" lines, one a run; a peer that is not
# installed prints nothing.
set -euo pipefail
RAW="$1" WIDTH="$2" HEIGHT="$3" RUNS="${4:-3}" WHICH="${5:-lanczos}" SKETCH_LIMIT="${SKETCH_LIMIT:-60}"
DIR="$(mktemp -d "${TMPDIR:-/tmp}/cimg_peers.XXXXXX")"
trap 'rm -rf "$DIR"' EXIT
# shellcheck source=peer_common.sh
source "$(dirname "$0")/peer_common.sh"
if [ -n "$IM" ]; then
  # A MIFF copy first, so that every timed command reads the same decoded-format file.
  "$IM" -size "${WIDTH}x${HEIGHT}" -depth 8 "rgba:$RAW" "$DIR/in.miff"
  timed imagemagick_io "$IM" -limit thread 1 "$DIR/in.miff" "$DIR/out.miff"
  if [ "$WHICH" = lanczos ]; then
    timed imagemagick_lanczos_half "$IM" -limit thread 1 "$DIR/in.miff" -filter Lanczos -resize 50% "$DIR/out.miff"
  else
    for _ in $(seq "$RUNS"); do
      t0=$(date +%s%N)
      if timeout "$SKETCH_LIMIT" "$IM" -limit thread 1 "$DIR/in.miff" -sketch 0x20+120 "$DIR/out.miff" > /dev/null; then
        t1=$(date +%s%N)
        us=$(( (t1 - t0) / 1000 ))
        printf 'imagemagick_sketch %d.%03d\n' $(( us / 1000 )) $(( us % 1000 ))
      else
        echo "imagemagick_sketch_stopped $SKETCH_LIMIT"
        break
      fi
    done
  fi
fi
if [ "$WHICH" = lanczos ] && command -v vips > /dev/null; then
  export VIPS_CONCURRENCY=1
  vips rawload "$RAW" "$DIR/raw.v" "$WIDTH" "$HEIGHT" 4
  vips copy "$DIR/raw.v" "$DIR/in.v" --interpretation srgb
  timed vips_lanczos_half vips resize "$DIR/in.v" "$DIR/out.v" 0.5 --kernel lanczos3
fi
