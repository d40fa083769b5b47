#!/usr/bin/env bash
# Peers of bench_fx_paint, one thread each, on a raw RGBA file of WIDTH x HEIGHT:
#   imagemagick_paint3   ImageMagick -paint 3 (a 7 x 7 window; MAGICK_THREAD_LIMIT=1 and
#                        -limit thread 1), from and to a MIFF file, its time including the start
#   imagemagick_io       the same ImageMagick command reading and writing only
#   opencv_oil7          OpenCV's xphoto.oilPainting (size 7, dynamic ratio 1) on the BGR bytes,
#                        one OpenCV thread, timed around the call alone
# Prints "name milliseconds" lines, one a run; a peer that is not installed prints nothing.
set -euo pipefail
RAW="$1" WIDTH="$2" HEIGHT="$3" RUNS="${4:-2}"
DIR="$(mktemp -d "${TMPDIR:-/tmp}/paint_peers.XXXXXX")"
trap 'rm -rf "$DIR"' EXIT
# shellcheck source=peer_common.sh
source "$(dirname "$0")/peer_common.sh"
if [ -n "$IM" ]; then
  export MAGICK_THREAD_LIMIT=1
  "$IM" -size "${WIDTH}x${HEIGHT}" -depth 8 "rgba:$RAW" "$DIR/in.miff"
  timed imagemagick_io "$IM" -limit thread 1 "$DIR/in.miff" "$DIR/out.miff"
  timed imagemagick_paint3 "$IM" -limit thread 1 "$DIR/in.miff" -paint 3 "$DIR/out.miff"
fi
/usr/bin/python3 - "$RAW" "$WIDTH" "$HEIGHT" "$RUNS" <<'PY' || true
import sys, time
try:
    import cv2
    import numpy as np
except ImportError:
    sys.exit(0)
if not hasattr(cv2, "xphoto") or not hasattr(cv2.xphoto, "oilPainting"):
    sys.exit(0)
raw, width, height, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
cv2.setNumThreads(1)
rgba = np.fromfile(raw, np.uint8).reshape(height, width, 4)
bgr = np.ascontiguousarray(rgba[..., 2::-1])
for _ in range(runs):
    t0 = time.perf_counter()
    cv2.xphoto.oilPainting(bgr, 7, 1)
    print("opencv_oil7 %.3f" % ((time.perf_counter() - t0) * 1000.0), flush=True)
PY
