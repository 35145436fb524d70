#pragma once

#include "image/CameraFrame.h"

#include <cstdint>
#include <memory>

namespace varnok {

// A delivered frame and its number; numbers rise by one per frame the camera
// delivered, so a gap shows frames nobody took.
struct NumberedFrame {
    std::shared_ptr<const CameraFrame> frame;  // null before the first frame
    std::uint64_t number = 0;
};

}  // namespace varnok
