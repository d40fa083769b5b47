#pragma once
#include "imagecore/pixels/SxPoint.h"
#include <JuceHeader.h>
#include <vector>

class SxImageAlphaByte;
class SxImageRgbaBytes;

// An ordered list of points (a stroke, an outline, a polygon) with the clean-up, thinning,
// resampling, smoothing, fill and overlap operations the drawing tools are written on. A plain
// vector of points otherwise: an empty list is legal, and the operations that start from the
// first point leave an empty list as it is.
class SxPointList : public std::vector<SxPoint>
{
public:
    using std::vector<SxPoint>::vector;

    // Adds offset.x and offset.y to every point.
    void translatePointList (const SxPoint& offset) noexcept;
    // Replaces the list by the points of [first, last).
    template <typename Iterator>
    void assignPointList (Iterator first, Iterator last)
    {
        clear();
        for (; first != last; ++first)
            push_back (*first);
    }
    // One forward relaxation pass: each inner point moves by w towards the middle of its
    // neighbours, the previous one already moved. Lists of two points or fewer are left alone.
    void smoothPointList (float w) noexcept;
    // Replaces the list by 20 curve samples on every inner span (point s to s + 1, for s = 1 ..
    // n - 2), after the first point; the first span and the last point are not sampled.
    void splineSmoothPointList();
    // Keeps the first point, each point at least minDistance from the last kept one, and the last.
    void thinPointList (float minDistance);
    // Thins this list in place, then returns points spaced exactly spacing apart along the chords
    // from each emitted point to the next input point, ending with the last input point.
    SxPointList resamplePointList (float spacing);
    // Every span cut into n equal steps: the new points at k / n, k = 1 .. n, of each span (the
    // first point is not in the result). A copy when n <= 1.
    SxPointList subdividePointList (int n) const;
    // Drops points that turn back sharply or crowd the point before, and relaxes the
    // neighbourhood of each reversal.
    void cleanPointList();
    // Closes the list (appends the first point when the last differs) and writes value into
    // every pixel inside the polygon by even-odd integer scan conversion, clipped to the image.
    void fillPolygon (SxImageAlphaByte& image, juce::uint8 value);
    // One-pixel lines along a copy thinned to 1 pixel, opaque white or 255; the span from the
    // first to the second point is not drawn.
    void drawPointListRgba (SxImageRgbaBytes& image) const;
    void drawPointListAlpha (SxImageAlphaByte& image) const;
    // Separating-axis test of two convex polygons given as closed lists: false when an edge normal
    // of either separates them (touching polygons overlap).
    bool pointListsOverlap (const SxPointList& other) const noexcept;
};
