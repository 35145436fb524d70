#pragma once

#include <string>

namespace varnok {

// rtsp://, rtsps://, http:// and https:// sources: network cameras.
bool isNetworkAddress(const std::string& source);

// The address as it may be shown, logged or stored anywhere but the
// settings: whatever stands between "://" and the last "@" before the host
// becomes *** however it is written (even in an address that does not
// parse), and so does the value of every query parameter whose name speaks
// of a secret (pwd=, password=, token=, key=, auth=, ...). Anything else
// is left as it is.
std::string withoutPassword(const std::string& source);

}  // namespace varnok
