#!/usr/bin/python3
"""Times OpenCV's applyColorMap with a user table, the peer of bench_fx_palette's gradient map.

Reads the benchmark's picture as a raw four-channel file (WIDTH x HEIGHT x 4 bytes, alpha first),
keeps its three colour channels as an 8-bit BGR picture (outside the timing) and maps it through a
256-entry colour table, on one thread: OpenCV takes the grey of the picture, then looks it up.
Times are the process's CPU time, best of RUNS runs. Prints "opencv_applycolormap <ms>", and
"opencv_grey_lut <ms>" for the same map as its two steps (cvtColor to grey, then LUT).

Usage: opencv_colormap.py RAW WIDTH HEIGHT RUNS
"""
import sys

import cv2
import numpy as np

from peer_common import best_cpu_of


def main():
    cv2.setNumThreads(1)
    path, width, height, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    argb = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4)
    bgr = np.ascontiguousarray(argb[..., 3:0:-1])
    ramp = np.arange(256, dtype=np.float32)
    table = np.stack([255 - ramp, ramp * 0.5 + 40, ramp], axis=1).astype(np.uint8).reshape(256, 1, 3)
    dst = np.empty_like(bgr)
    best = best_cpu_of(lambda: cv2.applyColorMap(bgr, table, dst=dst), runs)
    print(f"opencv_applycolormap {best:.3f}", flush=True)
    # The same map in its two steps: the grey of the picture, then the table on it.
    grey = np.empty((height, width), np.uint8)
    lut3 = table.reshape(1, 256, 3)

    def grey_then_lut():
        cv2.cvtColor(bgr, cv2.COLOR_BGR2GRAY, dst=grey)
        cv2.LUT(cv2.merge([grey, grey, grey]), lut3, dst=dst)

    best = best_cpu_of(grey_then_lut, runs)
    print(f"opencv_grey_lut {best:.3f}", flush=True)


if __name__ == "__main__":
    main()
