#include "imagecore/pixels/MedianFilter.h"
#include "imagecore/pixels/SxParallelRows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <immintrin.h>
#include <vector>

// The small-radius median: for every output row the window's columns are sorted once (each
// sorted column serves the 2r + 1 outputs beside it), then every output byte's median is picked
// from its 2r + 1 sorted columns by a fixed network of minimum and maximum steps, many bytes at a
// time. Byte for byte the same as the histogram filter: both give the exact median of the same
// window with the same repeated edges.
namespace
{
// Lowered by the tests: 0 SSE2 only, 1 up to AVX2, 2 (default) whatever the processor has.
std::atomic<int> instructionLevel { 2 };

bool hasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx2");
    return available && instructionLevel.load (std::memory_order_relaxed) >= 1;
}

bool hasAvx512() noexcept
{
    static const bool available = __builtin_cpu_supports ("avx512bw");
    return available && instructionLevel.load (std::memory_order_relaxed) >= 2;
}

// Byte vectors of the compiler's vector extension (unsigned comparisons, minimum and maximum
// become single instructions), each with an unaligned, aliasing twin for loads and stores.
typedef uint8_t Bytes16 __attribute__ ((vector_size (16)));
typedef uint8_t Bytes16Unaligned __attribute__ ((vector_size (16), aligned (1), may_alias));
typedef uint8_t Bytes32 __attribute__ ((vector_size (32)));
typedef uint8_t Bytes32Unaligned __attribute__ ((vector_size (32), aligned (1), may_alias));
typedef uint8_t Bytes64 __attribute__ ((vector_size (64)));
typedef uint8_t Bytes64Unaligned __attribute__ ((vector_size (64), aligned (1), may_alias));

// The unaligned twin of each vector type. Named through a member typedef: the attributes of a
// typedef given directly as a template argument are dropped, and the loads would then assume
// full alignment.
template <typename V>
struct UnalignedOf;
template <>
struct UnalignedOf<Bytes16>
{
    typedef Bytes16Unaligned type;
};
template <>
struct UnalignedOf<Bytes32>
{
    typedef Bytes32Unaligned type;
};
template <>
struct UnalignedOf<Bytes64>
{
    typedef Bytes64Unaligned type;
};

#define TW_MEDIAN_INLINE inline __attribute__ ((always_inline))

#include "imagecore/pixels/MedianNetworks.inc"

// 3 x 3 from sorted columns: the median is the median of the largest column minimum, the median
// column median and the smallest column maximum.
template <typename V>
TW_MEDIAN_INLINE void medianOfSortedColumns3 (const uint8_t* const* rank, size_t step, uint8_t* out) noexcept
{
    using U = typename UnalignedOf<V>::type;
    const V l0 = *reinterpret_cast<const U*> (rank[0]);
    const V l1 = *reinterpret_cast<const U*> (rank[0] + step);
    const V l2 = *reinterpret_cast<const U*> (rank[0] + 2 * step);
    const V m0 = *reinterpret_cast<const U*> (rank[1]);
    const V m1 = *reinterpret_cast<const U*> (rank[1] + step);
    const V m2 = *reinterpret_cast<const U*> (rank[1] + 2 * step);
    const V h0 = *reinterpret_cast<const U*> (rank[2]);
    const V h1 = *reinterpret_cast<const U*> (rank[2] + step);
    const V h2 = *reinterpret_cast<const U*> (rank[2] + 2 * step);
    const V l01 = l0 < l1 ? l1 : l0;
    const V lo = l01 < l2 ? l2 : l01;
    const V h01 = h0 < h1 ? h0 : h1;
    const V hi = h01 < h2 ? h01 : h2;
    const V mMin = m0 < m1 ? m0 : m1;
    const V mMax = m0 < m1 ? m1 : m0;
    const V mTop = mMax < m2 ? mMax : m2;
    const V mid = mMin < mTop ? mTop : mMin;
    const V a = lo < mid ? lo : mid;
    const V b = lo < mid ? mid : lo;
    const V bTop = b < hi ? b : hi;
    *reinterpret_cast<U*> (out) = a < bTop ? bTop : a;
}

template <typename V>
TW_MEDIAN_INLINE void exchange (V& a, V& b) noexcept
{
    const V low = a < b ? a : b;
    b = a < b ? b : a;
    a = low;
}

