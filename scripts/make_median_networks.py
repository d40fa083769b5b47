#!/usr/bin/python3
"""Writes imagecore/pixels/MedianNetworks.inc: the selection networks of the small-radius median.

Each network takes the (2r + 1) x (2r + 1) window of a pixel byte whose columns are already sorted
(rank l of column j) and returns its median with minimum and maximum steps only. It starts from
Batcher's odd-even merge sort over the window's values (padded to a power of two with values
above any byte), drops every comparator that can never exchange its inputs when the columns are
sorted (tried on every 0/1 window with sorted columns, which decides it for all byte values), and
keeps only the steps the median output depends on.

Run with Debian's python3 (numpy): python3 scripts/make_median_networks.py > imagecore/pixels/MedianNetworks.inc
"""
import itertools
import sys

import numpy as np


def odd_even_merge(lo, hi, r):
    step = r * 2
    if step < hi - lo:
        yield from odd_even_merge(lo, hi, step)
        yield from odd_even_merge(lo + r, hi, step)
        yield from [(i, i + r) for i in range(lo + r, hi - r, step)]
    else:
        yield (lo, lo + r)


def odd_even_merge_sort(lo, hi):
    if hi - lo >= 1:
        mid = lo + (hi - lo) // 2
        yield from odd_even_merge_sort(lo, mid)
        yield from odd_even_merge_sort(mid + 1, hi)
        yield from odd_even_merge(lo, hi, 1)


def median_steps(k):
    """Wire j * k + l holds rank l of column j. Returns (a, b, need_min, need_max) steps."""
    n = k * k
    wires_total = 1
    while wires_total < n:
        wires_total *= 2
    network = list(odd_even_merge_sort(0, wires_total - 1))
    # Every 0/1 window with sorted columns: column j holds ones in its top c_j ranks.
    ones = np.array(list(itertools.product(range(k + 1), repeat=k)), dtype=np.int16)
    wires = [np.ones(len(ones), bool) for _ in range(wires_total)]
    for j in range(k):
        for l in range(k):
            wires[j * k + l] = l >= k - ones[:, j]
    exchanging = []
    for a, b in network:
        if np.any(wires[a] & ~wires[b]):
            exchanging.append((a, b))
        wires[a], wires[b] = wires[a] & wires[b], wires[a] | wires[b]
    needed = {n // 2}
    steps = []
    for a, b in reversed(exchanging):
        need_min, need_max = a in needed, b in needed
        if need_min or need_max:
            steps.append((a, b, need_min, need_max))
            needed |= {a, b}
    steps.reverse()
    assert all(w < n for w in needed), "a padding wire reaches the median"
    return steps


def emit(k):
    n = k * k
    steps = median_steps(k)
    count = sum(int(x) + int(y) for _, _, x, y in steps)
    out = [f"// {k} x {k} window: {count} minimum/maximum steps.",
           "template <typename V>",
           f"TW_MEDIAN_INLINE void medianOfSortedColumns{k} (const uint8_t* const* rank, size_t step, uint8_t* out) noexcept",
           "{",
           "    using U = typename UnalignedOf<V>::type;"]
    current = {}
    for w in range(n):
        j, l = divmod(w, k)
        out.append(f"    const V w{w} = *reinterpret_cast<const U*> (rank[{l}] + {j} * step);")
        current[w] = f"w{w}"
    t = 0
    for a, b, need_min, need_max in steps:
        x, y = current[a], current[b]
        if need_min:
            out.append(f"    const V t{t} = {x} < {y} ? {x} : {y};")
            current[a] = f"t{t}"
            t += 1
        if need_max:
            out.append(f"    const V t{t} = {x} < {y} ? {y} : {x};")
            current[b] = f"t{t}"
            t += 1
    out.append(f"    *reinterpret_cast<U*> (out) = {current[n // 2]};")
    out.append("}")
    return "\n".join(out)


def main():
    sys.setrecursionlimit(10000)
    print("// Written by scripts/make_median_networks.py; do not edit.")
    print("// clang-format off")
    for k in (5, 7):
        print(emit(k))
        print()
    print("// clang-format on")


if __name__ == "__main__":
    main()
