#pragma once

#include <string>

namespace varnok {

// Why a system call failed, in words a user of the window reads: Chinese
// for the common errors with the C library's English in parentheses (the
// words to search for), the C library's own text for the rest. Any thread.
std::string errnoText(int error);

}  // namespace varnok