// Sorts k values in place (optimal exchange networks for 3, 5 and 7 values).
template <int K, typename V>
TW_MEDIAN_INLINE void sortColumn (V* v) noexcept
{
    if constexpr (K == 3)
    {
        exchange (v[0], v[2]);
        exchange (v[0], v[1]);
        exchange (v[1], v[2]);
    }
    else if constexpr (K == 5)
    {
        static constexpr int pairs[][2] = { { 0, 3 }, { 1, 4 }, { 0, 2 }, { 1, 3 }, { 0, 1 },
                                            { 2, 4 }, { 1, 2 }, { 3, 4 }, { 2, 3 } };
#pragma GCC unroll 16
        for (const auto& p : pairs)
            exchange (v[p[0]], v[p[1]]);
    }
    else
    {
        static_assert (K == 7);
        static constexpr int pairs[][2] = { { 0, 6 }, { 2, 3 }, { 4, 5 }, { 0, 2 }, { 1, 4 }, { 3, 6 },
                                            { 0, 1 }, { 2, 5 }, { 3, 4 }, { 1, 2 }, { 4, 6 }, { 2, 3 },
                                            { 4, 5 }, { 1, 2 }, { 3, 4 }, { 5, 6 } };
#pragma GCC unroll 16
        for (const auto& p : pairs)
            exchange (v[p[0]], v[p[1]]);
    }
}

template <int K, typename V>
TW_MEDIAN_INLINE void selectMedian (const uint8_t* const* rank, size_t step, uint8_t* out) noexcept
{
    if constexpr (K == 3)
        medianOfSortedColumns3<V> (rank, step, out);
    else if constexpr (K == 5)
        medianOfSortedColumns5<V> (rank, step, out);
    else
        medianOfSortedColumns7<V> (rank, step, out);
}

// Rows are walked in blocks of sizeof (V) bytes; the last block is moved back to end at the row's
// end (its overlap is recomputed to the same bytes). Needs count >= sizeof (V).
template <typename V>
TW_MEDIAN_INLINE size_t blockStart (size_t x, size_t count) noexcept
{
    return x + sizeof (V) <= count ? x : count - sizeof (V);
}

// Sorted columns of one output row: rank[l][x] for the row's bytes x (already offset past the
// left padding).
template <int K, typename V>
TW_MEDIAN_INLINE void sortColumns (const uint8_t* const* rows, uint8_t* const* rank, size_t count)
{
    using U = typename UnalignedOf<V>::type;
    for (size_t next = 0; next < count; next += sizeof (V))
    {
        const size_t x = blockStart<V> (next, count);
        V v[K];
#pragma GCC unroll 8
        for (int l = 0; l < K; ++l)
            v[l] = *reinterpret_cast<const U*> (rows[l] + x);
        sortColumn<K> (v);
#pragma GCC unroll 8
        for (int l = 0; l < K; ++l)
            *reinterpret_cast<U*> (rank[l] + x) = v[l];
    }
}

template <int K, typename V>
TW_MEDIAN_INLINE void selectRow (uint8_t* const* rank, size_t count, size_t step, uint8_t* out)
{
    for (size_t next = 0; next < count; next += sizeof (V))
    {
        const size_t x = blockStart<V> (next, count);
        const uint8_t* at[K];
#pragma GCC unroll 8
        for (int l = 0; l < K; ++l)
            at[l] = rank[l] + x;
        selectMedian<K, V> (at, step, out + x);
    }
}

// Scalar stand-ins for rows narrower than the smallest vector.
template <int K>
void sortColumnsScalar (const uint8_t* const* rows, uint8_t* const* rank, size_t count)
{
    for (size_t x = 0; x < count; ++x)
    {
        uint8_t v[K];
        for (int l = 0; l < K; ++l)
            v[l] = rows[l][x];
        std::sort (v, v + K);
        for (int l = 0; l < K; ++l)
            rank[l][x] = v[l];
    }
}

template <int K>
void selectRowScalar (uint8_t* const* rank, size_t count, size_t step, uint8_t* out)
{
    for (size_t x = 0; x < count; ++x)
    {
        uint8_t v[K * K];
        for (int j = 0; j < K; ++j)
            for (int l = 0; l < K; ++l)
                v[j * K + l] = rank[l][x + (size_t) j * step];
        std::nth_element (v, v + K * K / 2, v + K * K);
        out[x] = v[K * K / 2];
    }
}

