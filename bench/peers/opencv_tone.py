#!/usr/bin/python3
"""Times OpenCV's medianBlur and LUT, the peers of bench_fx_tone, on one thread.

Reads the benchmark's picture as a raw four-channel file (WIDTH x HEIGHT x 4 bytes), so both sides
work on the same bytes. Times are the process's CPU time of each of RUNS runs, after one untimed
run. Prints one line per run of each case, name and milliseconds: opencv_median_r<radius> for each radius given, and opencv_lut for a
256-entry table over all four channels.

Usage: opencv_tone.py RAW WIDTH HEIGHT RUNS RADIUS...
"""
import sys

import cv2
import numpy as np

from peer_common import cpu_runs


def main():
    cv2.setNumThreads(1)
    path, width, height, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    radii = [int(a) for a in sys.argv[5:]]
    img = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4)
    dst = np.empty_like(img)
    for radius in radii:
        for ms in cpu_runs(lambda: cv2.medianBlur(img, 2 * radius + 1, dst=dst), runs):
            print(f"opencv_median_r{radius} {ms:.3f}", flush=True)
    table = np.clip(np.arange(256) * 1.2 - 20, 0, 255).astype(np.uint8)
    for ms in cpu_runs(lambda: cv2.LUT(img, table, dst=dst), runs):
        print(f"opencv_lut {ms:.3f}", flush=True)


if __name__ == "__main__":
    main()
