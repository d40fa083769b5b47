/*
 * Reshapes lists of points taken as paths, fills or draws them into images, and tests two outlines
 * for overlap. Smoothing, thinning and cleaning change the list itself, while resampling and
 * subdividing return a new one. thinPointList is the shared first step: resamplePointList applies
 * it to its own list, the drawing methods to a copy. fillPolygon is a scanline fill that files
 * edges by their top row and carries the active ones down the image.
 */
#include "imagecore/pixels/SxPointList.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>
#include <cmath>

void SxPointList::translatePointList (const SxPoint& offset) noexcept
{
    for (auto& p : *this)
    {
        p.x += offset.x;
        p.y += offset.y;
    }
}

// Works in place from front to back, so each point is averaged with a neighbour already smoothed;
// the two ends stay put. With w = 1, x values 0, 8, 8, 8 become 0, 4, 6, 8.
void SxPointList::smoothPointList (float w) noexcept
{
    auto& p = *this;
    const size_t n = size();
    if (n <= 2)
        return;
    for (size_t i = 1; i + 1 < n; ++i)
    {
        p[i].x = (p[i - 1].x + p[i + 1].x) / 2.0f * w + (1.0f - w) * p[i].x;
        p[i].y = (p[i - 1].y + p[i + 1].y) / 2.0f * w + (1.0f - w) * p[i].y;
    }
}

void SxPointList::splineSmoothPointList()
{
    const auto& p = *this;
    const size_t n = size();
    if (n <= 2)
        return;
    SxPointList result;
    result.reserve (1 + (n - 2) * 20);
    result.push_back (p[0]);
    for (size_t s = 1; s + 1 < n; ++s)
    {
        // The last segment has no point after it and takes the list's first point as that
        // neighbour.
        const SxPoint& e = p[s + 2 < n ? s + 2 : 0];
        // t stops short of 1 because the curve's value there is p[s + 1], which the next segment
        // emits at t = 0.
        for (float t = 0.0f; t < 1.0f; t += 0.05f)
        {
            SxPoint out;
            interpolateFourPointXY (out, p[s - 1], p[s], p[s + 1], e, t);
            result.push_back (out);
        }
    }
    swap (result);
}

void SxPointList::thinPointList (float minDistance)
{
    if (empty())
        return;
    const auto& p = *this;
    const size_t n = size();
    SxPointList kept;
    kept.push_back (p[0]);
    // Distance is measured from the last point kept, not from the previous one, so runs of tiny
    // steps still add up. The final point is kept however close it is: x values 0, 1, 2, 3, 3.5
    // with minDistance 2 leave 0, 2, 3.5.
    for (size_t i = 1; i < n; ++i)
        if (pointDistance (kept.back(), p[i]) >= minDistance || i == n - 1)
            kept.push_back (p[i]);
    swap (kept);
}

SxPointList SxPointList::resamplePointList (float spacing)
{
    // This changes the caller's list as well. spacing must be above 0, since it divides below.
    thinPointList (spacing);
    SxPointList result;
    if (empty())
        return result;
    const auto& p = *this;
    result.push_back (p[0]);
    SxPoint a (p[0].x, p[0].y);
    for (size_t i = 1; i < size(); ++i)
    {
        // a is the last point emitted, not the previous corner, so a remainder carries over into
        // the next stretch. From 0 to 10 with spacing 4, f is 2.5 and the points 4 and 8 come out;
        // the next stretch starts at 8.
        const float dist = pointDistance (a, p[i]);
        const float f = std::max (dist / spacing, 1.0f);
        const float stepX = (p[i].x - a.x) / f, stepY = (p[i].y - a.y) / f;
        const SxPoint a0 = a;
        for (int j = 1; (float) j < f; ++j)
        {
            a = SxPoint (a0.x + (float) j * stepX, a0.y + (float) j * stepY);
            result.push_back (a);
        }
    }
    result.push_back (back());
    return result;
}

SxPointList SxPointList::subdividePointList (int n) const
{
    if (n <= 1)
        return *this;
    SxPointList result;
    result.reserve ((size_t) n * size());
    const auto& p = *this;
    for (size_t i = 1; i < size(); ++i)
    {
        const float dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y;
        // k starts at 1, so a stretch gives its end but not its start: x from 0 to 6 with n = 3
        // gives 2, 4, 6. The list's first point is therefore not in the result.
        for (int k = 1; k <= n; ++k)
            result.emplace_back (p[i - 1].x + dx * (float) k / (float) n, p[i - 1].y + dy * (float) k / (float) n);
    }
    return result;
}