enum class Level
{
    scalar,
    sse2,
    avx2,
    avx512
};

template <int K>
void sortColumnsSse2 (const uint8_t* const* rows, uint8_t* const* rank, size_t count)
{
    sortColumns<K, Bytes16> (rows, rank, count);
}

template <int K>
__attribute__ ((target ("avx2"))) void sortColumnsAvx2 (const uint8_t* const* rows, uint8_t* const* rank, size_t count)
{
    sortColumns<K, Bytes32> (rows, rank, count);
}

template <int K>
__attribute__ ((target ("avx512bw"))) void sortColumnsAvx512 (const uint8_t* const* rows, uint8_t* const* rank,
                                                              size_t count)
{
    sortColumns<K, Bytes64> (rows, rank, count);
}

template <int K>
void selectRowSse2 (uint8_t* const* rank, size_t count, size_t step, uint8_t* out)
{
    selectRow<K, Bytes16> (rank, count, step, out);
}

template <int K>
__attribute__ ((target ("avx2"))) void selectRowAvx2 (uint8_t* const* rank, size_t count, size_t step, uint8_t* out)
{
    selectRow<K, Bytes32> (rank, count, step, out);
}

template <int K>
__attribute__ ((target ("avx512bw"))) void selectRowAvx512 (uint8_t* const* rank, size_t count, size_t step,
                                                            uint8_t* out)
{
    selectRow<K, Bytes64> (rank, count, step, out);
}

// The widest vector that fits a row of `count` bytes.
Level levelFor (size_t count) noexcept
{
    if (count >= 64 && hasAvx512())
        return Level::avx512;
    if (count >= 32 && hasAvx2())
        return Level::avx2;
    if (count >= 16)
        return Level::sse2;
    return Level::scalar;
}

template <int K>
void sortColumnsAt (Level level, const uint8_t* const* rows, uint8_t* const* rank, size_t count)
{
    switch (level)
    {
    case Level::avx512:
        sortColumnsAvx512<K> (rows, rank, count);
        break;
    case Level::avx2:
        sortColumnsAvx2<K> (rows, rank, count);
        break;
    case Level::sse2:
        sortColumnsSse2<K> (rows, rank, count);
        break;
    case Level::scalar:
        sortColumnsScalar<K> (rows, rank, count);
        break;
    }
}

template <int K>
void selectRowAt (Level level, uint8_t* const* rank, size_t count, size_t step, uint8_t* out)
{
    switch (level)
    {
    case Level::avx512:
        selectRowAvx512<K> (rank, count, step, out);
        break;
    case Level::avx2:
        selectRowAvx2<K> (rank, count, step, out);
        break;
    case Level::sse2:
        selectRowSse2<K> (rank, count, step, out);
        break;
    case Level::scalar:
        selectRowScalar<K> (rank, count, step, out);
        break;
    }
}

// 3 x 3 over four-byte pixels in 64-byte vectors: each block's three rows are sorted once, in
// registers, and the columns beside its pixels come from the neighbouring blocks' sorted columns
// by a one-pixel shift across the two vectors, so nothing is stored between the sort and the
// selection. Only for rows of at least two blocks.
struct SortedColumns512
{
    __m512i lo, mid, hi;
};

__attribute__ ((target ("avx512bw"))) TW_MEDIAN_INLINE SortedColumns512 sort3 (__m512i a, __m512i b, __m512i c)
{
    const __m512i lo1 = _mm512_min_epu8 (a, c), hi1 = _mm512_max_epu8 (a, c);
    const __m512i t = _mm512_max_epu8 (lo1, b);
    return { _mm512_min_epu8 (lo1, b), _mm512_min_epu8 (t, hi1), _mm512_max_epu8 (t, hi1) };
}

__attribute__ ((target ("avx512bw"))) TW_MEDIAN_INLINE SortedColumns512 sortBlock (const uint8_t* const* rows, size_t x)
{
    return sort3 (_mm512_loadu_si512 (rows[0] + x), _mm512_loadu_si512 (rows[1] + x), _mm512_loadu_si512 (rows[2] + x));
}

// The sorted column of the one pixel at byte x, in every lane.
__attribute__ ((target ("avx512bw"))) TW_MEDIAN_INLINE SortedColumns512 sortPixel (const uint8_t* const* rows, size_t x)
{
    uint32_t p[3];
    for (int l = 0; l < 3; ++l)
        std::memcpy (&p[l], rows[l] + x, 4);
    return sort3 (_mm512_set1_epi32 ((int) p[0]), _mm512_set1_epi32 ((int) p[1]), _mm512_set1_epi32 ((int) p[2]));
}

