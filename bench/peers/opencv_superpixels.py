#!/usr/bin/python3
"""Times OpenCV's superpixel and graph segmentations (ximgproc) on one thread, the peers of the
segmentation benchmark.

The image is the same synthetic 4000 x 3000 picture that bench/fx_superpixels.cpp builds.
Arguments: runs, SLIC region size, SEEDS superpixel count, SEEDS levels, SEEDS bins, SEEDS
iterations, graph sigma, graph k, graph minimum size. Each case includes the colour conversion the
method wants (L*a*b* for SLIC and SEEDS), as ours does. Prints one line per case: name and the best
time of the runs in milliseconds, once as wall time and once (name_cpu) as the process's CPU time.
"""
import sys

import cv2
import numpy as np

from peer_common import best_cpu_of, best_of, make_image


def report(name, fn, runs):
    # Wall time and CPU time of separate runs, so that neither includes the other's overhead.
    print(f"{name} {best_of(fn, runs):.2f}", flush=True)
    print(f"{name}_cpu {best_cpu_of(fn, runs):.2f}", flush=True)


def main():
    cv2.setNumThreads(1)
    args = sys.argv[1:]
    runs = int(args[0]) if args else 3
    region, count, levels, bins, iterations = (int(a) for a in args[1:6]) if len(args) > 5 else (30, 2000, 4, 5, 4)
    sigma, k, min_size = (float(args[6]), float(args[7]), int(args[8])) if len(args) > 8 else (0.5, 300.0, 100)
    rgb = np.ascontiguousarray(make_image()[..., 1:4])
    bgr = np.ascontiguousarray(rgb[..., ::-1])
    height, width = rgb.shape[:2]

    def slic():
        lab = cv2.cvtColor(rgb, cv2.COLOR_RGB2LAB)
        s = cv2.ximgproc.createSuperpixelSLIC(lab, algorithm=cv2.ximgproc.SLICO, region_size=region)
        s.iterate(10)
        s.enforceLabelConnectivity()
        return s.getLabels()

    def seeds():
        lab = cv2.cvtColor(rgb, cv2.COLOR_RGB2LAB)
        s = cv2.ximgproc.createSuperpixelSEEDS(width, height, 3, count, levels, 2, bins, False)
        s.iterate(lab, iterations)
        return s.getLabels()

    def graph():
        g = cv2.ximgproc.segmentation.createGraphSegmentation(sigma=sigma, k=k, min_size=min_size)
        return g.processImage(bgr)

    report("opencv_slico", slic, runs)
    report("opencv_seeds", seeds, runs)
    report("opencv_graph", graph, runs)


if __name__ == "__main__":
    main()
