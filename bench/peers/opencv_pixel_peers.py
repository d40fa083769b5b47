#!/usr/bin/python3
"""Times the OpenCV and numpy peers of bench_fx_pixel_peers on one thread.

Arguments: a raw RGBA file of WIDTH x HEIGHT (the benchmark's photograph), WIDTH, HEIGHT, RUNS.
Every peer works on the same bytes as the library's side: the photograph itself, its HSV form,
its L*a*b* form as floats, the photograph flipped left to right as the second picture of the
blends, its green bytes as the grey picture of the edge operations, and the smooth offset field of
bench/fx_warp.cpp for remap. Each peer runs once untimed, then RUNS times; every run prints one
line "name milliseconds", so that the benchmark can give the median like its own.
"""
import sys
import time

import cv2
import numpy as np


def timed(name, fn, runs):
    fn()
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        print(f"{name} {(time.perf_counter() - t0) * 1000.0:.3f}", flush=True)


def main():
    cv2.setNumThreads(1)
    path, width, height, runs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    rgba = np.fromfile(path, np.uint8).reshape(height, width, 4)
    flipped = np.ascontiguousarray(rgba[:, ::-1])
    hsv = cv2.cvtColor(rgba, cv2.COLOR_RGB2HSV_FULL)
    rgba_float = rgba.astype(np.float32) / np.float32(255.0)
    lab_float = cv2.cvtColor(rgba_float, cv2.COLOR_RGB2Lab)
    grey = np.ascontiguousarray(rgba[..., 1])
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    mapx = (x + np.float32(6.0) * np.sin(y * np.float32(0.011)) + np.float32(2.5) * np.sin(x * np.float32(0.007)))
    mapy = y + np.float32(6.0) * np.cos(x * np.float32(0.009)) - np.float32(1.5)
    mapx, mapy = mapx.astype(np.float32), mapy.astype(np.float32)

    def sobel():
        gx = cv2.Sobel(grey, cv2.CV_16S, 1, 0)
        gy = cv2.Sobel(grey, cv2.CV_16S, 0, 1)
        return cv2.add(cv2.convertScaleAbs(gx), cv2.convertScaleAbs(gy))

    peers = [
        ("hsvToRgb", lambda: cv2.cvtColor(hsv, cv2.COLOR_HSV2RGB_FULL, dstCn=4)),
        ("rgbToHsv", lambda: cv2.cvtColor(rgba, cv2.COLOR_RGB2HSV_FULL)),
        ("toLabBytes", lambda: cv2.cvtColor(rgba, cv2.COLOR_RGB2Lab)),
        ("toLabFloat", lambda: cv2.cvtColor(rgba_float, cv2.COLOR_RGB2Lab)),
        ("labToRgb", lambda: cv2.cvtColor(lab_float, cv2.COLOR_Lab2RGB)),
        ("darken", lambda: np.minimum(rgba, flipped)),
        ("multiply", lambda: (np.multiply(rgba, flipped, dtype=np.uint16) >> 8).astype(np.uint8)),
        ("screen", lambda: 255 - (np.multiply(255 - rgba, 255 - flipped, dtype=np.uint16) // 255).astype(np.uint8)),
        ("sobel", sobel),
        ("adaptiveThreshold",
         lambda: cv2.adaptiveThreshold(grey, 255, cv2.ADAPTIVE_THRESH_MEAN_C, cv2.THRESH_BINARY, 21, 6.375)),
        ("lanczosHalf", lambda: cv2.resize(rgba, (width // 2, height // 2), interpolation=cv2.INTER_LANCZOS4)),
        ("remap", lambda: cv2.remap(rgba, mapx, mapy, cv2.INTER_LINEAR, borderMode=cv2.BORDER_REPLICATE)),
    ]
    wanted = set(sys.argv[5].split(",")) if len(sys.argv) > 5 and sys.argv[5] else None
    for name, fn in peers:
        if wanted is None or name in wanted:
            timed(name, fn, runs)


if __name__ == "__main__":
    main()
