#pragma once
// Scans of 16 16-bit counters shared by the median filters: running totals built with SIMD prefix
// sums, and the counters whose total exceeds a threshold found with one compare and a bit mask
// instead of a branch per counter. Also the aligned counter buffers they scan.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace medianinternal
{
// A 64-byte aligned, zeroed buffer of counters.
template <typename Counter>
class CounterArray
{
public:
    explicit CounterArray (size_t count)
    {
        const size_t bytes = ((count * sizeof (Counter)) + 63) & ~(size_t) 63;
        data = static_cast<Counter*> (std::aligned_alloc (64, bytes == 0 ? 64 : bytes));
        if (data == nullptr)
            throw std::bad_alloc();
        std::memset (data, 0, bytes == 0 ? 64 : bytes);
    }
    ~CounterArray() { std::free (data); }
    CounterArray (const CounterArray&) = delete;
    CounterArray& operator= (const CounterArray&) = delete;
    Counter* get() const noexcept { return data; }

private:
    Counter* data = nullptr;
};
} // namespace medianinternal

#if defined(__SSE2__)
#include <emmintrin.h>

namespace medianinternal
{
inline __m128i prefixSum16 (__m128i v) noexcept
{
    v = _mm_add_epi16 (v, _mm_slli_si128 (v, 2));
    v = _mm_add_epi16 (v, _mm_slli_si128 (v, 4));
    return _mm_add_epi16 (v, _mm_slli_si128 (v, 8));
}

inline __m128i broadcastLast16 (__m128i v) noexcept
{
    v = _mm_shufflehi_epi16 (v, 0xFF);
    return _mm_unpackhi_epi64 (v, v);
}

// Running totals of the 16 counters at h (16-byte aligned), plus base, in lo (0..7) and hi (8..15).
inline void runningTotals (const uint16_t* h, unsigned base, __m128i& lo, __m128i& hi) noexcept
{
    lo = prefixSum16 (
        _mm_add_epi16 (_mm_load_si128 (reinterpret_cast<const __m128i*> (h)), _mm_cvtsi32_si128 ((int) base)));
    hi = _mm_add_epi16 (prefixSum16 (_mm_load_si128 (reinterpret_cast<const __m128i*> (h) + 1)), broadcastLast16 (lo));
}

// Bit i set where the total i exceeds t (unsigned).
inline unsigned exceedMask (__m128i lo, __m128i hi, unsigned t) noexcept
{
    const __m128i tv = _mm_set1_epi16 ((short) t);
    const __m128i zero = _mm_setzero_si128();
    const __m128i notAboveLo = _mm_cmpeq_epi16 (_mm_subs_epu16 (lo, tv), zero);
    const __m128i notAboveHi = _mm_cmpeq_epi16 (_mm_subs_epu16 (hi, tv), zero);
    return ~(unsigned) _mm_movemask_epi8 (_mm_packs_epi16 (notAboveLo, notAboveHi)) & 0xFFFFu;
}
} // namespace medianinternal
#endif
