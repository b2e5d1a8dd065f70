#pragma once

#include <cstdint>

// The ways the search can go, from the plainest; all give the same answers.
enum class PairSearch { Plain, Sse2, Avx2 };

inline constexpr PairSearch AllPairSearches[] = { PairSearch::Plain, PairSearch::Sse2, PairSearch::Avx2 };

// The widest way this processor runs, asked of the processor once.
PairSearch BestPairSearch();
// Whether this processor can run it.
bool PairSearchRuns(PairSearch search);

// Images up to this size are searched by the widest way, larger ones by SSE2 at most: the size
// of the processor's largest cache (asked of the processor once; 4 MiB where it does not say).
// An image just read that fits it is scanned from the cache, where AVX2 is faster on every
// processor measured; from memory SSE2 is faster on some and even with AVX2 on the others.
std::int64_t PairSearchCachedSize();
// The way a scan of an image of `size` bytes takes on this processor.
PairSearch PairSearchFor(std::int64_t size);

// "plain", "SSE2", "AVX2".
const char* PairSearchName(PairSearch search);

// Highest offset j in [low, high] with bytes[j] == first and bytes[j+2] == third, or -1.
// bytes[high+2] must exist. The scan's byte search, open for the fuzz target.
std::int32_t FindLastPair(
    const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first, std::uint8_t third);
// The same the given way, which the processor must run.
std::int32_t FindLastPair(const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first,
    std::uint8_t third, PairSearch search);
