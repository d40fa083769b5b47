#include "fxlib/blur/FxBoxBlurs.h"
#include "imagecore/pixels/SxPixelOps.h"
#include "imagecore/pixels/SxRowOps.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace
{
struct OutputRect
{
    int left = 0, top = 0, right = -1, bottom = -1;
    bool isEmpty() const noexcept { return left > right || top > bottom; }
};

// The box truncated and clipped to a w x h work area, or the whole area.
OutputRect clipOutput (const FloatBox* area, int w, int h) noexcept
{
    OutputRect o { 0, 0, w - 1, h - 1 };
    if (area != nullptr)
    {
        o.left = std::max ((int) area->left, 0);
        o.top = std::max ((int) area->top, 0);
        o.right = std::min ((int) area->right, w - 1);
        o.bottom = std::min ((int) area->bottom, h - 1);
    }
    return o;
}

// The running box mean: column sums follow the rows of the window as it moves down, and a window
// sum slides along each row over them, so a pixel costs the same whatever the radius. The order of
// additions is fixed (rows added then taken away, columns likewise), which fixes the rounding of
// float sums. write (x, y, sum, count) stores one result.
template <typename Sample, typename Sum, typename Write>
void runningBoxMean (const Sample* source, size_t sourceStride, int w, int h, int r, const OutputRect& out,
                     Write&& write)
{
    const int firstCol = std::max (out.left - r, 0);
    const int lastCol = std::min (out.right + r, w - 1);
    std::vector<Sum> column ((size_t) w, Sum (0));

    auto addRow = [&] (int row)
    {
        const Sample* p = source + (size_t) row * sourceStride;
        for (int c = firstCol; c <= lastCol; ++c)
            column[(size_t) c] += (Sum) p[c];
    };
    auto dropRow = [&] (int row)
    {
        const Sample* p = source + (size_t) row * sourceStride;
        for (int c = firstCol; c <= lastCol; ++c)
            column[(size_t) c] -= (Sum) p[c];
    };

    for (int row = std::max (out.top - r - 1, 0); row <= out.top + r - 1 && row < h; ++row)
        addRow (row);

    for (int y = out.top; y <= out.bottom; ++y)
    {
        if (y + r < h)
            addRow (y + r);
        if (y - r - 1 >= 0)
            dropRow (y - r - 1);
        const int rows = std::min (y + r, h - 1) - std::max (y - r, 0) + 1;

        Sum sum (0);
        for (int c = firstCol; c <= std::min (out.left + r - 1, w - 1); ++c)
            sum += column[(size_t) c];
        for (int x = out.left; x <= out.right; ++x)
        {
            if (x + r < w)
                sum += column[(size_t) (x + r)];
            if (x - r - 1 >= firstCol)
                sum -= column[(size_t) (x - r - 1)];
            const int cols = std::min (x + r, w - 1) - std::max (x - r, 0) + 1;
            write (x, y, sum, rows * cols);
        }
    }
}
// boxBlurFloatPlane's running sums with four output rows side by side: the column sums of four
// consecutive rows (each reached from the one before by the rule's own row update) sit interleaved,
// so one four-lane window slides along all four rows at once. Each lane does exactly the float
// operations of the one-row rule, in the same order, so the results are the same.
void floatBoxMeanFourRows (const FloatPlane& source, FloatPlane& destination, int w, int h, int r,
                           const OutputRect& out)
{
    const int firstCol = std::max (out.left - r, 0);
    const int lastCol = std::min (out.right + r, w - 1);
    std::vector<float> column ((size_t) w, 0.0f);
    std::vector<float> lanes ((size_t) w * 4, 0.0f);

    // column += row or column -= row, lane by lane.
    auto addRow = [&] (const float* p, bool add)
    {
        int c = firstCol;
#if defined(__SSE2__)
        for (; c + 4 <= lastCol + 1; c += 4)
        {
            float* col = column.data() + c;
            const __m128 v = _mm_loadu_ps (p + c);
            _mm_storeu_ps (col, add ? _mm_add_ps (_mm_loadu_ps (col), v) : _mm_sub_ps (_mm_loadu_ps (col), v));
        }
#endif
        for (; c <= lastCol; ++c)
            column[(size_t) c] = add ? column[(size_t) c] + p[c] : column[(size_t) c] - p[c];
    };
    auto update = [&] (int y)
    {
        if (y + r < h)
            addRow (source.getLinePointer (y + r), true);
        if (y - r - 1 >= 0)
            addRow (source.getLinePointer (y - r - 1), false);
    };
    for (int row = std::max (out.top - r - 1, 0); row <= out.top + r - 1 && row < h; ++row)
        addRow (source.getLinePointer (row), true);

    for (int y0 = out.top; y0 <= out.bottom; y0 += 4)
    {
        const int group = std::min (4, out.bottom - y0 + 1);
        float rows[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
        for (int k = 0; k < group; ++k)
        {
            update (y0 + k);
            for (int c = firstCol; c <= lastCol; ++c)
                lanes[(size_t) c * 4 + (size_t) k] = column[(size_t) c];
            rows[k] = (float) (std::min (y0 + k + r, h - 1) - std::max (y0 + k - r, 0) + 1);
        }
        float* dest[4];
        for (int k = 0; k < 4; ++k)
            dest[k] = destination.getLinePointer (y0 + std::min (k, group - 1));

#if defined(__SSE2__)
        const __m128 rowCount = _mm_loadu_ps (rows);
        const __m128 one = _mm_set1_ps (1.0f);
        __m128 sum = _mm_setzero_ps();
        for (int c = firstCol; c <= std::min (out.left + r - 1, w - 1); ++c)
            sum = _mm_add_ps (sum, _mm_loadu_ps (lanes.data() + (size_t) c * 4));
        for (int x = out.left; x <= out.right; ++x)
        {
            if (x + r < w)
                sum = _mm_add_ps (sum, _mm_loadu_ps (lanes.data() + (size_t) (x + r) * 4));
            if (x - r - 1 >= firstCol)
                sum = _mm_sub_ps (sum, _mm_loadu_ps (lanes.data() + (size_t) (x - r - 1) * 4));
            const float cols = (float) (std::min (x + r, w - 1) - std::max (x - r, 0) + 1);
            // The count is a whole number below 2^24 either way, so forming it as rows * cols in
            // floats gives the integer count exactly.
            const __m128 count = _mm_mul_ps (rowCount, _mm_set1_ps (cols));
            float result[4];
            _mm_storeu_ps (result, _mm_mul_ps (sum, _mm_div_ps (one, count)));
            for (int k = group - 1; k >= 0; --k)
                dest[k][x] = result[k];
        }
#else
        for (int k = 0; k < group; ++k)
        {
            float sum = 0.0f;
            for (int c = firstCol; c <= std::min (out.left + r - 1, w - 1); ++c)
                sum += lanes[(size_t) c * 4 + (size_t) k];
            for (int x = out.left; x <= out.right; ++x)
            {
                if (x + r < w)
                    sum += lanes[(size_t) (x + r) * 4 + (size_t) k];
                if (x - r - 1 >= firstCol)
                    sum -= lanes[(size_t) (x - r - 1) * 4 + (size_t) k];
                const int cols = std::min (x + r, w - 1) - std::max (x - r, 0) + 1;
                dest[k][x] = sum * (1.0f / (rows[k] * (float) cols));
            }
        }
#endif
    }
}

#if defined(__SSE2__)
#define TW_BOX_AVX2 __attribute__ ((target ("avx2")))

// Rows r[0..7] of eight floats become their columns: r[j] then holds element j of each row.
TW_BOX_AVX2 inline void transposeEight (__m256 r[8])
{
    const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
    const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
    const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
    const __m256 u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
    const __m256 u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0));
    const __m256 u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
    r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}

