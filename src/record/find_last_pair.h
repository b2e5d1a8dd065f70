#pragma once

#include <cstdint>

// The ways the search can go, from the plainest; all give the same answers.
enum class PairSearch { Plain, Sse2, Avx2, Avx512 };

inline constexpr PairSearch AllPairSearches[]
    = { PairSearch::Plain, PairSearch::Sse2, PairSearch::Avx2, PairSearch::Avx512 };

// The widest way this processor runs, asked of the processor once: the way every scan takes.
// Measured at 327 KB to 256 MiB, hot and from memory, AVX2 was never slower than SSE2; AVX-512
// (AVX512F and AVX512BW) beat AVX2 hot at 327 KB and 1 MiB, tied from memory, and trailed it only
// hot at 20 MiB, still well above the goal there.
PairSearch BestPairSearch();
// Whether this processor can run it.
bool PairSearchRuns(PairSearch search);

// "plain", "SSE2", "AVX2", "AVX-512".
const char* PairSearchName(PairSearch search);

// Highest offset j in [low, high] with bytes[j] == first and bytes[j+2] == third, or -1.
// bytes[high+2] must exist. The scan's byte search, open for the fuzz target.
std::int32_t FindLastPair(
    const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first, std::uint8_t third);
// The same the given way, which the processor must run.
std::int32_t FindLastPair(const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first,
    std::uint8_t third, PairSearch search);
