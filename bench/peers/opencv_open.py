# OpenCV opening the same photograph as the open-photo benchmark: decode, turn upright by its
# Exif orientation, fit into a 1301-pixel working image (bilinear).
# Usage: opencv_open.py <photo.jpg> <repetitions>
# Prints one line per measurement: "decode <ms>", "orient <ms>", "resample <ms>", "total <ms>".
import sys
import time

import cv2

cv2.setNumThreads(1)
source, repetitions = sys.argv[1], int(sys.argv[2])
for _ in range(repetitions):
    t0 = time.perf_counter()
    stored = cv2.imread(source, cv2.IMREAD_COLOR | cv2.IMREAD_IGNORE_ORIENTATION)
    t1 = time.perf_counter()
    upright = cv2.rotate(stored, cv2.ROTATE_90_CLOCKWISE)
    t2 = time.perf_counter()
    h, w = upright.shape[:2]
    if w >= h:
        size = (1301, (h - 1) * 1300 // (w - 1) + 1)
    else:
        size = ((w - 1) * 1300 // (h - 1) + 1, 1301)
    working = cv2.resize(upright, size, interpolation=cv2.INTER_LINEAR)
    t3 = time.perf_counter()
    print("decode %.4f" % ((t1 - t0) * 1000.0))
    print("orient %.4f" % ((t2 - t1) * 1000.0))
    print("resample %.4f" % ((t3 - t2) * 1000.0))
    print("total %.4f" % ((t3 - t0) * 1000.0))