// floatBoxMeanFourRows with eight output rows a pass, where the processor has AVX2. The column sums
// of each of the eight rows are kept whole (one line a row, each reached from the one before by
// the row update) and turned into interleaved lanes eight columns at a time by register
// transposes; the window's results are gathered for eight columns and transposed back the same
// way, so no value moves through memory one float at a time. Each lane still does exactly the float
// operations of the one-row rule, in the same order, and the reciprocal of a count is formed as
// there (1 / (rows * cols) in single precision), only once for the many pixels whose window is
// not clipped; the results are the same.
TW_BOX_AVX2 void floatBoxMeanEightRows (const FloatPlane& source, FloatPlane& destination, int w, int h, int r,
                                        const OutputRect& out)
{
    const int firstCol = std::max (out.left - r, 0);
    const int lastCol = std::min (out.right + r, w - 1);
    const size_t stride = (size_t) w + 8;
    std::vector<float> snapshots (stride * 8, 0.0f), lanes (((size_t) w + 8) * 8, 0.0f), scratch ((size_t) w);
    std::vector<float> column ((size_t) w, 0.0f);

    // column += row or column -= row, lane by lane; the result also lands in copy when given.
    auto addRow = [&] (const float* p, bool add, float* copy) TW_BOX_AVX2
    {
        float* col = column.data();
        int c = firstCol;
        for (; c + 8 <= lastCol + 1; c += 8)
        {
            const __m256 v = _mm256_loadu_ps (p + c);
            const __m256 sum =
                add ? _mm256_add_ps (_mm256_loadu_ps (col + c), v) : _mm256_sub_ps (_mm256_loadu_ps (col + c), v);
            _mm256_storeu_ps (col + c, sum);
        }
        for (; c <= lastCol; ++c)
            col[c] = add ? col[c] + p[c] : col[c] - p[c];
        if (copy != nullptr)
            std::copy (col + firstCol, col + lastCol + 1, copy + firstCol);
    };
    for (int row = std::max (out.top - r - 1, 0); row <= out.top + r - 1 && row < h; ++row)
        addRow (source.getLinePointer (row), true, nullptr);

    const int interiorCols = 2 * r + 1;
    for (int y0 = out.top; y0 <= out.bottom; y0 += 8)
    {
        const int group = std::min (8, out.bottom - y0 + 1);
        alignas (32) float rows[8];
        for (int k = 0; k < 8; ++k)
        {
            float* snap = snapshots.data() + stride * (size_t) k;
            if (k < group)
            {
                const int y = y0 + k;
                const bool adds = y + r < h, drops = y - r - 1 >= 0;
                if (adds)
                    addRow (source.getLinePointer (y + r), true, drops ? nullptr : snap);
                if (drops)
                    addRow (source.getLinePointer (y - r - 1), false, snap);
                if (! adds && ! drops)
                    std::copy (column.data() + firstCol, column.data() + lastCol + 1, snap + firstCol);
                rows[k] = (float) (std::min (y + r, h - 1) - std::max (y - r, 0) + 1);
            }
            else
                rows[k] = 1.0f; // a lane whose results are not kept
        }
        auto snapshot = [&] (int k) { return snapshots.data() + stride * (size_t) std::min (k, group - 1); };

        // The column sums as lanes: lanes[c * 8 + k] is row k's sum of column c.
        int c = firstCol;
        for (; c + 8 <= lastCol + 1; c += 8)
        {
            __m256 block[8];
            for (int k = 0; k < 8; ++k)
                block[k] = _mm256_loadu_ps (snapshot (k) + c);
            transposeEight (block);
            for (int j = 0; j < 8; ++j)
                _mm256_storeu_ps (lanes.data() + (size_t) (c + j) * 8, block[j]);
        }
        for (; c <= lastCol; ++c)
            for (int k = 0; k < 8; ++k)
                lanes[(size_t) c * 8 + (size_t) k] = snapshot (k)[c];

        float* dest[8];
        for (int k = 0; k < 8; ++k)
            dest[k] = k < group ? destination.getLinePointer (y0 + k) : scratch.data();

        const __m256 rowCount = _mm256_load_ps (rows);
        const __m256 one = _mm256_set1_ps (1.0f);
        const __m256 interior = _mm256_div_ps (one, _mm256_mul_ps (rowCount, _mm256_set1_ps ((float) interiorCols)));
        __m256 sum = _mm256_setzero_ps();
        for (int col = firstCol; col <= std::min (out.left + r - 1, w - 1); ++col)
            sum = _mm256_add_ps (sum, _mm256_loadu_ps (lanes.data() + (size_t) col * 8));
        __m256 results[8];
        int gathered = 0, blockStart = out.left;
        for (int x = out.left; x <= out.right; ++x)
        {
            if (x + r < w)
                sum = _mm256_add_ps (sum, _mm256_loadu_ps (lanes.data() + (size_t) (x + r) * 8));
            if (x - r - 1 >= firstCol)
                sum = _mm256_sub_ps (sum, _mm256_loadu_ps (lanes.data() + (size_t) (x - r - 1) * 8));
            const int cols = std::min (x + r, w - 1) - std::max (x - r, 0) + 1;
            // The count is a whole number below 2^24, formed exactly as rows * cols in floats.
            const __m256 reciprocal =
                cols == interiorCols ? interior
                                     : _mm256_div_ps (one, _mm256_mul_ps (rowCount, _mm256_set1_ps ((float) cols)));
            results[gathered++] = _mm256_mul_ps (sum, reciprocal);
            if (gathered == 8)
            {
                transposeEight (results);
                for (int k = 0; k < 8; ++k)
                    _mm256_storeu_ps (dest[k] + blockStart, results[k]);
                gathered = 0;
                blockStart = x + 1;
            }
        }
        if (gathered > 0)
        {
            alignas (32) float tail[8][8];
            for (int i = 0; i < gathered; ++i)
                _mm256_store_ps (tail[i], results[i]);
            for (int k = 0; k < group; ++k)
                for (int i = 0; i < gathered; ++i)
                    dest[k][blockStart + i] = tail[i][k];
        }
    }
}
#endif
} // namespace