void SxPointList::cleanPointList()
{
    auto& p = *this;
    // size() is cast before subtracting, as 0 - 1 would wrap for an empty list, and is read again
    // each round because erase shortens the list.
    for (int i = 1; i < (int) size() - 1; ++i)
    {
        const float dot = (p[(size_t) i + 1].x - p[(size_t) i].x) * (p[(size_t) i].x - p[(size_t) i - 1].x) +
                          (p[(size_t) i + 1].y - p[(size_t) i].y) * (p[(size_t) i].y - p[(size_t) i - 1].y);
        // The dot product of the steps into and out of point i falls below 0.1 on a turn of a
        // right angle or more, or when the steps are tiny. The point after i is then dropped.
        if (dot < 0.1f)
        {
            erase (begin() + i + 1);
            // Up to three points on either side are evened out, with the bounds keeping the first
            // and last points out of it.
            const int lo = std::max (i - 3, 1), hi = std::min (i + 3, (int) size() - 2);
            for (int j = lo; j <= hi; ++j)
            {
                p[(size_t) j].x = (p[(size_t) j - 1].x + p[(size_t) j + 1].x) / 2.0f;
                p[(size_t) j].y = (p[(size_t) j - 1].y + p[(size_t) j + 1].y) / 2.0f;
            }
        }
        else if (pointDistance (p[(size_t) i - 1], p[(size_t) i]) < 4.0f)
        {
            erase (begin() + i + 1);
        }
    }
}

namespace
{
// 64-bit, so that edges between far-apart coordinates step without wrapping.
struct ScanEdge
{
    // x is the column on the current row, and the exact crossing is x + err / (2 * dy). dy is
    // above 0 for every edge stored.
    juce::int64 x, yMax, dx, dy, err;
};

// Truncation toward zero that stays defined for coordinates far outside any image.
int truncatedCoordinate (float v) noexcept
{
    // The limit also bounds coordinate differences to 2e9, so the slope products in fillPolygon
    // stay within 4e18 and fit in 64 bits.
    constexpr float limit = 1.0e9f;
    return (int) std::max (-limit, std::min (limit, v));
}
} // namespace

void SxPointList::fillPolygon (SxImageAlphaByte& image, juce::uint8 value)
{
    if (empty())
        return;
    // The closing point is added to the list itself and stays there after the call.
    if (front().x != back().x || front().y != back().y)
        push_back (front());

    const size_t n = size();
    std::vector<int> xs (n), ys (n);
    int minY = 5000000, maxY = 0;
    for (size_t i = 0; i < n; ++i)
    {
        xs[i] = truncatedCoordinate ((*this)[i].x);
        ys[i] = truncatedCoordinate ((*this)[i].y);
        minY = std::min (minY, ys[i]);
        maxY = std::max (maxY, ys[i]);
    }
    // Rows at or below the image's last row write nothing, so the walk stops there; an outline
    // reaching absurdly far above the image is refused rather than given a bucket per row.
    const int lastRow = std::min (maxY, std::max (image.height, minY));
    if ((juce::int64) lastRow - minY + 1 > (juce::int64) 1 << 26)
        return;
    std::vector<std::vector<ScanEdge>> buckets ((size_t) (lastRow - minY + 1));
    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = i + 1 < n ? i + 1 : 0;
        // Level edges are left out: the edges beside them bound the span, and a dy of 0 would
        // divide by zero below.
        if (ys[i] == ys[j])
            continue;
        const bool down = ys[i] < ys[j];
        const int x0 = down ? xs[i] : xs[j], y0 = down ? ys[i] : ys[j];
        const int x1 = down ? xs[j] : xs[i], y1 = down ? ys[j] : ys[i];
        if (y0 > lastRow)
            continue;
        // Each bucket is read from its back, so the last edge added is the first inserted.
        buckets[(size_t) (y0 - minY)].push_back ({ x0, y1, (juce::int64) x1 - x0, (juce::int64) y1 - y0, 0 });
    }

    std::vector<ScanEdge> active;
    for (int y = minY; y <= lastRow; ++y)
    {
        // Edges leave on their bottom row before new ones enter, so a corner joining an upper and
        // a lower edge counts once and the pairing below holds.
        active.erase (std::remove_if (active.begin(), active.end(), [y] (const ScanEdge& e) { return e.yMax == y; }),
                      active.end());
        // Stepping comes before insertion, so a new edge keeps its own starting x on its first
        // row.
        for (auto& e : active)
        {
            if (e.dx == 0)
                continue;
            // Whole columns go to x and the rest to err, which is corrected once it passes half a
            // column. With dx 7 and dy 3, x goes 0, 2, 5 with err 0, 2, -2.
            const juce::int64 q = e.dx / e.dy;
            e.x += q;
            e.err += 2 * e.dx - 2 * e.dy * q;
            if (e.err > e.dy || e.err < -e.dy)
            {
                if (e.dx > 0)
                {
                    e.x += 1;
                    e.err -= 2 * e.dy;
                }
                else
                {
                    e.x -= 1;
                    e.err += 2 * e.dy;
                }
            }
        }
        auto& bucket = buckets[(size_t) (y - minY)];
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
        {
            const ScanEdge& e = *it;
            // Keeps active ordered by x, then by slope where edges share a start. Slopes are
            // compared by cross-multiplying, which is valid because both dy are positive.
            auto at = std::find_if (active.begin(), active.end(),
                                    [&e] (const ScanEdge& a)
                                    { return a.x > e.x || (a.x == e.x && a.dx * e.dy >= a.dy * e.dx); });
            active.insert (at, e);
        }
        // Rows above the image are still walked, so that edges reach row 0 at the right column.
        if (y < 0 || y >= image.height)
            continue;
        juce::uint8* row = image.getLinePointer (y);
        for (size_t k = 0; k + 1 < active.size(); k += 2)
        {
            // Both edge columns are left out: edges at 2 and 6 fill columns 3, 4 and 5.
            const juce::int64 from = std::max (active[k].x + 1, (juce::int64) 0);
            const juce::int64 to = std::min (active[k + 1].x, (juce::int64) image.width);
            for (juce::int64 x = from; x < to; ++x)
                row[x] = value;
        }
    }
}