__attribute__ ((target ("avx512bw"))) TW_MEDIAN_INLINE __m512i firstPixelEverywhere (__m512i v)
{
    return _mm512_maskz_permutexvar_epi32 (0xffff, _mm512_setzero_si512(), v);
}

__attribute__ ((target ("avx512bw"))) TW_MEDIAN_INLINE __m512i lastPixelEverywhere (__m512i v)
{
    return _mm512_maskz_permutexvar_epi32 (0xffff, _mm512_set1_epi32 (15), v);
}

// Column x - 1 of every pixel: the previous block's last pixel, then this block's first 15.
__attribute__ ((target ("avx512bw"))) TW_MEDIAN_INLINE __m512i left (__m512i before, __m512i here)
{
    return _mm512_maskz_alignr_epi32 (0xffff, here, before, 15);
}

// Column x + 1: this block's last 15 pixels, then the next block's first.
__attribute__ ((target ("avx512bw"))) TW_MEDIAN_INLINE __m512i right (__m512i here, __m512i after)
{
    return _mm512_maskz_alignr_epi32 (0xffff, after, here, 1);
}

__attribute__ ((target ("avx512bw"))) TW_MEDIAN_INLINE SortedColumns512 firsts (const SortedColumns512& s)
{
    return { firstPixelEverywhere (s.lo), firstPixelEverywhere (s.mid), firstPixelEverywhere (s.hi) };
}

__attribute__ ((target ("avx512bw"))) TW_MEDIAN_INLINE SortedColumns512 lasts (const SortedColumns512& s)
{
    return { lastPixelEverywhere (s.lo), lastPixelEverywhere (s.mid), lastPixelEverywhere (s.hi) };
}

__attribute__ ((target ("avx512bw"))) TW_MEDIAN_INLINE __m512i median3x3 (const SortedColumns512& p,
                                                                          const SortedColumns512& c,
                                                                          const SortedColumns512& n)
{
    const __m512i lo = _mm512_max_epu8 (_mm512_max_epu8 (left (p.lo, c.lo), c.lo), right (c.lo, n.lo));
    const __m512i hi = _mm512_min_epu8 (_mm512_min_epu8 (left (p.hi, c.hi), c.hi), right (c.hi, n.hi));
    const __m512i m0 = left (p.mid, c.mid), m2 = right (c.mid, n.mid);
    const __m512i mid =
        _mm512_max_epu8 (_mm512_min_epu8 (m0, c.mid), _mm512_min_epu8 (_mm512_max_epu8 (m0, c.mid), m2));
    return _mm512_max_epu8 (_mm512_min_epu8 (lo, mid), _mm512_min_epu8 (_mm512_max_epu8 (lo, mid), hi));
}

// The medians go to out with the bytes under `keep` taken from what out held: read in the same
// pass, the destination's kept channel costs no trip over the image of its own.
template <bool Keeping>
__attribute__ ((target ("avx512bw"))) TW_MEDIAN_INLINE void storeMedians (uint8_t* out, __m512i medians, __m512i keep)
{
    if constexpr (Keeping)
        medians = _mm512_ternarylogic_epi32 (keep, _mm512_loadu_si512 (out), medians, 0xca); // keep ? out : medians
    _mm512_storeu_si512 (out, medians);
}

template <bool Keeping>
__attribute__ ((target ("avx512bw"))) void rowRgba3Avx512 (const uint8_t* const* rows, size_t n, uint8_t* out,
                                                           uint32_t kept)
{
    const __m512i keep = _mm512_set1_epi32 ((int) kept);
    const size_t blocks = n / 64;
    SortedColumns512 current = sortBlock (rows, 0);
    SortedColumns512 previous = firsts (current); // the left edge repeats
    for (size_t k = 0; k < blocks; ++k)
    {
        const size_t x = k * 64;
        SortedColumns512 next;
        if (x + 128 <= n)
            next = sortBlock (rows, x + 64);
        else if (x + 64 < n)
            next = sortPixel (rows, x + 64); // only its first pixel is read
        else
            next = lasts (current); // the right edge repeats
        storeMedians<Keeping> (out + x, median3x3 (previous, current, next), keep);
        previous = current;
        current = next;
    }
    if (n % 64 != 0)
    {
        // The row's last 64 bytes once more, from their own start (the kept bytes of the overlap
        // are still the destination's own).
        const size_t x = n - 64;
        const SortedColumns512 last = sortBlock (rows, x);
        storeMedians<Keeping> (out + x, median3x3 (sortBlock (rows, x - 64), last, lasts (last)), keep);
    }
}

