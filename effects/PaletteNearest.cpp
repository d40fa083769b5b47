/*
 * Finds the nearest palette entry for packed 32-bit pixels and gives up on a pixel whenever the
 * choice is not clear-cut. A Searcher has to be prepared first: that turns the entries into
 * gamma-corrected floats, one array per channel, and packs each as a pixel word. A search then
 * cuts its pixels into a sixteen-wide, an eight-wide and a single-pixel stretch, as far as the
 * processor and the level set at run time allow. The three loops read the same palette and gamma
 * table and apply the same margin test, and their counts of undecided pixels are added up.
 * Searching changes nothing in the object.
 */
#include "effects/PaletteNearest.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace palettenearest
{
namespace
{
// Relaxed access is enough: the value only selects which loops run, and no other data is published
// through it.
std::atomic<int> instructionLevel { 2 };

// The library's gamma table for pictures handed over with gamma 0.45455: each byte's value to the
// power 0.5499 / 0.45455 (its working gamma over the picture's), in single precision.
struct GammaTable
{
    float values[256];
    GammaTable()
    {
        // The ends map to themselves, 0 to 0 and 255 to 1, so each squared channel difference is
        // at most 1 and a distance at most 3.
        for (int i = 0; i < 256; ++i)
            values[i] = (float) std::pow ((double) i / 255.0, 0.5499 / 0.45455);
    }
};

const float* gammaTable() noexcept
{
    // Built on the first call; C++ makes that initialisation safe when several threads arrive at
    // once, and later calls only read.
    static const GammaTable table;
    return table.values;
}

// A pixel is settled here when its nearest entry beats the second by this much. The library's
// sums differ from these by a few units in the last place (other order, other registers); a
// relative 1e-4 is far beyond that, and no two entries lie within the floor of each other.
constexpr float relativeMargin = 1.0001f;
// For an exact match best is 0 and the relative part vanishes, so this floor alone decides: the
// second distance must exceed 1e-9.
constexpr float marginFloor = 1.0e-9f;

bool hasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
    return available && instructionLevel.load (std::memory_order_relaxed) >= 1;
}

bool hasAvx512() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx512f");
    return available && instructionLevel.load (std::memory_order_relaxed) >= 2;
}
} // namespace

void limitInstructionSets (int level)
{
    instructionLevel.store (level, std::memory_order_relaxed);
}

bool Searcher::prepare (const uint8_t (*rgba)[4], int count)
{
    // Cleared before any check, so a refused palette leaves no entries behind. A search would then
    // keep both distances at infinity and mark its pixels unsettled.
    colours = 0;
    if (count <= 0 || count > longestPalette)
        return false;
    const float* table = gammaTable();
    for (int j = 0; j < count; ++j)
    {
        if (rgba[j][3] != 255)
            return false;
        for (int k = 0; k < 3; ++k)
            palette[k][j] = table[rgba[j][k]];
        // Alpha goes in the low byte, which little-endian memory puts first. Red 10, green 20,
        // blue 30 becomes 0x1E140AFF.
        entryPixels[j] =
            0xFFu | ((uint32_t) rgba[j][0] << 8) | ((uint32_t) rgba[j][1] << 16) | ((uint32_t) rgba[j][2] << 24);
    }
    // Has to be set before the self-check below, because searchPlain compares against this many
    // entries.
    colours = count;
    // Every entry must itself be settled as its own index: the library is asked about unsettled
    // pixels with an entry in front of them, which must leave that entry's index behind it.
    for (int j = 0; j < count; ++j)
    {
        uint8_t index = unsettled;
        // Two equal entries both lie at distance 0, and 0 does not exceed the floor, so the first
        // of them already fails here. A single-entry palette passes, since its second distance
        // stays infinite.
        if (searchPlain (&entryPixels[j], &index, 1) != 0 || index != j)
        {
            colours = 0;
            return false;
        }
    }
    return true;
}

size_t Searcher::search (const uint32_t* pixels, uint8_t* indices, size_t count) const noexcept
{
    size_t done = 0, left = 0;
    if (hasAvx512())
    {
        done = count / 16 * 16;
        left = searchAvx512 (pixels, indices, done);
    }
    if (hasAvx2())
    {
        // Rounds the remainder down to whole groups of eight. With 45 pixels and both wide forms
        // on, the first takes 32, this one 8 (wide is 40), and the plain loop the last 5.
        const size_t wide = done + (count - done) / 8 * 8;
        left += searchAvx2 (pixels + done, indices + done, wide - done);
        done = wide;
    }
    return left + searchPlain (pixels + done, indices + done, count - done);
}

