#pragma once

#include <string>
#include <string_view>

namespace varnok {

// Whether the text is valid UTF-8 throughout.
bool validUtf8(std::string_view text);

// The text as a JSON string, quotes included. Bytes that are not valid
// UTF-8 (a file name from another locale) become U+FFFD, so that the
// document stays valid JSON.
std::string jsonString(std::string_view text);

}  // namespace varnok
