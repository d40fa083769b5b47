#include "geometry/RowChunks.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Takers running at once between them draw every row exactly once, whatever the number of rows
// and takers, and never a row outside the range.
TEST (RowChunks, TakersShareEveryRowExactlyOnce)
{
    for (int rows : { 1, 2, 3, 4, 5, 61, 203, 3001 })
        for (int takers : { 1, 2, 3, 4 })
        {
            const int first = 7;
            RowChunks chunks (first, first + rows - 1, takers);
            std::vector<std::atomic<int>> drawn ((size_t) rows);
            std::atomic<int> outside { 0 };
            auto take = [&]
            {
                int top = 0, bottom = 0;
                while (chunks.take (top, bottom))
                    for (int y = top; y <= bottom; ++y)
                    {
                        if (y < first || y >= first + rows || bottom < top)
                            ++outside;
                        else
                            ++drawn[(size_t) (y - first)];
                    }
            };
            std::vector<std::thread> threads;
            for (int t = 1; t < takers; ++t)
                threads.emplace_back (take);
            take();
            for (auto& thread : threads)
                thread.join();
            EXPECT_EQ (outside.load(), 0) << rows << " rows, " << takers;
            for (int y = 0; y < rows; ++y)
                ASSERT_EQ (drawn[(size_t) y].load(), 1) << "row " << y << " of " << rows << ", " << takers;
        }
}

// Large pictures are cut into many chunks for each taker (so that an expensive stretch of rows is
// shared out), small ones into chunks of a few rows at least; an empty range gives nothing.
TEST (RowChunks, ChunkSizeFollowsTheRowsAndTheTakers)
{
    EXPECT_EQ (RowChunks (0, 2999, 4).rowsPerChunk(), 24);
    EXPECT_EQ (RowChunks (0, 3999, 4).rowsPerChunk(), 32);
    EXPECT_EQ (RowChunks (0, 60, 4).rowsPerChunk(), 4);
    EXPECT_EQ (RowChunks (0, 60, 4, 1, 1).rowsPerChunk(), 16);

    RowChunks empty (5, 4, 4);
    int top = -1, bottom = -1;
    EXPECT_FALSE (empty.take (top, bottom));
}
