#!/usr/bin/python3
"""Times OpenCV's remap, the peer of the displacement benchmark, on one thread.

The 4000 x 3000 four-channel picture of peer_common is resampled bilinearly (INTER_LINEAR) through
the map that bench/fx_warp.cpp builds as its displacement field: every pixel (x, y) reads from
(x + 6 sin(0.011 y) + 2.5 sin(0.007 x), y + 6 cos(0.009 x) - 1.5), about a tenth of it from outside
the picture along the edges (edges repeated here; our field takes the pixel's own colour there). The
map is made before the timing. Prints one line: name and the best time of several runs in
milliseconds.
"""
import sys

import cv2
import numpy as np

from peer_common import HEIGHT, WIDTH, best_of, make_image


def main():
    cv2.setNumThreads(1)
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    img = make_image()
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    mapx = (x + np.float32(6.0) * np.sin(y * np.float32(0.011)) + np.float32(2.5) * np.sin(x * np.float32(0.007)))
    mapy = (y + np.float32(6.0) * np.cos(x * np.float32(0.009)) - np.float32(1.5))
    mapx = mapx.astype(np.float32)
    mapy = mapy.astype(np.float32)
    dst = np.empty_like(img)
    ms = best_of(lambda: cv2.remap(img, mapx, mapy, cv2.INTER_LINEAR, dst=dst, borderMode=cv2.BORDER_REPLICATE),
                 runs)
    print(f"opencv_remap_linear_12MP {ms:.2f}")


if __name__ == "__main__":
    main()
