# OpenCV's JPEG decode and encode of the same photograph, for the image-format benchmark.
# Usage: opencv_jpeg.py <photo.jpg> <scratch output .jpg> <repetitions>
# Prints one line per measurement: "decode <ms>" or "encode <ms>".
import sys
import time

import cv2

cv2.setNumThreads(1)
source, scratch, repetitions = sys.argv[1], sys.argv[2], int(sys.argv[3])
image = cv2.imread(source)
if image is None:
    sys.exit(1)
for _ in range(repetitions):
    start = time.perf_counter()
    decoded = cv2.imread(source)
    print("decode %.4f" % ((time.perf_counter() - start) * 1000.0))
for _ in range(repetitions):
    start = time.perf_counter()
    cv2.imwrite(scratch, image, [cv2.IMWRITE_JPEG_QUALITY, 85])
    print("encode %.4f" % ((time.perf_counter() - start) * 1000.0))