size_t Searcher::searchPlain (const uint32_t* pixels, uint8_t* indices, size_t count) const noexcept
{
    const float* table = gammaTable();
    size_t left = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t w = pixels[i];
        if ((w & 0xFFu) != 0xFFu)
        {
            indices[i] = unsettled;
            ++left;
            continue;
        }
        const float r = table[(w >> 8) & 0xFFu], g = table[(w >> 16) & 0xFFu], b = table[w >> 24];
        // Infinity lets the first entry become the best whatever its distance.
        float best = INFINITY, second = INFINITY;
        int at = 0;
        for (int j = 0; j < colours; ++j)
        {
            const float dr = r - palette[0][j], dg = g - palette[1][j], db = b - palette[2][j];
            const float d = dr * dr + dg * dg + db * db;
            if (d < best)
            {
                // The old best must move down before it is overwritten. Distances 0.5, 0.2, 0.3
                // end with best 0.2, second 0.3 and index 1. An equal distance fails the strict
                // comparison and lands in second, which makes the tie visible to the margin test.
                second = best;
                best = d;
                at = j;
            }
            else if (d < second)
                second = d;
        }
        // With best at 0.01, second must be above about 0.010001 for the index to be kept.
        if (second > best * relativeMargin + marginFloor)
            indices[i] = (uint8_t) at;
        else
        {
            indices[i] = unsettled;
            ++left;
        }
    }
    return left;
}

// The plain form eight pixels a register, with the same products and sums per lane.
__attribute__ ((target ("avx2"))) size_t Searcher::searchAvx2 (const uint32_t* pixels, uint8_t* indices,
                                                               size_t count) const noexcept
{
    const float* table = gammaTable();
    const __m256i byteMask = _mm256_set1_epi32 (0xFF);
    const __m256 margin = _mm256_set1_ps (relativeMargin), floor = _mm256_set1_ps (marginFloor);
    size_t left = 0;
    // Handles whole groups only and does not count a remainder as left, so the caller must pass a
    // multiple of eight.
    for (size_t i = 0; i + 8 <= count; i += 8)
    {
        const __m256i w = _mm256_loadu_si256 ((const __m256i*) (pixels + i));
        const __m256i opaque = _mm256_cmpeq_epi32 (_mm256_and_si256 (w, byteMask), byteMask);
        const __m256 r = _mm256_i32gather_ps (table, _mm256_and_si256 (_mm256_srli_epi32 (w, 8), byteMask), 4);
        const __m256 g = _mm256_i32gather_ps (table, _mm256_and_si256 (_mm256_srli_epi32 (w, 16), byteMask), 4);
        // The logical shift already leaves blue alone in the lane, so no mask is needed.
        const __m256 b = _mm256_i32gather_ps (table, _mm256_srli_epi32 (w, 24), 4);
        // Indices are kept as floats so that the same float blend can carry them; values this
        // small are exact and convert back unchanged.
        __m256 best = _mm256_set1_ps (INFINITY), second = best, at = _mm256_setzero_ps();
        for (int j = 0; j < colours; ++j)
        {
            const __m256 dr = _mm256_sub_ps (r, _mm256_set1_ps (palette[0][j]));
            const __m256 dg = _mm256_sub_ps (g, _mm256_set1_ps (palette[1][j]));
            const __m256 db = _mm256_sub_ps (b, _mm256_set1_ps (palette[2][j]));
            const __m256 d =
                _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (dr, dr), _mm256_mul_ps (dg, dg)), _mm256_mul_ps (db, db));
            const __m256 nearer = _mm256_cmp_ps (d, best, _CMP_LT_OQ);
            // Does both branches of the plain loop at once: lanes with a nearer entry take the old
            // best, the others the smaller of second and d. It must run before best is updated on
            // the next line.
            second = _mm256_blendv_ps (_mm256_min_ps (second, d), best, nearer);
            best = _mm256_blendv_ps (best, d, nearer);
            at = _mm256_blendv_ps (at, _mm256_set1_ps ((float) j), nearer);
        }
        const __m256 clear = _mm256_cmp_ps (second, _mm256_add_ps (_mm256_mul_ps (best, margin), floor), _CMP_GT_OQ);
        // Translucent lanes went through the distance loop like the rest; their result is dropped
        // only here. Bit k of the mask belongs to pixel i + k.
        const int settled = _mm256_movemask_ps (_mm256_and_ps (clear, _mm256_castsi256_ps (opaque)));
        alignas (32) int32_t found[8];
        _mm256_store_si256 ((__m256i*) found, _mm256_cvttps_epi32 (at));
        for (int k = 0; k < 8; ++k)
            indices[i + (size_t) k] = (settled >> k) & 1 ? (uint8_t) found[k] : unsettled;
        left += (size_t) (8 - __builtin_popcount ((unsigned) settled));
    }
    return left;
}

