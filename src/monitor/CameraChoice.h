#pragma once

#include "image/FrameSize.h"
#include "record/Compression.h"

namespace varnok {

// Cameras are looked for at driver indexes 0 to 9.
inline constexpr int kDriverCount = 10;

// The camera, frame size and compressor chosen in the capture dialogs; every
// start of capture uses them again.
struct CameraChoice {
    int driverIndex = -1;   // none chosen: the first camera that connects
    FrameSize frameSize{};  // 0 x 0: the camera's own
    Compression compression;
    bool operator==(const CameraChoice&) const = default;
};

}  // namespace varnok
