#include "record/find_last_pair.h"

#include <bit>
#include <cstddef>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#    define VELDANOX_X86_VECTORS 1
#    include <immintrin.h>
#endif

namespace {

std::int32_t findLastPairPlain(
    const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first, std::uint8_t third)
{
    // Going downwards makes the first match the highest one. An empty range, with high below low,
    // gives -1.
    for (std::int32_t j = high; j >= low; --j) {
        if (bytes[j] == first && bytes[j + 2] == third)
            return j;
    }
    return -1;
}

#if defined(VELDANOX_X86_VECTORS)

// The highest offset a mask marks.
template <class M> std::int32_t last(M m)
{
    return static_cast<std::int32_t>(std::bit_width(m)) - 1;
}

// The vector operations of the block search: Hits marks the matches among a vector's offsets
// from it and the vector two bytes above, Shifted gives that one for the i-th vector of a block,
// Join keeps the marks of two, Mask gives a bit per marked offset. Here a mark is a byte of all
// ones.
#    define VELDANOX_SSE2 __attribute__((target("sse2"), always_inline)) static inline
struct Sse2 {
    using V = __m128i;
    static constexpr std::int32_t width = 16;
    static constexpr std::int32_t blockAlign = 16;
    VELDANOX_SSE2 V Set(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
    VELDANOX_SSE2 V Hits(V x, V y, V a, V c)
    {
        return _mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, c));
    }
    VELDANOX_SSE2 V Load(const std::uint8_t* p) { return _mm_load_si128(reinterpret_cast<const V*>(p)); }
    VELDANOX_SSE2 V LoadU(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    template <int i> VELDANOX_SSE2 V Shifted(const std::uint8_t* p, V, V) { return LoadU(p + 2); }
    VELDANOX_SSE2 V Join(V x, V y) { return _mm_or_si128(x, y); }
    VELDANOX_SSE2 bool Any(V x, V y) { return _mm_movemask_epi8(_mm_or_si128(x, y)) != 0; }
    VELDANOX_SSE2 std::uint32_t Mask(V h) { return static_cast<std::uint32_t>(_mm_movemask_epi8(h)); }
};

#    define VELDANOX_AVX2 __attribute__((target("avx2"), always_inline)) static inline
struct Avx2 {
    using V = __m256i;
    static constexpr std::int32_t width = 32;
    // Blocks start on a line, so the +2 loads of the even vectors never split one.
    static constexpr std::int32_t blockAlign = 64;
    VELDANOX_AVX2 V Set(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    VELDANOX_AVX2 V Hits(V x, V y, V a, V c)
    {
        return _mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(y, c));
    }
    VELDANOX_AVX2 V Load(const std::uint8_t* p) { return _mm256_load_si256(reinterpret_cast<const V*>(p)); }
    VELDANOX_AVX2 V LoadU(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    // The bytes from p + 2 of the block's i-th vector v, with next the one above it. An odd
    // vector's +2 load would split a line: those are shuffled from the two in the registers,
    // which spares the load ports where the image is in the cache.
    template <int i> VELDANOX_AVX2 V Shifted(const std::uint8_t* p, V v, V next)
    {
        if constexpr (i % 2 == 0)
            return LoadU(p + 2);
        else
            return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, next, 0x21), v, 2);
    }
    VELDANOX_AVX2 V Join(V x, V y) { return _mm256_or_si256(x, y); }
    VELDANOX_AVX2 bool Any(V x, V y)
    {
        const V any = _mm256_or_si256(x, y);
        return !_mm256_testz_si256(any, any);
    }
    VELDANOX_AVX2 std::uint32_t Mask(V h) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(h)); }
};

#    define PAIR_TARGET __attribute__((target("sse2")))
#    define PAIR_OPS Sse2
#    define PAIR_NAME findLastPairSse2
#    include "record/pair_blocks.inc"
#    undef PAIR_TARGET
#    undef PAIR_OPS
#    undef PAIR_NAME

#    define PAIR_TARGET __attribute__((target("avx2")))
#    define PAIR_OPS Avx2
#    define PAIR_NAME findLastPairAvx2
#    include "record/pair_blocks.inc"
#    undef PAIR_TARGET
#    undef PAIR_OPS
#    undef PAIR_NAME

#endif

} // namespace

PairSearch BestPairSearch()
{
    static const PairSearch best = [] {
#if defined(VELDANOX_X86_VECTORS)
        // Also false where the system does not keep the wide registers across a switch.
        if (__builtin_cpu_supports("avx2"))
            return PairSearch::Avx2;
        // Tested after AVX2, so that the widest search available wins.
        if (__builtin_cpu_supports("sse2"))
            return PairSearch::Sse2;
#endif
        return PairSearch::Plain;
    }();
    return best;
}

bool PairSearchRuns(PairSearch search)
{
    // Holds only while PairSearch orders its values from the least demanding to the most.
    return search <= BestPairSearch();
}

const char* PairSearchName(PairSearch search)
{
    switch (search) {
    case PairSearch::Plain: return "plain";
    case PairSearch::Sse2: return "SSE2";
    case PairSearch::Avx2: return "AVX2";
    }
    return "?";
}

std::int32_t FindLastPair(
    const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first, std::uint8_t third)
{
    return FindLastPair(bytes, low, high, first, third, BestPairSearch());
}

std::int32_t FindLastPair(const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first,
    std::uint8_t third, PairSearch search)
{
#if defined(VELDANOX_X86_VECTORS)
    // A range shorter than one vector falls to the next narrower search: asked for AVX2, 20
    // offsets go to SSE2 and 10 to the plain loop. Whether the processor can run the requested
    // search is not tested here; PairSearchRuns tells that beforehand.
    if (search == PairSearch::Avx2 && high - low + 1 >= Avx2::width)
        return findLastPairAvx2(bytes, low, high, first, third);
    if (search != PairSearch::Plain && high - low + 1 >= Sse2::width)
        return findLastPairSse2(bytes, low, high, first, third);
#else
    (void)search;
#endif
    return findLastPairPlain(bytes, low, high, first, third);
}
