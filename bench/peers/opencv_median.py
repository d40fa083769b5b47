#!/usr/bin/python3
"""Times OpenCV's medianBlur, the peer of the median benchmarks, on one thread.

The image is the same synthetic 4000 x 3000 four-channel picture that bench/median.cpp builds
(smooth gradients plus a little deterministic noise), so both sides filter equal data, all four
channels. Prints one line per case: name and the best time of several runs in milliseconds.
"""
import sys
import time

import cv2
import numpy as np

WIDTH, HEIGHT = 4000, 3000


def make_image():
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.uint32)
    noise = ((x * 7919 + y * 104729) * 2654435761) & 0xFFFFFFFF
    img = np.empty((HEIGHT, WIDTH, 4), np.uint8)
    img[..., 0] = 255
    img[..., 1] = ((x * 255 // (WIDTH - 1) + (noise >> 8 & 31)) & 255).astype(np.uint8)
    img[..., 2] = ((y * 255 // (HEIGHT - 1) + (noise >> 16 & 31)) & 255).astype(np.uint8)
    img[..., 3] = (((x + y) * 255 // (WIDTH + HEIGHT - 2) + (noise >> 24 & 31)) & 255).astype(np.uint8)
    return img


def best_of(fn, runs):
    best = float("inf")
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best * 1000.0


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
