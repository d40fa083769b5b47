#include "geometry/paths/MaskTracing.h"
#include "geometry/paths/PotraceCalls.h"
#include "imagecore/pixels/SxImage.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <potracelib.h>
#include <iterator>
#include <utility>
#include <vector>

namespace
{
thread_local const PotraceCalls* overriddenPotraceCalls = nullptr;

struct PotraceParamFree
{
    void operator() (potrace_param_t* p) const noexcept { potrace_param_free (p); }
};

struct PotraceStateFree
{
    void operator() (potrace_state_t* s) const noexcept { potrace_state_free (s); }
};

using PotraceParamHandle = std::unique_ptr<potrace_param_t, PotraceParamFree>;
using PotraceStateHandle = std::unique_ptr<potrace_state_t, PotraceStateFree>;

constexpr int potraceWordBits = (int) (sizeof (potrace_word) * CHAR_BIT);

// The library's bitmap over words we own, so that every way out of a call frees them.
struct TracingBitmap
{
    potrace_bitmap_t header {};
    std::vector<potrace_word> words;
};

// Fills the bitmap in the library's layout: rows top to bottom as in the mask (no flip), each row
// dy words, the most significant bit of a word its leftmost pixel. Words start cleared, padding
// included, and foreground bits are set. In the band mode the outermost rows and columns stay
// background. False when the words cannot be allocated.
bool fillTracingBitmap (TracingBitmap& bitmap, const SxImageAlphaByte& mask, int lo, int hi, bool band)
{
    const int w = mask.width;
    const int h = mask.height;
    const int dy = (w + potraceWordBits - 1) / potraceWordBits;
    try
    {
        bitmap.words.assign ((size_t) dy * (size_t) h, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    bitmap.header.w = w;
    bitmap.header.h = h;
    bitmap.header.dy = dy;
    bitmap.header.map = bitmap.words.data();

    // A table of the threshold makes the inner loop one load and one shift a pixel.
    potrace_word isForeground[256];
    for (int v = 0; v < 256; ++v)
        isForeground[v] = (lo == -1 ? v >= 76 : (lo <= v && v <= hi)) ? 1u : 0u;

    const int firstRow = band ? 1 : 0;
    const int endRow = band ? h - 1 : h;
    const int firstColumn = band ? 1 : 0;
    const int endColumn = band ? w - 1 : w;
    for (int y = firstRow; y < endRow; ++y)
    {
        const juce::uint8* row = mask.getLinePointer (y);
        potrace_word* out = bitmap.words.data() + (size_t) y * (size_t) dy;
        int x = firstColumn;
        while (x < endColumn)
        {
            const int wordIndex = x / potraceWordBits;
            const int wordEnd = std::min (endColumn, (wordIndex + 1) * potraceWordBits);
            potrace_word word = 0;
            for (; x < wordEnd; ++x)
                word |= isForeground[row[x]] << (potraceWordBits - 1 - x % potraceWordBits);
            out[wordIndex] = word;
        }
    }
    return true;
}

SxPoint tracedPoint (const potrace_dpoint_t& p) noexcept
{
    return SxPoint ((float) p.x, (float) p.y);
}

SxBezierPoint straightBezierPoint (const SxPoint& p) noexcept
{
    return { p, p, p };
}

// Thresholds and traces the mask; null after a failure (reported on standard error where the
// library failed). The bitmap is gone again when this returns: only the paths are needed.
PotraceStateHandle traceThresholdedMask (const SxImageAlphaByte& mask, int turdsize, int lo, int hi, bool band)
{
    if (mask.pixels == nullptr || mask.width <= 0 || mask.height <= 0)
        return nullptr;
    const PotraceCalls& calls = currentPotraceCalls();
    TracingBitmap bitmap;
    if (! fillTracingBitmap (bitmap, mask, lo, hi, band))
        return nullptr;

    PotraceParamHandle param (calls.paramDefault());
    if (param == nullptr)
    {
        std::fprintf (stderr, "Error allocating parameters: %s\n", std::strerror (errno));
        return nullptr;
    }
    param->turdsize = turdsize;
    param->alphamax = 1.0;

    PotraceStateHandle state (calls.trace (param.get(), &bitmap.header));
    if (state == nullptr || state->status != POTRACE_STATUS_OK)
    {
        std::fprintf (stderr, "Error tracing bitmap: %s\n", std::strerror (errno));
        return nullptr;
    }
    return state;
}

// The triples of a closed curve: per segment (first control, end, second control) for a curve
// segment and (end, end, corner) for a corner, turned left by one so that each triple is (end of
// segment k, its second control or corner, the first point of segment k + 1).
SxBezierCurve closedCurveOfPath (const potrace_path_t& path)
{
    const potrace_curve_t& curve = path.curve;
    SxPointList list;
    list.reserve ((size_t) std::max (curve.n, 0) * 3);
    for (int i = 0; i < curve.n; ++i)
    {
        const potrace_dpoint_t* c = curve.c[i];
        if (curve.tag[i] == POTRACE_CURVETO)
        {
            list.push_back (tracedPoint (c[0]));
            list.push_back (tracedPoint (c[2]));
            list.push_back (tracedPoint (c[1]));
        }
        else if (curve.tag[i] == POTRACE_CORNER)
        {
            list.push_back (tracedPoint (c[2]));
            list.push_back (tracedPoint (c[2]));
            list.push_back (tracedPoint (c[1]));
        }
    }
    if (! list.empty())
        std::rotate (list.begin(), list.begin() + 1, list.end());

    SxBezierCurve out;
    out.mPoints.reserve (list.size() / 3);
    for (size_t k = 0; k + 2 < list.size(); k += 3)
        out.mPoints.push_back ({ list[k], list[k + 1], list[k + 2] });
    out.mClosed = true;
    // The last path always counts as an outline, whatever its sign.
    out.mPositivePath = ! (path.next != nullptr && path.sign != '+');
    return out;
}
} // namespace

//==============================================================================
const PotraceCalls& currentPotraceCalls() noexcept
{
    static const PotraceCalls libraryCalls;
    return overriddenPotraceCalls != nullptr ? *overriddenPotraceCalls : libraryCalls;
}

ScopedPotraceCalls::ScopedPotraceCalls (const PotraceCalls& calls) noexcept
    : previous (overriddenPotraceCalls)
{
    overriddenPotraceCalls = &calls;
}

ScopedPotraceCalls::~ScopedPotraceCalls()
{
    overriddenPotraceCalls = previous;
}

//==============================================================================
void traceMaskToCurves (SxBezierCurveList& out, const SxImageAlphaByte& mask, int turdsize, int lo, int hi)
{
    const PotraceStateHandle state = traceThresholdedMask (mask, turdsize, lo, hi, false);
    if (state == nullptr)
        return;
    SxBezierCurveList traced;
    for (const potrace_path_t* path = state->plist; path != nullptr; path = path->next)
    {
        const potrace_curve_t& curve = path->curve;
        auto bezier = std::make_unique<SxBezierCurve>();
        if (curve.n > 0)
        {
            bezier->mPoints.push_back (straightBezierPoint (tracedPoint (curve.c[curve.n - 1][2])));
            for (int i = 0; i < curve.n; ++i)
            {
                const potrace_dpoint_t* c = curve.c[i];
                if (curve.tag[i] == POTRACE_CURVETO)
                    bezier->mPoints.push_back ({ tracedPoint (c[1]), tracedPoint (c[0]), tracedPoint (c[2]) });
                else if (curve.tag[i] == POTRACE_CORNER)
                {
                    bezier->mPoints.push_back (straightBezierPoint (tracedPoint (c[1])));
                    bezier->mPoints.push_back (straightBezierPoint (tracedPoint (c[2])));
                }
            }
        }
        bezier->mPositivePath = path->sign == '+';
        traced.push_back (std::move (bezier));
    }
    for (auto& curve : traced)
        out.push_back (std::move (curve));
}

void traceMaskToClosedCurves (std::vector<SxBezierCurve>& out, const SxImageAlphaByte& mask, int turdsize, int lo,
                              int hi)
{
    const PotraceStateHandle state = traceThresholdedMask (mask, turdsize, lo, hi, false);
    if (state == nullptr)
        return;
    std::vector<SxBezierCurve> traced;
    for (const potrace_path_t* path = state->plist; path != nullptr; path = path->next)
        traced.push_back (closedCurveOfPath (*path));
    out.insert (out.end(), std::make_move_iterator (traced.begin()), std::make_move_iterator (traced.end()));
}

void SxImageAlphaByte::smoothMaskByTracing (SxImageAlphaByte& destination, int turdsize, int lo, int hi,
                                            float amount) const
{
    const PotraceStateHandle state = traceThresholdedMask (*this, turdsize, lo, hi, true);
    if (state == nullptr)
        return;
    for (const potrace_path_t* path = state->plist; path != nullptr; path = path->next)
    {
        SxBezierCurve working = closedCurveOfPath (*path);
        working.smooth (amount);
        working.smoothHandles (amount);
        SxPointList outline;
        working.flatten (outline, 100.0f);
        // In list order, so a hole that follows its outline cuts into it.
        outline.fillPolygon (destination, working.mPositivePath ? (juce::uint8) 255 : (juce::uint8) 0);
    }
}
