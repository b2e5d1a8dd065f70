#pragma once

#include <stdexcept>

// The failure classes every layer raises; messages are UTF-8 and end without the final ".",
// which the standard error display adds.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A text that is not the number it should be.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
