#pragma once

#include "capture/FrameSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

// One way a V4L2 camera can deliver frames: a pixel format at a size, at
// the rate picked for it (the fastest up to kMaxCameraRate).
struct V4l2Mode {
    std::uint32_t fourcc = 0;
    FrameSize size;
    std::uint32_t intervalNumerator = 1;  // seconds per frame, as a fraction
    std::uint32_t intervalDenominator = 0;
    double framesPerSecond() const
    {
        return intervalNumerator ? static_cast<double>(intervalDenominator) / intervalNumerator : 0;
    }
};

// Monitoring never samples faster than this; a faster camera only costs CPU.
constexpr double kMaxCameraRate = 30;

// ioctl, tried again when a signal interrupted it.
int v4l2Ioctl(int fd, unsigned long request, void* argument);

// What a V4L2 device node says of itself, without starting a stream.
struct V4l2Description {
    std::string card;              // the device's name
    std::vector<V4l2Mode> modes;   // in the formats FFmpeg can read
    // Each frame size once, smallest first, with the best rate it has.
    std::vector<OfferedSize> sizes() const;
};

// Nothing when the node cannot be opened (then `openErrno`, when given, holds
// why) or is not a video capture device (a metadata node, say; errno 0).
std::optional<V4l2Description> describeV4l2Device(const std::string& path, int* openErrno = nullptr);

// Why a device node could not be opened, for the operator: a missing
// permission and another program streaming are the usual reasons.
std::string deviceOpenFailure(const std::string& path, int openErrno);

// The mode for a frame size: the highest rate up to kMaxCameraRate, raw
// before compressed at equal rates; nothing when the size is not offered.
std::optional<V4l2Mode> bestModeFor(const std::vector<V4l2Mode>& modes, FrameSize size);

// FFmpeg's name of the pixel format ("yuyv422", "mjpeg"), or empty when it
// has none; and the name a person knows it by ("YUYV", "MJPEG").
std::string ffmpegInputFormat(std::uint32_t fourcc);
std::string fourccName(std::uint32_t fourcc);

}  // namespace varnok
