#pragma once
#include <algorithm>
#include <atomic>

// Rows handed out in small chunks from one counter, for drivers whose rows cost very different
// amounts (a crease crossing only some rows, masked or shadowed parts of a relief): each thread
// takes the next chunk when it has finished its last, so no thread idles while another still has
// a fixed quarter of the picture ahead of it. Every row is drawn by exactly one taker with the code
// that draws it on one thread, so the results never depend on who took which chunk.
class RowChunks
{
public:
    // Rows firstRow .. lastRow (inclusive), cut into about chunksPerThread chunks for each of threads
    // takers, never fewer than minimumRows rows a chunk (the set-up a chunk pays stays small).
    RowChunks (int firstRow, int lastRow, int threads, int chunksPerThread = 32, int minimumRows = 4) noexcept
        : first (firstRow)
        , last (lastRow)
    {
        const int rows = std::max (0, lastRow - firstRow + 1);
        const int wanted = std::max (1, threads) * std::max (1, chunksPerThread);
        chunkRows = std::max ({ 1, minimumRows, (rows + wanted - 1) / wanted });
    }

    // The next chunk's inclusive rows; false once every row has been taken.
    bool take (int& top, int& bottom) noexcept
    {
        const int index = next.fetch_add (1, std::memory_order_relaxed);
        const long long start = (long long) first + (long long) index * chunkRows;
        if (start > last)
            return false;
        top = (int) start;
        bottom = (int) std::min ((long long) last, start + chunkRows - 1);
        return true;
    }

    int rowsPerChunk() const noexcept { return chunkRows; }

private:
    int first, last;
    int chunkRows = 1;
    std::atomic<int> next { 0 };
};
