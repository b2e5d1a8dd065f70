#include "record/find_last_pair.h"

#include <bit>

#if defined(__SSE2__)
#    include <emmintrin.h>
#endif

namespace {

std::int32_t findLastPairPlain(
    const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first, std::uint8_t third)
{
    for (std::int32_t j = high; j >= low; --j) {
        if (bytes[j] == first && bytes[j + 2] == third)
            return j;
    }
    return -1;
}

} // namespace

std::int32_t FindLastPair(
    const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first, std::uint8_t third)
{
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(static_cast<char>(first));
    const __m128i c = _mm_set1_epi8(static_cast<char>(third));
    const auto hits = [&](std::int32_t base) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + base));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + base + 2));
        return _mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, c));
    };
    const auto highest = [](__m128i m, std::int32_t base) {
        const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(m));
        return bits ? base + 15 - std::countl_zero(static_cast<std::uint16_t>(bits)) : -1;
    };
    // Offsets [top - 63, top], 64 at a time, one branch per 64.
    std::int32_t top = high;
    while (top - 63 >= low) {
        const std::int32_t b = top - 63;
        const __m128i h3 = hits(b + 48), h2 = hits(b + 32), h1 = hits(b + 16), h0 = hits(b);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3)))) {
            if (const std::int32_t j = highest(h3, b + 48); j >= 0)
                return j;
            if (const std::int32_t j = highest(h2, b + 32); j >= 0)
                return j;
            if (const std::int32_t j = highest(h1, b + 16); j >= 0)
                return j;
            return highest(h0, b);
        }
        top -= 64;
    }
    while (top - 15 >= low) {
        if (const std::int32_t j = highest(hits(top - 15), top - 15); j >= 0)
            return j;
        top -= 16;
    }
    return findLastPairPlain(bytes, low, top, first, third);
#else
    return findLastPairPlain(bytes, low, high, first, third);
#endif
}
