#!/usr/bin/python3
"""Times OpenCV's medianBlur, the peer of the median benchmarks, on one thread.

The image is the same synthetic 4000 x 3000 four-channel picture that bench/median_palette.cpp
builds (smooth gradients plus a little deterministic noise), and its top left 1301 x 975 corner
(the working image's size), so both sides filter equal data, all four channels. Times are the
process's CPU time, best of several runs, so that other work on a busy machine counts less.
Prints one line per case: name and milliseconds.
"""
import sys

import cv2
import numpy as np

from peer_common import best_cpu_of, make_image


def main():
    cv2.setNumThreads(1)
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    radii = [int(a) for a in sys.argv[2:]] or [7]
    full = make_image()
    small = np.ascontiguousarray(full[:975, :1301])
    for prefix, img, n in (("opencv_median_r", full, runs), ("opencv_median_small_r", small, runs * 3)):
        dst = np.empty_like(img)
        for radius in radii:
            k = 2 * radius + 1
            ms = best_cpu_of(lambda: cv2.medianBlur(img, k, dst=dst), n)
            print(f"{prefix}{radius} {ms:.3f}")


if __name__ == "__main__":
    main()
