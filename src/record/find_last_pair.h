#pragma once

#include <cstdint>

// Highest offset j in [low, high] with bytes[j] == first and bytes[j+2] == third, or -1.
// bytes[high+2] must exist. The scan's byte search, open for the fuzz target.
std::int32_t FindLastPair(
    const std::uint8_t* bytes, std::int32_t low, std::int32_t high, std::uint8_t first, std::uint8_t third);
