/*
 * Trims blanks and control characters from text and converts between integers and decimal text,
 * whatever the locale.
 */
#include "record/conversion.h"

#include <charconv>

std::string_view Trim(std::string_view text)
{
    // Without the cast, bytes of UTF-8 text from 128 up would be negative where char is signed,
    // and count as blank.
    const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::int32_t StrToInt(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    // Parsing "+12" starts at the 1, parsing "-12" at the minus sign.
    std::int32_t value = 0;
    // from_chars takes '-' itself but not '+'; the digits after the sign must be all there is.
    const char* first = text.data() + (text.size() - digits.size()) - (text.starts_with('-') ? 1 : 0);
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // The test of the first digit refuses "+-5", which from_chars would read as -5. "12x" stops
    // before last, and 2147483648 sets error.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9' || error != std::errc() || end != last)
        throw EConvertError("'" + std::string(text) + "' は有効な整数値ではありません");
    return value;
}

std::string IntToStr(std::int64_t value)
{
    return std::to_string(value);
}