// The same over 32-byte vectors for processors without AVX-512: eight pixels a block, the shifts
// across the two 128-bit halves through a lane swap. Only for rows of at least two blocks.
struct SortedColumns256
{
    __m256i lo, mid, hi;
};

__attribute__ ((target ("avx2"))) TW_MEDIAN_INLINE SortedColumns256 sort3x8 (__m256i a, __m256i b, __m256i c)
{
    const __m256i lo1 = _mm256_min_epu8 (a, c), hi1 = _mm256_max_epu8 (a, c);
    const __m256i t = _mm256_max_epu8 (lo1, b);
    return { _mm256_min_epu8 (lo1, b), _mm256_min_epu8 (t, hi1), _mm256_max_epu8 (t, hi1) };
}

__attribute__ ((target ("avx2"))) TW_MEDIAN_INLINE SortedColumns256 sortBlock8 (const uint8_t* const* rows, size_t x)
{
    return sort3x8 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (rows[0] + x)),
                    _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (rows[1] + x)),
                    _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (rows[2] + x)));
}

__attribute__ ((target ("avx2"))) TW_MEDIAN_INLINE SortedColumns256 sortPixel8 (const uint8_t* const* rows, size_t x)
{
    uint32_t p[3];
    for (int l = 0; l < 3; ++l)
        std::memcpy (&p[l], rows[l] + x, 4);
    return sort3x8 (_mm256_set1_epi32 ((int) p[0]), _mm256_set1_epi32 ((int) p[1]), _mm256_set1_epi32 ((int) p[2]));
}

__attribute__ ((target ("avx2"))) TW_MEDIAN_INLINE SortedColumns256 pixelEverywhere8 (const SortedColumns256& s,
                                                                                      int pixel)
{
    const __m256i index = _mm256_set1_epi32 (pixel);
    return { _mm256_permutevar8x32_epi32 (s.lo, index), _mm256_permutevar8x32_epi32 (s.mid, index),
             _mm256_permutevar8x32_epi32 (s.hi, index) };
}

// Column x - 1: the previous block's last pixel, then this block's first seven.
__attribute__ ((target ("avx2"))) TW_MEDIAN_INLINE __m256i left8 (__m256i before, __m256i here)
{
    return _mm256_alignr_epi8 (here, _mm256_permute2x128_si256 (before, here, 0x21), 12);
}

// Column x + 1: this block's last seven pixels, then the next block's first.
__attribute__ ((target ("avx2"))) TW_MEDIAN_INLINE __m256i right8 (__m256i here, __m256i after)
{
    return _mm256_alignr_epi8 (_mm256_permute2x128_si256 (here, after, 0x21), here, 4);
}

__attribute__ ((target ("avx2"))) TW_MEDIAN_INLINE __m256i median3x3x8 (const SortedColumns256& p,
                                                                        const SortedColumns256& c,
                                                                        const SortedColumns256& n)
{
    const __m256i lo = _mm256_max_epu8 (_mm256_max_epu8 (left8 (p.lo, c.lo), c.lo), right8 (c.lo, n.lo));
    const __m256i hi = _mm256_min_epu8 (_mm256_min_epu8 (left8 (p.hi, c.hi), c.hi), right8 (c.hi, n.hi));
    const __m256i m0 = left8 (p.mid, c.mid), m2 = right8 (c.mid, n.mid);
    const __m256i mid =
        _mm256_max_epu8 (_mm256_min_epu8 (m0, c.mid), _mm256_min_epu8 (_mm256_max_epu8 (m0, c.mid), m2));
    return _mm256_max_epu8 (_mm256_min_epu8 (lo, mid), _mm256_min_epu8 (_mm256_max_epu8 (lo, mid), hi));
}

template <bool Keeping>
__attribute__ ((target ("avx2"))) TW_MEDIAN_INLINE void storeMedians8 (uint8_t* out, __m256i medians, __m256i keep)
{
    auto* const at = reinterpret_cast<__m256i*> (out);
    if constexpr (Keeping)
        medians = _mm256_blendv_epi8 (medians, _mm256_loadu_si256 (at), keep);
    _mm256_storeu_si256 (at, medians);
}