// GCC 12 warns about the "undefined" pass-through operands inside its own AVX-512 intrinsics; the
// warning is silenced for this function only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The plain form sixteen pixels a register, with the same products and sums per lane.
__attribute__ ((target ("avx512f"))) size_t Searcher::searchAvx512 (const uint32_t* pixels, uint8_t* indices,
                                                                    size_t count) const noexcept
{
    const float* table = gammaTable();
    const __m512i byteMask = _mm512_set1_epi32 (0xFF);
    const __m512 margin = _mm512_set1_ps (relativeMargin), floor = _mm512_set1_ps (marginFloor);
    const __m512i unsettledLanes = _mm512_set1_epi32 (unsettled);
    size_t left = 0;
    // As in the eight-wide form, count must be a multiple of sixteen, since a remainder would be
    // neither written nor counted.
    for (size_t i = 0; i + 16 <= count; i += 16)
    {
        const __m512i w = _mm512_loadu_si512 ((const void*) (pixels + i));
        const __mmask16 opaque = _mm512_cmpeq_epi32_mask (_mm512_and_si512 (w, byteMask), byteMask);
        const __m512 r = _mm512_i32gather_ps (_mm512_and_si512 (_mm512_srli_epi32 (w, 8), byteMask), table, 4);
        const __m512 g = _mm512_i32gather_ps (_mm512_and_si512 (_mm512_srli_epi32 (w, 16), byteMask), table, 4);
        const __m512 b = _mm512_i32gather_ps (_mm512_srli_epi32 (w, 24), table, 4);
        __m512 best = _mm512_set1_ps (INFINITY), second = best;
        // Comparisons give a bit mask here, so indices can stay integers instead of travelling as
        // floats.
        __m512i at = _mm512_setzero_si512();
        for (int j = 0; j < colours; ++j)
        {
            const __m512 dr = _mm512_sub_ps (r, _mm512_set1_ps (palette[0][j]));
            const __m512 dg = _mm512_sub_ps (g, _mm512_set1_ps (palette[1][j]));
            const __m512 db = _mm512_sub_ps (b, _mm512_set1_ps (palette[2][j]));
            const __m512 d =
                _mm512_add_ps (_mm512_add_ps (_mm512_mul_ps (dr, dr), _mm512_mul_ps (dg, dg)), _mm512_mul_ps (db, db));
            const __mmask16 nearer = _mm512_cmp_ps_mask (d, best, _CMP_LT_OQ);
            // Reads the old best, so it has to come before the next line replaces it.
            second = _mm512_mask_blend_ps (nearer, _mm512_min_ps (second, d), best);
            best = _mm512_mask_blend_ps (nearer, best, d);
            at = _mm512_mask_mov_epi32 (at, nearer, _mm512_set1_epi32 (j));
        }
        const __mmask16 settled =
            _mm512_cmp_ps_mask (second, _mm512_add_ps (_mm512_mul_ps (best, margin), floor), _CMP_GT_OQ) & opaque;
        // Unsettled lanes get 255, then each 32-bit lane is cut to its low byte, giving sixteen
        // index bytes in one store. The store is unaligned because indices may start at any
        // address.
        _mm_storeu_si128 ((__m128i*) (indices + i),
                          _mm512_cvtepi32_epi8 (_mm512_mask_mov_epi32 (unsettledLanes, settled, at)));
        left += (size_t) (16 - __builtin_popcount ((unsigned) settled));
    }
    return left;
}
#pragma GCC diagnostic pop
} // namespace palettenearest
