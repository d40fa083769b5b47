#!/usr/bin/python3
"""Times OpenCV's remap, the peer of the height-field perspective warp benchmark, on one thread.

A 6000 x 4000 four-channel gradient picture is resampled bilinearly (INTER_LINEAR, edges repeated)
through the map that bench/geo_shadows.cpp's perspectiveWarp computes: every pixel moved radially
about the centre by the height under it, h(x, y) = 1.5 + sin(0.004 x) cos(0.005 y), times
2.75 * amount / half the size, amount = 0.05 * 6000 / 1024. The map is made before the timing;
OpenCV only resamples, while our warp computes its map as it goes.
Prints one line: name and the best time of several runs in milliseconds.
"""
import sys

import cv2
import numpy as np

from peer_common import best_of

WIDTH, HEIGHT = 6000, 4000


def main():
    cv2.setNumThreads(1)
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    img = np.empty((HEIGHT, WIDTH, 4), np.uint8)
    img[..., 0] = 255
    img[..., 1] = (x * 255 / (WIDTH - 1)).astype(np.uint8)
    img[..., 2] = (y * 255 / (HEIGHT - 1)).astype(np.uint8)
    img[..., 3] = ((x + y) * 255 / (WIDTH + HEIGHT - 2)).astype(np.uint8)
    h = (1.5 + np.sin(x * np.float32(0.004)) * np.cos(y * np.float32(0.005))).astype(np.float32)
    amount = np.float32(0.05 * WIDTH / 1024.0)
    cx, cy = np.float32(WIDTH / 2.0), np.float32(HEIGHT / 2.0)
    mapx = np.clip(x - (x - cx) / np.float32(WIDTH * 0.5) * h * np.float32(2.75) * amount, 0, WIDTH - 1)
    mapy = np.clip(y - (y - cy) / np.float32(HEIGHT * 0.5) * h * np.float32(2.75) * amount, 0, HEIGHT - 1)
    mapx = mapx.astype(np.float32)
    mapy = mapy.astype(np.float32)
    dst = np.empty_like(img)
    ms = best_of(lambda: cv2.remap(img, mapx, mapy, cv2.INTER_LINEAR, dst=dst, borderMode=cv2.BORDER_REPLICATE),
                 runs)
    print(f"opencv_remap_linear_24MP {ms:.2f}")


if __name__ == "__main__":
    main()