template <bool Keeping>
__attribute__ ((target ("avx2"))) void rowRgba3Avx2 (const uint8_t* const* rows, size_t n, uint8_t* out, uint32_t kept)
{
    // blendv takes each byte by its top bit: a kept byte's mask is 0xff.
    const __m256i keep = _mm256_set1_epi32 ((int) kept);
    const size_t blocks = n / 32;
    SortedColumns256 current = sortBlock8 (rows, 0);
    SortedColumns256 previous = pixelEverywhere8 (current, 0); // the left edge repeats
    for (size_t k = 0; k < blocks; ++k)
    {
        const size_t x = k * 32;
        SortedColumns256 next;
        if (x + 64 <= n)
            next = sortBlock8 (rows, x + 32);
        else if (x + 32 < n)
            next = sortPixel8 (rows, x + 32); // only its first pixel is read
        else
            next = pixelEverywhere8 (current, 7); // the right edge repeats
        storeMedians8<Keeping> (out + x, median3x3x8 (previous, current, next), keep);
        previous = current;
        current = next;
    }
    if (n % 32 != 0)
    {
        const size_t x = n - 32;
        const SortedColumns256 last = sortBlock8 (rows, x);
        storeMedians8<Keeping> (out + x, median3x3x8 (sortBlock8 (rows, x - 32), last, pixelEverywhere8 (last, 7)),
                                keep);
    }
}

// Bytes of an output row taken at a time: the K source rows, the K sorted columns and the output
// of one piece stay within a first-level data cache (about 24 KB of the 32 KB), where whole rows of
// a large photograph would spill to the next level between the sort and the selection.
template <int K>
constexpr size_t pieceBytes()
{
    return (24576 / (2 * K + 1)) & ~(size_t) 63;
}

// True when kept takes whole bytes (each 0 or 0xff), as the byte blend of the AVX2 row needs.
constexpr bool wholeBytes (uint32_t kept) noexcept
{
    for (int b = 0; b < 4; ++b)
        if (const uint32_t v = (kept >> (8 * b)) & 0xffu; v != 0 && v != 0xffu)
            return false;
    return true;
}

// out's bytes under the word mask kept (four-byte pixels) stay; the others become selected's.
void mergeKeeping (const uint8_t* selected, uint8_t* out, size_t count, uint32_t kept) noexcept
{
    for (size_t x = 0; x < count; x += 4)
    {
        uint32_t medians, old;
        std::memcpy (&medians, selected + x, 4);
        std::memcpy (&old, out + x, 4);
        const uint32_t merged = (old & kept) | (medians & ~kept);
        std::memcpy (out + x, &merged, 4);
    }
}

