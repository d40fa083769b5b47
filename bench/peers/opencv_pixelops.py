#!/usr/bin/python3
"""Times the OpenCV peers of the pixel-operation benchmarks on one thread.

The image is the same synthetic 4000 x 3000 RGBA picture that bench/pixelops.cpp builds
(smooth gradients plus a little deterministic noise), so both sides work on equal data.
Prints one line per case: name and the best time of several runs in milliseconds.
"""
import sys

import cv2
import numpy as np

from peer_common import best_of, make_image


def main():
    cv2.setNumThreads(1)
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    img = make_image()
    dst = np.empty_like(img)
    for radius in (10, 80, 140):
        k = 2 * radius + 1
        ms = best_of(lambda: cv2.blur(img, (k, k), dst=dst), runs)
        print(f"opencv_blur_r{radius} {ms:.2f}")
    small = np.empty((975, 1301, 4), np.uint8)
    ms = best_of(lambda: cv2.resize(img, (1301, 975), dst=small, interpolation=cv2.INTER_AREA), runs)
    print(f"opencv_resize_area_1301x975 {ms:.2f}")


if __name__ == "__main__":
    main()
