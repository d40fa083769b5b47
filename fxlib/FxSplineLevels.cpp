/*
 * Holds two independent tools: a solver for the second derivatives of a natural cubic spline, and
 * a posteriser. The posteriser counts byte values into a histogram, starts from evenly spaced
 * levels and moves them until the error stops changing, then rewrites the pixels through 256-entry
 * maps. Distances between values are measured in linear light through one shared read-only table.
 * The mapping walks rely on 0 and 255 being levels, which evenLevels and refineLevels both ensure.
 */
#include "fxlib/FxSplineLevels.h"
#include <cmath>

std::vector<float> splineSecondDerivatives (const SxPointList& points)
{
    const size_t n = points.size();
    if (n < 2)
        return {};
    // The negated comparison rejects equal and falling x, and also NaN, for which every comparison
    // is false.
    for (size_t i = 1; i < n; ++i)
        if (! (points[i].x > points[i - 1].x))
            return {};
    // The first and last rows keep these starting values, which read 1 * M = 0 and so fix both
    // ends at zero.
    std::vector<float> sub (n, 0.0f), diag (n, 1.0f), super (n, 0.0f), r (n, 0.0f);
    for (size_t i = 1; i + 1 < n; ++i)
    {
        const SxPoint& a = points[i - 1];
        const SxPoint& b = points[i];
        const SxPoint& c = points[i + 1];
        sub[i] = (b.x - a.x) / 6.0f;
        diag[i] = (c.x - a.x) / 3.0f;
        super[i] = (c.x - b.x) / 6.0f;
        // The right side is the change of slope at b. Points (0,0), (1,1), (2,0) give -1 - 1 = -2
        // with a diagonal of 2/3, so the middle M is -3.
        r[i] = (c.y - b.y) / (c.x - b.x) - (b.y - a.y) / (b.x - a.x);
    }
    // Clears the entries below the diagonal from the top down. No pivoting is needed, because each
    // inner diagonal starts at twice the sum of its neighbours and so stays above zero.
    for (size_t i = 1; i < n; ++i)
    {
        const float f = sub[i] / diag[i - 1];
        diag[i] -= f * super[i - 1];
        sub[i] = 0.0f;
        r[i] -= f * r[i - 1];
    }
    // Clears the entries above the diagonal from the bottom up. The test decrements after
    // comparing, so the unsigned index still reaches 0 and then stops.
    for (size_t i = n - 1; i-- > 0;)
    {
        const float f = super[i] / diag[i + 1];
        diag[i] -= f * sub[i + 1];
        super[i] = 0.0f;
        r[i] -= f * r[i + 1];
    }
    std::vector<float> m (n);
    for (size_t i = 0; i < n; ++i)
        m[i] = r[i] / diag[i];
    return m;
}

