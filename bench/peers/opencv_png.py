# OpenCV's PNG writer at compression 6 on the same pixels, for the PNG saving benchmark.
# Usage: opencv_png.py <pixels.png> <scratch output .png> <repetitions>
# Reads the four-channel picture our writer stored and writes it again; prints "encode <ms>"
# (CPU time of this one-thread process) per repetition and "bytes <size>" once.
import os
import sys
import time

import cv2

cv2.setNumThreads(1)
source, scratch, repetitions = sys.argv[1], sys.argv[2], int(sys.argv[3])
image = cv2.imread(source, cv2.IMREAD_UNCHANGED)
if image is None:
    sys.exit(1)
for _ in range(repetitions):
    start = time.process_time()
    cv2.imwrite(scratch, image, [cv2.IMWRITE_PNG_COMPRESSION, 6])
    print("encode %.4f" % ((time.process_time() - start) * 1000.0))
print("bytes %d" % os.path.getsize(scratch))
