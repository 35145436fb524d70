#pragma once

#include <string>

namespace varnok {

// True when the name servers say the host named in a network address does
// not exist. False when it does, and when they could not be asked: a name
// server that is down says nothing about the name.
bool hostNameUnknown(const std::string& address);

}  // namespace varnok
