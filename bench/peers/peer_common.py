"""Pieces shared by the OpenCV peer scripts: the synthetic test picture and the timing loops.

The picture matches the one the C++ benchmarks build (smooth gradients plus a little deterministic
noise, 4000 x 3000, four channels), so both sides work on equal data.
"""
import time

import numpy as np

WIDTH, HEIGHT = 4000, 3000


def make_image():
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.uint32)
    noise = ((x * 7919 + y * 104729) * 2654435761) & 0xFFFFFFFF
    img = np.empty((HEIGHT, WIDTH, 4), np.uint8)
    img[..., 0] = 255
    img[..., 1] = ((x * 255 // (WIDTH - 1) + (noise >> 8 & 31)) & 255).astype(np.uint8)
    img[..., 2] = ((y * 255 // (HEIGHT - 1) + (noise >> 16 & 31)) & 255).astype(np.uint8)
    img[..., 3] = (((x + y) * 255 // (WIDTH + HEIGHT - 2) + (noise >> 24 & 31)) & 255).astype(np.uint8)
    return img


def best_of(fn, runs):
    best = float("inf")
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t0)
    return best * 1000.0


def best_cpu_of(fn, runs):
    """The best process CPU time of runs calls of fn, in milliseconds."""
    best = float("inf")
    for _ in range(runs):
        t0 = time.process_time()
        fn()
        best = min(best, time.process_time() - t0)
    return best * 1000.0


def cpu_runs(fn, runs):
    """The process CPU time of each of runs calls of fn, in milliseconds, after one untimed call."""
    fn()
    times = []
    for _ in range(runs):
        t0 = time.process_time()
        fn()
        times.append((time.process_time() - t0) * 1000.0)
    return times
