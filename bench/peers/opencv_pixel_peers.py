#!/usr/bin/python3
"""Times the OpenCV and numpy peers of bench_fx_pixel_peers on one thread.

Arguments: a raw RGBA file of WIDTH x HEIGHT (the benchmark's photograph), WIDTH, HEIGHT, RUNS.
Every peer works on the same bytes as the library's side: the photograph itself, its HSV form,
its L*a*b* form as floats, the photograph flipped left to right as the second picture of the
blends, its green bytes as the grey picture of the edge operations, and the smooth offset field of
bench/fx_warp.cpp for remap. Every peer writes into outputs made once beforehand (dst=, out=),
as the library's side writes into ready pictures. Each peer runs once untimed, then RUNS times;
every run prints one line "name milliseconds", so that the benchmark can give the median like its
own.
"""
import math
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

    # Every peer writes into outputs made here, once, as ours write into ready pictures.
    out4 = np.empty((height, width, 4), np.uint8)
    out3 = np.empty((height, width, 3), np.uint8)
    out3f = np.empty((height, width, 3), np.float32)
    wide = np.empty((height, width, 4), np.uint16)
    a8 = np.empty((height, width, 4), np.uint8)
    b8 = np.empty((height, width, 4), np.uint8)
    gx = np.empty((height, width), np.int16)
    gy = np.empty((height, width), np.int16)
    ax = np.empty((height, width), np.uint8)
    ay = np.empty((height, width), np.uint8)
    out1 = np.empty((height, width), np.uint8)
    half = np.empty((height // 2, width // 2, 4), np.uint8)
    stack_sigma = math.sqrt(10 * 12 / 6.0)  # the radius-10 stack kernel's sigma

    def sobel():
        cv2.Sobel(grey, cv2.CV_16S, 1, 0, dst=gx)
        cv2.Sobel(grey, cv2.CV_16S, 0, 1, dst=gy)
        cv2.convertScaleAbs(gx, dst=ax)
        cv2.convertScaleAbs(gy, dst=ay)
        return cv2.add(ax, ay, dst=out1)

    def multiply():
        np.multiply(rgba, flipped, out=wide, dtype=np.uint16)
        np.right_shift(wide, 8, out=wide)
        np.copyto(out4, wide, casting="unsafe")

    def screen():
        np.subtract(255, rgba, out=a8)
        np.subtract(255, flipped, out=b8)
        np.multiply(a8, b8, out=wide, dtype=np.uint16)
        np.floor_divide(wide, 255, out=wide)
        np.copyto(out4, wide, casting="unsafe")
        np.subtract(255, out4, out=out4)

    peers = [
        ("hsvToRgb", lambda: cv2.cvtColor(hsv, cv2.COLOR_HSV2RGB_FULL, dst=out4, dstCn=4)),
        ("rgbToHsv", lambda: cv2.cvtColor(rgba, cv2.COLOR_RGB2HSV_FULL, dst=out3)),
        ("toLabBytes", lambda: cv2.cvtColor(rgba, cv2.COLOR_RGB2Lab, dst=out3)),
        ("toLabFloat", lambda: cv2.cvtColor(rgba_float, cv2.COLOR_RGB2Lab, dst=out3f)),
        ("labToRgb", lambda: cv2.cvtColor(lab_float, cv2.COLOR_Lab2RGB, dst=out3f)),
        ("darken", lambda: np.minimum(rgba, flipped, out=out4)),
        ("multiply", multiply),
        ("screen", screen),
        ("sobel", sobel),
        ("adaptiveThreshold",
         lambda: cv2.adaptiveThreshold(grey, 255, cv2.ADAPTIVE_THRESH_MEAN_C, cv2.THRESH_BINARY, 21, 6.375, dst=out1)),
        ("lanczosHalf",
         lambda: cv2.resize(rgba, (width // 2, height // 2), dst=half, interpolation=cv2.INTER_LANCZOS4)),
        ("remap",
         lambda: cv2.remap(rgba, mapx, mapy, cv2.INTER_LINEAR, dst=out4, borderMode=cv2.BORDER_REPLICATE)),
        ("stackBlur",
         lambda: cv2.GaussianBlur(rgba, (0, 0), stack_sigma, dst=out4, borderType=cv2.BORDER_REPLICATE)),
    ]
    wanted = set(sys.argv[5].split(",")) if len(sys.argv) > 5 and sys.argv[5] else None
    for name, fn in peers:
        if wanted is None or name in wanted:
            timed(name, fn, runs)


if __name__ == "__main__":
    main()
