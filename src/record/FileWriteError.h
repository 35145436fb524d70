#pragma once

#include <stdexcept>

namespace varnok {

// A recording or snapshot file could not be written; the message names the
// file and the reason.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace varnok
