#pragma once

#include <string>
#include <string_view>

namespace varnok {

// The text as a JSON string, quotes included. Bytes that are not valid
// UTF-8 (a file name from another locale) become U+FFFD, so that the
// document stays valid JSON.
std::string jsonString(std::string_view text);

}  // namespace varnok
