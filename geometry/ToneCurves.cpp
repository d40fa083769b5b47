#include "geometry/ToneCurves.h"
#include "fxlib/FxSplineLevels.h"
#include <JuceHeader.h>

namespace
{
constexpr float toneGridStep = 0.003921569f; // 1/255

void closeToneCurve (SxPointList& points)
{
    if (points.empty())
        return;
    if (points.front().x != 0.0f)
        points.insert (points.begin(), SxPoint (0.0f, points.front().y));
    if (points.back().x != 1.0f)
        points.push_back (SxPoint (1.0f, points.back().y));
}

// The spline of span i read at the first grid point at or above x (or at b when the grid passes b
// first). m may be empty when the points do not increase: the spans are then straight.
float readSpan (const SxPointList& p, const std::vector<float>& m, size_t i, float x)
{
    const float a = p[i].x, b = p[i + 1].x;
    float h = a;
    while (! (h >= x))
    {
        h += toneGridStep;
        if (h > b)
        {
            h = b;
            break;
        }
    }
    if (! (b > a))
        return juce::jlimit (0.0f, 1.0f, p[i + 1].y);
    const float mi = m.empty() ? 0.0f : m[i];
    const float mj = m.empty() ? 0.0f : m[i + 1];
    const float t = (h - a) / (b - a);
    const float u = 1.0f - t;
    const float w = b - a;
    const float value = ((t * t * t - t) * mj + (u * u * u - u) * mi) * (w * w) / 6.0f + (p[i + 1].y * t + p[i].y * u);
    return juce::jlimit (0.0f, 1.0f, value);
}

float evaluateClosed (float x, const SxPointList& p, const std::vector<float>& m, bool upperIncluded)
{
    for (size_t i = 0; i + 1 < p.size(); ++i)
        if (p[i].x <= x && (x < p[i + 1].x || (upperIncluded && x == p[i + 1].x)))
            return readSpan (p, m, i, x);
    return p.empty() ? 0.0f : p.back().y;
}
} // namespace

float evaluateFourPointCurve (float x, const SxPoint& p0, const SxPoint& p1, const SxPoint& p2, const SxPoint& p3)
{
    SxPointList points { p0, p1, p2, p3 };
    closeToneCurve (points);
    return evaluateClosed (x, points, splineSecondDerivatives (points), false);
}

float evaluateToneCurve (float x, SxPointList& points)
{
    closeToneCurve (points);
    return evaluateClosed (x, points, splineSecondDerivatives (points), true);
}

std::vector<int32_t> buildToneCurveTable (SxPointList& points)
{
    for (auto& p : points)
        p.x = juce::jlimit (0.0f, 1.0f, p.x);
    closeToneCurve (points);
    // The list is closed once, so every entry reads the same spline: one solve serves all 256.
    const auto m = splineSecondDerivatives (points);
    std::vector<int32_t> table (256);
    for (int j = 0; j < 256; ++j)
        table[(size_t) j] = (int32_t) (evaluateClosed ((float) j / 255.0f, points, m, true) * 255.0f);
    return table;
}