namespace fxlevels
{
namespace
{
struct LinearTable
{
    double v[256];
    LinearTable()
    {
        for (int i = 0; i < 256; ++i)
            v[i] = std::pow (i / 255.0, 2.2);
    }
};

const LinearTable& linearTable() noexcept
{
    // Built on the first call; the language makes this initialisation happen once even when
    // several threads arrive together.
    static const LinearTable table;
    return table;
}

int nextLevelAbove (const LevelSet& set, int v, int fallback) noexcept
{
    for (int u = v + 1; u < 256; ++u)
        if (set[(size_t) u] == u)
            return u;
    return fallback;
}

int nextLevelBelow (const LevelSet& set, int v, int fallback) noexcept
{
    for (int u = v - 1; u >= 0; --u)
        if (set[(size_t) u] == u)
            return u;
    return fallback;
}

LevelSet emptyLevelSet() noexcept
{
    LevelSet set;
    // -1 can never equal an index, so no value counts as a level.
    set.fill (-1);
    return set;
}

double levelError (const Histogram& h, const LevelSet& set) noexcept
{
    LevelMap map;
    mapToNearestLevel (set, map, false);
    const auto& lin = linearTable().v;
    double e = 0.0;
    for (int v = 0; v < 256; ++v)
    {
        const double d = lin[v] - lin[map[(size_t) v]];
        e += h[(size_t) v] * d * d;
    }
    return e;
}
} // namespace

double linearLight (int v) noexcept
{
    return linearTable().v[juce::jlimit (0, 255, v)];
}

LevelSet evenLevels (int levels) noexcept
{
    auto set = emptyLevelSet();
    set[0] = 0;
    const int count = juce::jmax (1, juce::jmin (levels, 255));
    for (int k = 1; k <= count; ++k)
    {
        // Two levels give 255 * 0.5^(1/2.2) = 186 and 255. With many levels, neighbours near the
        // top round to the same byte and merge, so the set can hold fewer than asked.
        const int v = juce::jlimit (1, 255, (int) std::lround (255.0 * std::pow ((double) k / count, 1.0 / 2.2)));
        set[(size_t) v] = v;
    }
    set[255] = 255;
    return set;
}

void mapToNearestLevel (const LevelSet& set, LevelMap& map, bool halfWeight) noexcept
{
    const auto& lin = linearTable().v;
    const double k = halfWeight ? 0.5 : 1.0;
    int lo = 0, hi = 0;
    for (int v = 0; v < 256; ++v)
    {
        if (set[(size_t) v] == v)
        {
            lo = v;
            // At 255 nothing lies above, and the fallback keeps hi at 255, which the previous
            // level had already found.
            hi = nextLevelAbove (set, v, hi);
        }
        // With levels 0, 186 and 255, value 140 lies 0.267 above 0 and 0.233 below 186 in linear
        // light. It goes to 186 at full weight, but to 0 at half weight, since 0.233 is more than
        // 0.134.
        map[(size_t) v] = lin[hi] - lin[v] > k * (lin[v] - lin[lo]) ? lo : hi;
    }
}

void mapToNearestLevelFromTop (const LevelSet& set, LevelMap& map) noexcept
{
    const auto& lin = linearTable().v;
    int hi = 255, lo = 255;
    for (int v = 255; v >= 0; --v)
    {
        if (set[(size_t) v] == v)
        {
            hi = v;
            lo = nextLevelBelow (set, v, lo);
        }
        // Both sides are zero or negative, so >= means that half the distance to hi is no more
        // than the distance to lo. Value 140 between 0 and 186 goes to 186 here, so a dithered
        // area alternates between the two.
        map[(size_t) v] = 0.5 * (lin[v] - lin[hi]) >= lin[lo] - lin[v] ? hi : lo;
    }
}

void refineLevels (const Histogram& h, LevelSet& set) noexcept
{
    LevelMap map;
    mapToNearestLevel (set, map, false);
    double s[256] = {}, w[256] = {};
    for (int i = 0; i < 256; ++i)
    {
        const int m = map[(size_t) i];
        if (m == 0 || m == 255)
            continue;
        s[m] += h[(size_t) i];
        w[m] += i * h[(size_t) i];
    }
    set = emptyLevelSet();
    for (int m = 1; m < 255; ++m)
        if (s[m] != 0.0)
        {
            // The mean is taken over byte values: weight 3 at 140 and 1 at 200 gives 620 / 4 =
            // 155. A level that received no weight disappears, and two that land on one byte
            // merge, so the set never gains inner levels.
            const int c = juce::jlimit (0, 255, (int) std::floor (w[m] / s[m]));
            set[(size_t) c] = c;
        }
    set[0] = 0;
    set[255] = 255;
}

Histogram levelHistogram (const SxImageRgbaBytes& image) noexcept
{
    Histogram h {};
    const size_t count = (size_t) image.width * (size_t) image.height;
    for (size_t i = 0; i < count; ++i)
    {
        const juce::uint32 p = image.pixels[i];
        const int a = (int) (p & 0xffu);
        if (a == 0)
        {
            h[0] += 4.0;
            continue;
        }
        const double weight = a / 255.0;
        h[(p >> 8) & 0xffu] += weight;
        h[(p >> 16) & 0xffu] += weight;
        h[p >> 24] += weight;
        h[(size_t) a] += 1.0;
    }
    return h;
}

LevelSet chooseLevels (const Histogram& histogram, int levels, int maxPasses, int* passesOut) noexcept
{
    Histogram h = histogram;
    // Black and white are levels anyway: they need no share of the ones asked for, nor pull the
    // inner levels toward themselves.
    if (h[0] != 0.0 && levels > 2)
    {
        h[0] = 0.0;
        // evenLevels adds 0 on top of its count but includes 255 in it. Asking for 5 with black
        // present leaves 4, which yields at most five levels in all.
        --levels;
    }
    if (h[255] != 0.0 && levels > 2)
        h[255] = 0.0;
    auto set = evenLevels (levels);
    double previous = 65535.0;
    int passes = 0;
    while (passes < maxPasses)
    {
        refineLevels (h, set);
        ++passes;
        const double e = levelError (h, set);
        // Exact equality is enough, because a set that no longer moves repeats the same arithmetic
        // and gives the same error.
        if (e == previous)
            break;
        previous = e;
    }
    if (passesOut != nullptr)
        *passesOut = passes;
    return set;
}

void remapToLevels (SxImageRgbaBytes& image, const LevelSet& set, bool dither) noexcept
{
    LevelMap lean, other;
    if (dither)
    {
        mapToNearestLevel (set, lean, true);
        mapToNearestLevelFromTop (set, other);
    }
    else
    {
        mapToNearestLevel (set, lean, false);
        other = lean;
    }
    for (int y = 0; y < image.height; ++y)
    {
        juce::uint32* row = image.pixels + (size_t) y * (size_t) image.width;
        for (int x = 0; x < image.width; ++x)
        {
            // Squares where x + y is even use other. Without dither both maps are equal, so the
            // choice has no effect.
            const LevelMap& map = ((x + y) & 1) == 0 ? other : lean;
            const juce::uint32 p = row[x];
            const auto a = (juce::uint32) map[p & 0xffu];
            if (a == 0)
            {
                row[x] = 0;
                continue;
            }
            const auto r = (juce::uint32) map[(p >> 8) & 0xffu];
            const auto g = (juce::uint32) map[(p >> 16) & 0xffu];
            const auto b = (juce::uint32) map[p >> 24];
            row[x] = a | (r << 8) | (g << 16) | (b << 24);
        }
    }
}
} // namespace fxlevels

void posterizeLevels (SxImageRgbaBytes& image, int levels, bool dither)
{
    const auto set = fxlevels::chooseLevels (fxlevels::levelHistogram (image), levels);
    fxlevels::remapToLevels (image, set, dither);
}