namespace
{
template <typename Image, typename Value>
void drawThinnedLines (const SxPointList& list, Image& image, Value value)
{
    // Thinning changes the list it runs on, so a copy takes it and the caller's list stays as it
    // was.
    SxPointList copy (list);
    copy.thinPointList (1.0f);
    for (size_t i = 2; i < copy.size(); ++i)
        image.drawLine (copy[i - 1], copy[i], value);
}

void projectRange (const SxPointList& list, double axisX, double axisY, double& lo, double& hi) noexcept
{
    lo = 655350.0;
    hi = -655350.0;
    for (const auto& p : list)
    {
        const double d = (double) p.x * axisX + (double) p.y * axisY;
        lo = std::min (lo, d);
        hi = std::max (hi, d);
    }
}
} // namespace

void SxPointList::drawPointListRgba (SxImageRgbaBytes& image) const
{
    drawThinnedLines (*this, image, (juce::uint32) 0xffffffffu);
}

void SxPointList::drawPointListAlpha (SxImageAlphaByte& image) const
{
    drawThinnedLines (*this, image, (juce::uint8) 255);
}

// Separating-axis test, exact for convex outlines: a gap between the projections on any edge's
// perpendicular proves them apart, while ranges that only touch count as overlapping.
bool SxPointList::pointListsOverlap (const SxPointList& other) const noexcept
{
    for (const SxPointList* edges : { this, &other })
    {
        const size_t n = edges->size();
        for (size_t j = 0; j < n; ++j)
        {
            const SxPoint& a = (*edges)[j];
            // The modulo adds the edge from last point to first. If the list already repeats its
            // first point, that edge has no length, both ranges are 0 to 0 and it separates
            // nothing.
            const SxPoint& b = (*edges)[(j + 1) % n];
            const double dx = (double) b.x - (double) a.x, dy = (double) b.y - (double) a.y;
            double minA, maxA, minB, maxB;
            // The axis needs no unit length, since both ranges are stretched alike. For squares
            // spanning x 0..2 and 3..5, the edge (0, 0) to (0, 2) gives -4..0 and -10..-6, which
            // are apart.
            projectRange (*this, -dy, dx, minA, maxA);
            projectRange (other, -dy, dx, minB, maxB);
            if (minB > maxA || minA > maxB)
                return false;
        }
    }
    return true;
}