// kept (only with four channels) names the bytes of each destination pixel left as they were.
// Rows firstRow .. endRow - 1 of the image are written; the windows clamp at the image's own edges.
// Filtering in place in bands, the rows just above the band (above, r rows ending at firstRow)
// and just below it (below, r rows from endRow) are read from copies taken before any band ran,
// since the neighbouring bands overwrite them.
template <int K>
void filterDirect (const uint8_t* src, uint8_t* dst, int width, int height, int srcStep, int dstStep, int channels,
                   uint32_t kept, int firstRow, int endRow, const uint8_t* above, const uint8_t* below)
{
    constexpr int r = K / 2;
    const size_t rowBytes = (size_t) width * (size_t) channels;
    const size_t step = (size_t) channels;
    const size_t pad = (size_t) r * step;
    const bool inPlace = src == dst;

    // The row is cut into pieces of nearly equal size, whole pixels each.
    const size_t pieces = (rowBytes + pieceBytes<K>() - 1) / pieceBytes<K>();
    const size_t piecePixels = ((size_t) width + pieces - 1) / pieces;

    // Sorted columns of one piece of the current output row, with r columns on each side (the
    // neighbouring pieces' columns, or repeated edge columns at the row's ends).
    const size_t rankBytes = piecePixels * step + 2 * pad;
    std::vector<uint8_t> rankStore ((size_t) K * rankBytes);
    uint8_t* rank[K];
    for (int l = 0; l < K; ++l)
        rank[l] = rankStore.data() + (size_t) l * rankBytes;

    // With kept bytes a piece's medians are selected into a buffer of their own and merged.
    std::vector<uint8_t> selected (kept != 0 ? piecePixels * step : 0);

    // Filtering in place overwrites rows that the later pieces of the same row and the next r
    // rows still read: their source bytes are kept in a ring of r + 1 rows.
    std::vector<uint8_t> ring (inPlace ? (size_t) (r + 1) * rowBytes : 0);

    for (int i = firstRow; i < endRow; ++i)
    {
        if (inPlace)
            std::memcpy (ring.data() + (size_t) (i % (r + 1)) * rowBytes, src + (size_t) i * (size_t) srcStep,
                         rowBytes);
        const uint8_t* rows[K];
        for (int l = 0; l < K; ++l)
        {
            const int y = std::clamp (i - r + l, 0, height - 1);
            if (y < firstRow && above != nullptr)
                rows[l] = above + (size_t) (y - (firstRow - r)) * rowBytes;
            else if (y >= endRow && below != nullptr)
                rows[l] = below + (size_t) (y - endRow) * rowBytes;
            else
                rows[l] = inPlace && y <= i ? ring.data() + (size_t) (y % (r + 1)) * rowBytes
                                            : src + (size_t) y * (size_t) srcStep;
        }
        uint8_t* const out = dst + (size_t) i * (size_t) dstStep;
        // The one source row the next output row reads first: fetched from memory while this row
        // is filtered, a piece ahead.
        const uint8_t* const coming = src + (size_t) std::min (i + r + 1, height - 1) * (size_t) srcStep;

        if constexpr (K == 3)
        {
            if (channels == 4 && rowBytes >= 128 && levelFor (rowBytes) == Level::avx512)
            {
                if (kept != 0)
                    rowRgba3Avx512<true> (rows, rowBytes, out, kept);
                else
                    rowRgba3Avx512<false> (rows, rowBytes, out, 0);
                continue;
            }
            else if (channels == 4 && rowBytes >= 64 && levelFor (rowBytes) == Level::avx2 && wholeBytes (kept))
            {
                if (kept != 0)
                    rowRgba3Avx2<true> (rows, rowBytes, out, kept);
                else
                    rowRgba3Avx2<false> (rows, rowBytes, out, 0);
                continue;
            }
        }

        for (size_t start = 0; start < rowBytes; start += piecePixels * step)
        {
            const size_t end = std::min (start + piecePixels * step, rowBytes);
            // Source columns [from, to) sorted into rank[l] + (from + pad - start).
            const size_t from = start >= pad ? start - pad : 0;
            const size_t to = std::min (end + pad, rowBytes);
            const uint8_t* pieceRows[K];
            uint8_t* pieceRank[K];
            for (int l = 0; l < K; ++l)
            {
                pieceRows[l] = rows[l] + from;
                pieceRank[l] = rank[l] + (from + pad - start);
            }
            for (size_t line = from; line < to; line += 64)
                __builtin_prefetch (coming + line);
            sortColumnsAt<K> (levelFor (to - from), pieceRows, pieceRank, to - from);

            // The edge columns repeat: their sorted columns are those of the first and last pixel.
            if (start == 0)
                for (int l = 0; l < K; ++l)
                    for (int e = 0; e < r; ++e)
                        std::memcpy (rank[l] + (size_t) e * step, rank[l] + pad, step);
            if (end == rowBytes)
                for (int l = 0; l < K; ++l)
                {
                    uint8_t* const last = rank[l] + pad + (end - start) - step;
                    for (int e = 1; e <= r; ++e)
                        std::memcpy (last + (size_t) e * step, last, step);
                }

            if (kept != 0)
            {
                selectRowAt<K> (levelFor (end - start), rank, end - start, step, selected.data());
                mergeKeeping (selected.data(), out + start, end - start, kept);
            }
            else
                selectRowAt<K> (levelFor (end - start), rank, end - start, step, out + start);
        }
    }
}
} // namespace

namespace medianinternal
{
void limitInstructionSets (int level)
{
    instructionLevel.store (std::clamp (level, 0, 2), std::memory_order_relaxed);
}

bool avx2Allowed() noexcept
{
    return hasAvx2();
}

bool avx512Allowed() noexcept
{
    static const bool vectorLengths = __builtin_cpu_supports ("avx512vl");
    return vectorLengths && hasAvx512();
}
} // namespace medianinternal

