#pragma once

#include "record/exception.h"

#include <cstdint>
#include <string>
#include <string_view>

// Drops every leading and trailing character whose code is 32 or less.
std::string_view Trim(std::string_view text);

// One whole decimal integer in 32 bits (optional sign, digits only); anything else raises
// EConvertError, the empty text included.
std::int32_t StrToInt(std::string_view text);

std::string IntToStr(std::int64_t value);
