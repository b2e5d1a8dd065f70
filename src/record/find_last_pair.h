#pragma once

#include <cstdint>

// The ways the search can go, from the plainest; all give the same answers.
enum class PairSearch { Plain, Sse2, Avx2 };

inline constexpr PairSearch AllPairSearches[] = { PairSearch::Plain, PairSearch::Sse2, PairSearch::Avx2 };

// The widest way this processor runs, asked of the processor once: the way every scan takes.
// Measured at 327 KB to 256 MiB, hot and from memory, AVX2 was never slower than SSE2. An AVX-512
// way (mask registers) beat it hot below 1 MiB, but fell below memrchr's pace from memory while
// the machine's memory was contended, where AVX2 kept it: AVX2 is the widest way.
PairSearch BestPairSearch();
// Whether this processor can run it.
bool PairSearchRuns(PairSearch search);

// "plain", "SSE2", "AVX2".
const char* PairSearchName(PairSearch search);

// Highest offset j in [low, high] with bytes[j] == first and bytes[j+2] == third, or -1.
// bytes[high+2] must exist. The scan's byte search, open for the fuzz target.
std::int32_t FindLastPair(
    const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first, std::uint8_t third);
// The same the given way, which the processor must run.
std::int32_t FindLastPair(const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first,
    std::uint8_t third, PairSearch search);
