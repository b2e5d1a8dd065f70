#pragma once

#include "record/exception.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class SaveImage;

// An offset whose 13 bytes would not lie wholly inside the image.
class ERangeError : public Exception {
public:
    using Exception::Exception;
};

// One unit's stats: 13 bytes at any offset, little-endian, unsigned.
// Bytes 5, 7, 9 and 11 are reserved and never read or written.
struct StatRecord {
    static constexpr std::int32_t Size = 13;

    std::uint16_t MaxHp = 0; // bytes 0-1
    std::uint16_t Hp = 0; // bytes 2-3
    std::uint8_t Beam = 0; // byte 4
    std::uint8_t Impact = 0; // byte 6
    std::uint8_t Explode = 0; // byte 8
    std::uint8_t Scd = 0; // byte 10
    std::uint8_t Move = 0; // byte 12

    friend bool operator==(const StatRecord&, const StatRecord&) = default;
};

// The texts of the edit dialog's MaskEdit1 to MaskEdit7, in that order:
// Hp, MaxHp, Beam, Impact, Explode, Scd, Move.
using StatTexts = std::array<std::string, 7>;

// Field to text: decimal digits of the unsigned value.
std::string FieldToText(std::uint32_t value);

// Text to field: Trim, StrToInt (EConvertError on failure), then the low 16 or 8 bits, no clamping
// (300 gives 44 as a byte).
std::uint16_t TextToWord(std::string_view text);
std::uint8_t TextToByte(std::string_view text);

// All of these raise ERangeError unless 0 <= offset <= size - 13.
StatRecord ReadStatRecord(std::span<const std::uint8_t> image, std::int64_t offset);
StatTexts StatRecordTexts(std::span<const std::uint8_t> image, std::int64_t offset);

// Converts and stores the texts one at a time in dialog order (Hp, MaxHp, Beam, Impact, Explode,
// Scd, Move), each as soon as it has converted. A text that does not convert raises EConvertError
// and leaves the fields before it stored and the ones after it untouched.
void StoreStatRecordTexts(std::span<std::uint8_t> image, std::int64_t offset, const StatTexts& texts);

// The same on a SaveImage; these raise EReadError when the image was not filled completely.
StatRecord ReadStatRecord(const SaveImage& image, std::int64_t offset);
StatTexts StatRecordTexts(const SaveImage& image, std::int64_t offset);
void StoreStatRecordTexts(SaveImage& image, std::int64_t offset, const StatTexts& texts);
