/*
 * Turns and mirrors pixel arrays by writing each source row into a destination column, and copies
 * single rows back to front. For 32-bit pixels the two runtime flags select one of four template
 * instances, which moves 4 x 4 blocks with SSE2 tile by tile and leaves the edges that don't fill
 * a block to a scalar loop. Byte pixels go through that scalar loop alone, in the same tiles. No
 * state is kept between calls, and the caller owns both buffers.
 */
#include "imagecore/pixels/SxImageTurns.h"

#include <algorithm>
#include <emmintrin.h>

namespace
{
// 64 x 64 pixel words read and 64 x 64 written: 32 KB, inside a first-level data cache, and each
// destination row gets 256 contiguous bytes per tile.
constexpr int tileSide = 64;

// Handles the half-open rectangle [x0, x1) by [y0, y1), and an empty range writes nothing.
// Mirroring uses the full width and height, not the rectangle's, so separate pieces of one picture
// land in their proper places.
template <typename P>
inline void transposeScalar (const P* s, size_t ss, P* d, size_t ds, int width, int height, bool reverseRows,
                             bool reverseColumns, int x0, int x1, int y0, int y1) noexcept
{
    for (int y = y0; y < y1; ++y)
    {
        const P* row = s + (size_t) y * ss;
        const size_t column = (size_t) (reverseColumns ? height - 1 - y : y);
        for (int x = x0; x < x1; ++x)
            d[(size_t) (reverseRows ? width - 1 - x : x) * ds + column] = row[x];
    }
}

// One 4 x 4 block whose top-left source pixel is (x, y), entirely inside the picture.
template <bool reverseRows, bool reverseColumns>
inline void transposeBlock4 (const uint32_t* s, size_t ss, uint32_t* d, size_t ds, int width, int height, int x,
                             int y) noexcept
{
    const uint32_t* at = s + (size_t) y * ss + (size_t) x;
    __m128i r0 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (at));
    __m128i r1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (at + ss));
    __m128i r2 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (at + 2 * ss));
    __m128i r3 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (at + 3 * ss));
    if (reverseColumns)
    {
        // The destination's four columns, left to right, come from source rows y + 3 down to y.
        std::swap (r0, r3);
        std::swap (r1, r2);
    }
    // Without reversal, a is r0[0] r1[0] r0[1] r1[1] and b is r2[0] r3[0] r2[1] r3[1], so t[0]
    // joins their low halves into source column x, top to bottom. In general t[j] holds column x +
    // j.
    const __m128i a = _mm_unpacklo_epi32 (r0, r1);
    const __m128i b = _mm_unpacklo_epi32 (r2, r3);
    const __m128i c = _mm_unpackhi_epi32 (r0, r1);
    const __m128i e = _mm_unpackhi_epi32 (r2, r3);
    const __m128i t[4] = { _mm_unpacklo_epi64 (a, b), _mm_unpackhi_epi64 (a, b), _mm_unpacklo_epi64 (c, e),
                           _mm_unpackhi_epi64 (c, e) };
    // The leftmost column of the reversed block belongs to source row y + 3: with height 8 and y =
    // 0, rows 3 down to 0 fill columns 4 to 7.
    const size_t column = (size_t) (reverseColumns ? height - 4 - y : y);
    for (int j = 0; j < 4; ++j)
    {
        const size_t row = (size_t) (reverseRows ? width - 1 - (x + j) : x + j);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + row * ds + column), t[j]);
    }
}

template <bool reverseRows, bool reverseColumns>
void transposeTiled (const uint32_t* s, size_t ss, uint32_t* d, size_t ds, int width, int height) noexcept
{
    // Rounded down to multiples of 4, so 10 becomes 8. As tileSide is also a multiple of 4, no
    // block crosses a tile edge or reads past the picture.
    const int fullWidth = width & ~3, fullHeight = height & ~3;
    for (int ty = 0; ty < fullHeight; ty += tileSide)
    {
        const int yEnd = std::min (ty + tileSide, fullHeight);
        for (int tx = 0; tx < fullWidth; tx += tileSide)
        {
            const int xEnd = std::min (tx + tileSide, fullWidth);
            for (int y = ty; y < yEnd; y += 4)
                for (int x = tx; x < xEnd; x += 4)
                    transposeBlock4<reverseRows, reverseColumns> (s, ss, d, ds, width, height, x, y);
        }
    }
    // The last (width mod 4) columns and (height mod 4) rows.
    transposeScalar (s, ss, d, ds, width, height, reverseRows, reverseColumns, fullWidth, width, 0, fullHeight);
    // This strip includes the bottom right corner; the one before stops at fullHeight, so no pixel
    // is written twice.
    transposeScalar (s, ss, d, ds, width, height, reverseRows, reverseColumns, 0, width, fullHeight, height);
}
} // namespace

namespace sxturns
{
void transpose (const uint32_t* source, size_t sourceStride, uint32_t* destination, size_t destinationStride, int width,
                int height, bool reverseRows, bool reverseColumns) noexcept
{
    // Negative sizes must stop here: a width of -5 would round down to -8, and the scalar pass
    // would then index pixels before the row.
    if (width <= 0 || height <= 0)
        return;
    if (reverseRows)
    {
        if (reverseColumns)
            transposeTiled<true, true> (source, sourceStride, destination, destinationStride, width, height);
        else
            transposeTiled<true, false> (source, sourceStride, destination, destinationStride, width, height);
    }
    else
    {
        if (reverseColumns)
            transposeTiled<false, true> (source, sourceStride, destination, destinationStride, width, height);
        else
            transposeTiled<false, false> (source, sourceStride, destination, destinationStride, width, height);
    }
}

void transpose (const uint8_t* source, size_t sourceStride, uint8_t* destination, size_t destinationStride, int width,
                int height, bool reverseRows, bool reverseColumns) noexcept
{
    for (int ty = 0; ty < height; ty += tileSide)
        for (int tx = 0; tx < width; tx += tileSide)
            transposeScalar (source, sourceStride, destination, destinationStride, width, height, reverseRows,
                             reverseColumns, tx, std::min (tx + tileSide, width), ty, std::min (ty + tileSide, height));
}

void reverseRow (const uint32_t* source, uint32_t* destination, size_t count) noexcept
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        // With count 10, the vector steps load source 6 to 9, then 2 to 5, and the scalar loop
        // finishes with 1 and 0. The loop condition keeps count - 4 - i from wrapping below zero.
        const __m128i v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (source + count - 4 - i));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i), _mm_shuffle_epi32 (v, 0x1b));
    }
    for (; i < count; ++i)
        destination[i] = source[count - 1 - i];
}
} // namespace sxturns
