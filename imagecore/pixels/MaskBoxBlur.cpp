#include "imagecore/pixels/MaskBoxBlur.h"
#include <algorithm>
#include <memory>
#include <vector>

void boxBlurAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius, const FloatBox* area)
{
    // "Below 1" is the whole half-width: 0.4 copies, 0.5 already takes a 3 x 3 window.
    const int r = (int) (radius + 0.5f);
    if (r < 1)
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }

    const int workW = std::min (source.width, destination.width);
    const int workH = std::min (source.height, destination.height);
    if (workW <= 0 || workH <= 0)
        return;

    int left = 0, top = 0, right = workW - 1, bottom = workH - 1;
    if (area != nullptr)
    {
        left = std::max ((int) area->left, 0);
        top = std::max ((int) area->top, 0);
        right = std::min ((int) area->right, workW - 1);
        bottom = std::min ((int) area->bottom, workH - 1);
        if (left > right || top > bottom)
            return;
    }

    // Reading and writing the same bytes would feed blurred rows back into the window.
    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte* src = sxReadableSource (destination, source, copy);

    // Columns any window of the output rectangle touches.
    const int firstCol = std::max (left - r, 0);
    const int lastCol = std::min (right + r, workW - 1);
    std::vector<float> colSum ((size_t) workW, 0.0f);
    std::vector<float> colCount ((size_t) workW, 0.0f);

    auto addRow = [&] (int row, float sign)
    {
        const juce::uint8* p = src->getLinePointer (row);
        for (int c = firstCol; c <= lastCol; ++c)
        {
            colSum[(size_t) c] += sign * (float) p[c];
            colCount[(size_t) c] += sign;
        }
    };

    for (int row = std::max (top - r - 1, 0); row <= top + r - 1 && row < workH; ++row)
        addRow (row, 1.0f);

    for (int y = top; y <= bottom; ++y)
    {
        if (y + r < workH)
            addRow (y + r, 1.0f);
        if (y - r - 1 >= 0)
            addRow (y - r - 1, -1.0f);

        float sum = 0.0f, count = 0.0f;
        for (int c = firstCol; c <= std::min (left + r - 1, workW - 1); ++c)
        {
            sum += colSum[(size_t) c];
            count += colCount[(size_t) c];
        }
        juce::uint8* out = destination.getLinePointer (y);
        for (int x = left; x <= right; ++x)
        {
            if (x + r < workW)
            {
                sum += colSum[(size_t) (x + r)];
                count += colCount[(size_t) (x + r)];
            }
            if (x - r - 1 >= firstCol)
            {
                sum -= colSum[(size_t) (x - r - 1)];
                count -= colCount[(size_t) (x - r - 1)];
            }
            out[x] = (juce::uint8) (int) (sum / count);
        }
    }
}
