/*
 * Pads with zeros or cuts the given values to w * h cells, then takes one row pointer for each
 * stretch of w cells.
 */
#pragma once
// A label grid held as rows, the form the label tools take.
#include <cstddef>
#include <utility>
#include <vector>

struct LabelGridFixture
{
    int width = 0, height = 0;
    std::vector<int> cells;
    std::vector<int*> rows;

    LabelGridFixture (int w, int h, std::vector<int> values)
        : width (w)
        , height (h)
        , cells (std::move (values))
    {
        // This must come before the row pointers are taken, since a resize can move the buffer
        // they point into.
        cells.resize ((size_t) (w * h), 0);
        for (int y = 0; y < h; ++y)
            rows.push_back (cells.data() + (size_t) y * (size_t) w);
    }
    int* const* get() noexcept { return rows.data(); }
    int at (int x, int y) const noexcept { return cells[(size_t) (y * width + x)]; }
};
