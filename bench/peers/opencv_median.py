#!/usr/bin/python3
"""Times OpenCV's medianBlur, the peer of the median benchmarks, on one thread.

The image is the same synthetic 4000 x 3000 four-channel picture that bench/median.cpp builds
(smooth gradients plus a little deterministic noise), so both sides filter equal data, all four
channels. Prints one line per case: name and the best time of several runs in milliseconds.
"""
import sys

import cv2
import numpy as np

from peer_common import best_of, make_image


def main():
    cv2.setNumThreads(1)
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    radii = [int(a) for a in sys.argv[2:]] or [7]
    img = make_image()
    dst = np.empty_like(img)
    for radius in radii:
        k = 2 * radius + 1
        ms = best_of(lambda: cv2.medianBlur(img, k, dst=dst), runs)
        print(f"opencv_median_r{radius} {ms:.2f}")


if __name__ == "__main__":
    main()
