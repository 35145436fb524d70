#pragma once

#include <stdexcept>

namespace varnok {

// A frame could not be had; the handler that asked for it ends.
class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace varnok