namespace
{
bool filterDirectRows (const uint8_t* source, uint8_t* destination, int width, int height, int sourceRowStep,
                       int destinationRowStep, int radius, int channels, uint32_t kept, int firstRow, int endRow,
                       const uint8_t* above, const uint8_t* below)
{
    switch (radius)
    {
    case 1:
        filterDirect<3> (source, destination, width, height, sourceRowStep, destinationRowStep, channels, kept,
                         firstRow, endRow, above, below);
        return true;
    case 2:
        filterDirect<5> (source, destination, width, height, sourceRowStep, destinationRowStep, channels, kept,
                         firstRow, endRow, above, below);
        return true;
    case 3:
        filterDirect<7> (source, destination, width, height, sourceRowStep, destinationRowStep, channels, kept,
                         firstRow, endRow, above, below);
        return true;
    default:
        return false;
    }
}

bool filterDirectAt (const uint8_t* source, uint8_t* destination, int width, int height, int sourceRowStep,
                     int destinationRowStep, int radius, int channels, uint32_t kept)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || channels < 1 || channels > 4)
        return false;
    if (source == destination && sourceRowStep != destinationRowStep)
        return false;

    return filterDirectRows (source, destination, width, height, sourceRowStep, destinationRowStep, radius, channels,
                             kept, 0, height, nullptr, nullptr);
}
} // namespace

bool medianFilterDirect (const uint8_t* source, uint8_t* destination, int width, int height, int sourceRowStep,
                         int destinationRowStep, int radius, int channels)
{
    return filterDirectAt (source, destination, width, height, sourceRowStep, destinationRowStep, radius, channels, 0);
}

bool medianFilterDirectKeeping (const uint8_t* source, uint8_t* destination, int width, int height, int sourceRowStep,
                                int destinationRowStep, int radius, uint32_t keptBytes)
{
    return filterDirectAt (source, destination, width, height, sourceRowStep, destinationRowStep, radius, 4, keptBytes);
}

bool medianFilterDirectShared (const uint8_t* source, uint8_t* destination, int width, int height, int rowStep,
                               int radius, int channels, const MedianRowsDone* rowsDone)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || channels < 1 || channels > 4 ||
        radius < 1 || radius > kMedianDirectMaxRadius)
        return false;
    const int threads = sxparallel::threadsForRows (height, width);
    // A few bands a thread even out cores that other work holds up.
    const int bands = std::min (height, threads * 4);
    const std::vector<int> starts = sxparallel::bandStarts (height, bands, threads);
    const auto bandStart = [&starts] (int band) { return starts[(size_t) band]; };
    // In place, each band's r rows above and below are copied before any band overwrites them (one
    // band reads no row outside itself).
    const bool withHalos = source == destination && bands > 1;
    const size_t rowBytes = (size_t) width * (size_t) channels;
    const size_t haloBytes = (size_t) radius * rowBytes;
    std::vector<uint8_t> halos (withHalos ? (size_t) bands * 2 * haloBytes : 0);
    if (withHalos)
        for (int b = 0; b < bands; ++b)
        {
            uint8_t* const above = halos.data() + (size_t) b * 2 * haloBytes;
            uint8_t* const below = above + haloBytes;
            const int first = bandStart (b), end = bandStart (b + 1);
            for (int k = 0; k < radius; ++k)
            {
                const int up = first - radius + k, down = end + k;
                if (up >= 0)
                    std::memcpy (above + (size_t) k * rowBytes, source + (size_t) up * (size_t) rowStep, rowBytes);
                if (down < height)
                    std::memcpy (below + (size_t) k * rowBytes, source + (size_t) down * (size_t) rowStep, rowBytes);
            }
        }

    sxparallel::forRowBands (
        bands, (juce::int64) width * (height / bands + 1),
        [&] (int firstBand, int endBand)
        {
            for (int b = firstBand; b < endBand; ++b)
            {
                const int first = bandStart (b), end = bandStart (b + 1);
                const uint8_t* const above = withHalos ? halos.data() + (size_t) b * 2 * haloBytes : nullptr;
                filterDirectRows (source, destination, width, height, rowStep, rowStep, radius, channels, 0, first, end,
                                  above, withHalos ? above + haloBytes : nullptr);
                if (rowsDone != nullptr && *rowsDone)
                    (*rowsDone) (first, end);
            }
        },
        4);
    return true;
}
