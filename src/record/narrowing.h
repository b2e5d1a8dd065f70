#pragma once

#include "record/stat_record.h"

#include <cstdint>
#include <span>

// An earlier save of the same game and the HP keys that the unit had there: a candidate stays one
// only where the earlier save holds, at the same offset, a whole record with those keys.
struct Narrowing {
    std::span<const std::uint8_t> earlier;
    std::uint8_t hpKey = 0;
    std::uint8_t maxHpKey = 0;

    // A record that would run past the earlier save's end does not match.
    bool Holds(std::int32_t offset) const
    {
        return offset >= 0 && std::int64_t(offset) + StatRecord::Size <= std::int64_t(earlier.size())
            && earlier[std::size_t(offset)] == maxHpKey && earlier[std::size_t(offset) + 2] == hpKey;
    }
};
