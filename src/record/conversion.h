#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The failure classes every layer raises; messages are UTF-8 and end without the final ".",
// which the standard error display adds.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Drops every leading and trailing character whose code is 32 or less.
std::string_view Trim(std::string_view text);

// One whole decimal integer in 32 bits (optional sign, digits only); anything else raises
// EConvertError, the empty text included.
std::int32_t StrToInt(std::string_view text);

std::string IntToStr(std::int64_t value);
