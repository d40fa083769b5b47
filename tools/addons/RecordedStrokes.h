#pragma once
#include "imagecore/pixels/SxImage.h"
#include "imagecore/pixels/SxPointList.h"
#include <vector>

// What the stroke-recording add-ons share about their stroke lists, whatever the stroke type.
namespace recordedstrokes
{
// The strokes a mask render of the given mode stamps, in order: 0 the finished ones, 1 the points
// of the stroke being drawn that arrived since the last render, 2 the whole stroke being drawn,
// 3 the finished ones and the one being drawn.
template <typename Stroke, typename Stamp>
void forEachOfMode (int mode, const std::vector<Stroke>& finished, const Stroke& current, const SxPointList& pending,
                    bool drawing, Stamp&& stamp)
{
    if (mode == 0 || mode == 3)
        for (const auto& stroke : finished)
            stamp (stroke);
    if (mode == 1 && drawing)
    {
        Stroke part (current);
        part.mLine = pending;
        stamp (part);
    }
    if ((mode == 2 || mode == 3) && drawing)
        stamp (current);
}

// The strokes as drawn, kept while a full-size render uses them scaled to the full picture, and
// given back exactly afterwards (scaling there and back would round them).
template <typename Stroke>
struct ScaledForRender
{
    std::vector<Stroke> saved;
    bool holding = false;

    // False when either picture has no size: the strokes stay as they are.
    bool rescale (std::vector<Stroke>& strokes, const SxImageRgbaBytes* from, const SxImageRgbaBytes* to)
    {
        if (from == nullptr || to == nullptr || from->width <= 0 || from->height <= 0)
            return false;
        saved = strokes;
        holding = true;
        const SxPoint toSize ((float) to->width, (float) to->height);
        const SxPoint fromSize ((float) from->width, (float) from->height);
        for (auto& stroke : strokes)
            stroke.rescale (toSize, fromSize);
        return true;
    }

    // Without a rescale before there is nothing to restore, and the strokes stay (false).
    bool restore (std::vector<Stroke>& strokes)
    {
        if (! holding)
            return false;
        strokes.swap (saved);
        std::vector<Stroke>().swap (saved);
        holding = false;
        return true;
    }
};
} // namespace recordedstrokes
