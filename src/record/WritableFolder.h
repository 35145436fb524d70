#pragma once

#include <string>

namespace varnok {

// True when `folder` is a folder this process may create files in: a
// read-only filesystem, an immutable folder or missing permission say no,
// even to root.
bool canWriteIn(const std::string& folder);

}  // namespace varnok
