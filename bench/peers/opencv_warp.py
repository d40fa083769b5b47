#!/usr/bin/python3
"""Times OpenCV's warpAffine, the peer of the transform drawing benchmark, on one thread.

The picture is the synthetic 4000 x 3000 four-channel picture of bench/BenchSupport.h, turned by
30 degrees about its centre into a picture of the same size, bilinear (INTER_LINEAR), as
bench/geometry_draw.cpp draws it through a turned transform.
Prints one line: name and the best time of several runs in milliseconds.
"""
import sys

import cv2
import numpy as np

from peer_common import HEIGHT, WIDTH, best_of, make_image


def main():
    cv2.setNumThreads(1)
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    img = make_image()
    dst = np.empty_like(img)
    matrix = cv2.getRotationMatrix2D((WIDTH / 2.0, HEIGHT / 2.0), 30.0, 1.0)
    ms = best_of(lambda: cv2.warpAffine(img, matrix, (WIDTH, HEIGHT), dst=dst, flags=cv2.INTER_LINEAR), runs)
    print(f"opencv_warpAffine_linear_30deg {ms:.2f}")


if __name__ == "__main__":
    main()