void boxBlurPlane16 (const Plane16& source, Plane16& destination, float radius, const FloatBox* area)
{
    const int r = (int) (radius + 0.5f);
    if (r < 1)
    {
        if (&source != &destination)
            destination.copyFrom (source);
        return;
    }
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    if (w <= 0 || h <= 0)
        return;
    const OutputRect out = clipOutput (area, w, h);
    if (out.isEmpty())
        return;

    std::unique_ptr<Plane16> copy;
    const Plane16* src = &source;
    if (&source == &destination)
    {
        copy = std::make_unique<Plane16> (source);
        src = copy.get();
    }
    runningBoxMean<std::uint16_t, std::int64_t> (src->data, (size_t) src->width, w, h, r, out,
                                                 [&] (int x, int y, std::int64_t sum, int count) {
                                                     destination.getLinePointer (y)[x] = (std::uint16_t) (sum / count);
                                                 });
}

void boxBlurFloatPlane (const FloatPlane& source, FloatPlane& destination, float radius, const FloatBox* area)
{
    const int r = std::max ((int) (radius + 0.5f), 1);
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    if (w <= 0 || h <= 0)
        return;
    const OutputRect out = clipOutput (area, w, h);
    if (out.isEmpty())
        return;

    std::unique_ptr<FloatPlane> copy;
    const FloatPlane* src = &source;
    if (&source == &destination)
    {
        copy = std::make_unique<FloatPlane> (source);
        src = copy.get();
    }
#if defined(__SSE2__)
    if (sxrows::hasAvx2())
    {
        floatBoxMeanEightRows (*src, destination, w, h, r, out);
        return;
    }
#endif
    floatBoxMeanFourRows (*src, destination, w, h, r, out);
}

