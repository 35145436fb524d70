#pragma once

#include <cstddef>

namespace varnok {

// Writes all `size` bytes to the descriptor, going on after interruptions.
// Returns how many were written; when that is short, *error holds the reason
// (ENOSPC when the system gave none).
std::size_t writeAll(int fd, const void* bytes, std::size_t size, int* error);

}  // namespace varnok
