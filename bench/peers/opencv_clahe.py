#!/usr/bin/python3
"""Times OpenCV's CLAHE (clip limit 3, 8 x 8 tiles) on one thread, the peer of the local histogram
equalisation benchmark.

The image is the same synthetic 4000 x 3000 picture that bench/fx_equalize.cpp builds. CLAHE runs on
the L channel of its L*a*b* form; the conversions to and from L*a*b* are timed as a second case, so
that both the filter alone and the whole colour road can be compared. Prints one line per case:
name and the best time of several runs in milliseconds (wall clock, and process CPU time for the
filter alone).
"""
import sys

import cv2
import numpy as np

from peer_common import best_cpu_of, best_of, make_image


def main():
    cv2.setNumThreads(1)
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    rgb = np.ascontiguousarray(make_image()[..., 1:4])
    lab = cv2.cvtColor(rgb, cv2.COLOR_RGB2LAB)
    lightness = np.ascontiguousarray(lab[..., 0])
    clahe = cv2.createCLAHE(clipLimit=3.0, tileGridSize=(8, 8))
    out = np.empty_like(lightness)
    print(f"opencv_clahe_L {best_of(lambda: clahe.apply(lightness, out), runs):.2f}")
    # CPU time as well: on a busy machine it is the steadier figure of the two.
    print(f"opencv_clahe_L_cpu {best_cpu_of(lambda: clahe.apply(lightness, out), runs):.2f}")

    def colour_road():
        converted = cv2.cvtColor(rgb, cv2.COLOR_RGB2LAB)
        converted[..., 0] = clahe.apply(np.ascontiguousarray(converted[..., 0]))
        return cv2.cvtColor(converted, cv2.COLOR_LAB2RGB)

    print(f"opencv_clahe_lab_road {best_of(colour_road, runs):.2f}")


if __name__ == "__main__":
    main()
