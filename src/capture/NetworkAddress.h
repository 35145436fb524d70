#pragma once

#include <string>

namespace varnok {

// rtsp://, rtsps://, http:// and https:// sources: network cameras.
bool isNetworkAddress(const std::string& source);

// The address as it may be shown or logged: a password in it becomes ***
// ("rtsp://user:***@host/stream").
std::string withoutPassword(const std::string& source);

}  // namespace varnok
