#pragma once

#include <cstdint>
#include <string>

namespace varnok {

// An edit field's text read as a whole number (optional sign, digits, blanks
// around); throws std::invalid_argument "'TEXT' is not a valid integer value"
// for anything else or a number beyond 32 bits.
std::int32_t wholeNumber(const std::string& text);

// An edit field's text read as a decimal number; throws std::invalid_argument
// "'TEXT' is not a valid floating point value".
double decimalNumber(const std::string& text);

}  // namespace varnok
