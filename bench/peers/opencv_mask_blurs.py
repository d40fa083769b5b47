#!/usr/bin/python3
"""Times the OpenCV peers of bench_fx_mask_blurs on one thread.

Arguments: a raw one-byte mask file, its width and height, the number of runs. The mask is the one
the C++ benchmark blurs (a grey photograph), so both sides work on equal data. Prints one line per
run of each case: name and milliseconds.
"""
import math
import sys
import time

import cv2
import numpy as np


def times(fn, runs):
    out = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        out.append((time.perf_counter() - t0) * 1000.0)
    return out


def main():
    cv2.setNumThreads(1)
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    mask = np.fromfile(path, np.uint8).reshape(height, width)
    plane = mask.astype(np.float32) / 255.0
    out8 = np.empty_like(mask)
    out32 = np.empty_like(plane)
    for r in (1, 5, 25, 100):
        k = 2 * r + 1
        for ms in times(lambda: cv2.blur(mask, (k, k), dst=out8), runs):
            print(f"opencv_blur_u8_r{r} {ms:.3f}")
        for ms in times(lambda: cv2.blur(plane, (k, k), dst=out32), runs):
            print(f"opencv_blur_f32_r{r} {ms:.3f}")
    # The sigma gaussianBlurAlpha derives from its radius.
    for radius in (2, 5, 20):
        d = abs(radius * float(np.float32(1.35))) + 1.0
        sigma = math.sqrt(d * d / (-2.0 * math.log(1.0 / 255.0)))
        for ms in times(lambda: cv2.GaussianBlur(mask, (0, 0), sigma, dst=out8), runs):
            print(f"opencv_gauss_r{radius} {ms:.3f}")


if __name__ == "__main__":
    main()