void cosineBlurFloatPlane (const FloatPlane& source, FloatPlane& destination, float radius, const FloatBox* area)
{
    // Below -0.5 the kernel would have no taps.
    if (! (radius >= -0.5f))
        return;
    const int r = (int) (radius + 0.5f);
    const int w = std::min (source.width, destination.width), h = std::min (source.height, destination.height);
    if (w <= 0 || h <= 0)
        return;
    const OutputRect out = clipOutput (area, w, h);
    if (out.isEmpty())
        return;

    std::unique_ptr<FloatPlane> copy;
    const FloatPlane* src = &source;
    if (&source == &destination)
    {
        copy = std::make_unique<FloatPlane> (source);
        src = copy.get();
    }

    std::vector<float> weights ((size_t) (2 * r + 1));
    for (int k = -r; k <= r; ++k)
        weights[(size_t) (k + r)] = (float) ((std::cos (k * 3.141592 / (r + 1)) + 1.0) * 0.5);
    const float* wt = weights.data() + r; // wt[k] for k = -r..r

    const int firstCol = std::max (out.left - r, 0);
    const int lastCol = std::min (out.right + r, w - 1);
    std::vector<float> columnSum ((size_t) w), columnWeight ((size_t) w);
    for (int y = out.top; y <= out.bottom; ++y)
    {
        std::fill (columnSum.begin(), columnSum.end(), 0.0f);
        std::fill (columnWeight.begin(), columnWeight.end(), 0.0f);
        for (int j = std::max (y - r, 0); j <= std::min (y + r, h - 1); ++j)
        {
            const float k = wt[j - y];
            const float* row = src->getLinePointer (j);
            for (int c = firstCol; c <= lastCol; ++c)
            {
                columnSum[(size_t) c] += k * row[c];
                columnWeight[(size_t) c] += k;
            }
        }
        float* dest = destination.getLinePointer (y);
        for (int x = out.left; x <= out.right; ++x)
        {
            float num = 0.0f, den = 0.0f;
            for (int i = std::max (x - r, 0); i <= std::min (x + r, w - 1); ++i)
            {
                num += wt[i - x] * columnSum[(size_t) i];
                den += wt[i - x] * columnWeight[(size_t) i];
            }
            dest[x] = num / den;
        }
    }
}

//==============================================================================
namespace
{
// The fraction of a radius above its floor, as the fractional blurs form it: 1 for a whole radius.
float radiusFraction (float radius) noexcept
{
    return 1.0f - (std::ceil (radius) - radius);
}

// The unblurred source, or its box blur at a whole half-width of at least 1.
void floorBlurAlpha (const SxImageAlphaByte& in, SxImageAlphaByte& destination, float radius)
{
    if ((int) radius < 1)
        sxCopyCommonArea (in, destination);
    else
        boxBlurAlpha (in, destination, (float) (int) radius);
}
} // namespace

void blurAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius)
{
    if (! (radius > 0.0f))
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }
    std::unique_ptr<SxImageAlphaByte> copy;
    const SxImageAlphaByte& in = *sxReadableSource (destination, source, copy);

    if (radius < 3.0f)
    {
        const float f = radiusFraction (radius);
        if (f == 1.0f)
        {
            boxBlurAlpha (in, destination, (float) (int) radius);
            return;
        }
        std::unique_ptr<SxImageAlphaByte> ceiling (in.clone());
        floorBlurAlpha (in, destination, radius);
        boxBlurAlpha (in, *ceiling, std::ceil (radius));
        destination.mixWith (*ceiling, f);
        return;
    }
    // Two passes of another picture of the same size run through a scratch picture, so that the
    // second reads no picture it writes (which would copy it first); the same means either way.
    if (&in == &source && source.width == destination.width && source.height == destination.height)
    {
        const std::unique_ptr<SxImageAlphaByte> once (
            SxImageAlphaByte::createUninitialised (source.width, source.height));
        if (once != nullptr)
        {
            boxBlurAlpha (source, *once, radius * 0.5f);
            boxBlurAlpha (*once, destination, radius * 0.5f);
            return;
        }
    }
    boxBlurAlpha (in, destination, radius * 0.5f);
    boxBlurAlpha (destination, destination, radius * 0.5f);
}

namespace
{
// The blur at the whole radius below, mixed toward the blur at the whole radius above by the
// fraction: the one rule of the smooth blurs of masks and of colour images. The ceiling blur is
// taken first, so that an in-place call still reads the source.
template <typename Image, typename Blur, typename Mix>
void smoothBlurBetweenWholeRadii (const Image& source, Image& destination, float radius, Blur blur, Mix mix)
{
    if (! (radius > 0.0f))
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
        return;
    }
    const float f = radiusFraction (radius);
    if (f == 1.0f)
    {
        blur (source, destination, radius);
        return;
    }
    std::unique_ptr<Image> ceiling (source.clone());
    blur (*ceiling, *ceiling, std::ceil (radius));
    if ((int) radius < 1)
    {
        if (&source != &destination)
            sxCopyCommonArea (source, destination);
    }
    else
        blur (source, destination, (float) (int) radius);
    mix (destination, *ceiling, f);
}
} // namespace

void smoothBlurAlpha (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius)
{
    smoothBlurBetweenWholeRadii (
        source, destination, radius,
        [] (const SxImageAlphaByte& in, SxImageAlphaByte& out, float r) { blurAlpha (in, out, r); },
        [] (SxImageAlphaByte& out, const SxImageAlphaByte& other, float f) { out.mixWith (other, f); });
}

void smoothBlur (const SxImageRgbaBytes& source, SxImageRgbaBytes& destination, float radius)
{
    smoothBlurBetweenWholeRadii (
        source, destination, radius,
        [] (const SxImageRgbaBytes& in, SxImageRgbaBytes& out, float r) { blurWithFractionalRadius (in, out, r); },
        [] (SxImageRgbaBytes& out, const SxImageRgbaBytes& other, float f) { out.mixWith (other, f, nullptr); });
}

//==============================================================================
void SxImageAlphaByte::mixWith (const SxImageAlphaByte& other, float amount)
{
    const int d = std::clamp ((int) (amount * 256.0f), 0, 256);
    if (d == 0)
        return;
    // Only where both images have pixels, so a smaller other cannot be read past its end.
    const int w = std::min (width, other.width), h = std::min (height, other.height);
    for (int y = 0; y < h; ++y)
    {
        juce::uint8* p = getLinePointer (y);
        const juce::uint8* o = other.getLinePointer (y);
        for (int x = 0; x < w; ++x)
            p[x] = (juce::uint8) ((p[x] * (256 - d) + o[x] * d + 127) >> 8);
    }
}

void SxImageAlphaByte::multiplyByMask (const SxImageAlphaByte& mask, const FloatBox* area)
{
    const OutputRect o = clipOutput (area, width, height);
    for (int y = o.top; y <= o.bottom; ++y)
    {
        juce::uint8* p = getLinePointer (y);
        const juce::uint8* m = mask.getLinePointer (y);
        for (int x = o.left; x <= o.right; ++x)
            p[x] = (juce::uint8) (int) ((float) m[x] / 255.0f * (float) p[x]);
    }
}
