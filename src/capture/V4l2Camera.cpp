/*
 * Turns a device path into a running stream. Opening first asks the device what it offers, picks
 * one mode from that answer and hands it to V4l2Stream::open, which opens the node again for
 * streaming. No descriptor is kept between calls, so each question about sizes or controls goes
 * back to the node.
 */
#include "capture/V4l2Camera.h"

#include "capture/V4l2Controls.h"
#include "capture/V4l2Device.h"
#include "capture/V4l2Stream.h"

#include <cstdlib>

namespace varnok {

std::optional<FrameSize> nearestToVga(const std::vector<OfferedSize>& offered)
{
    // Compares the gap in area first and the gap in width on a tie; 800 x 600 is 172800 pixels off
    // and 320 x 240 is 230400 off, so 800 x 600 wins. An equal distance keeps the earlier entry.
    std::optional<FrameSize> best;
    auto distance = [](FrameSize s) {
        return std::pair(std::llabs(static_cast<long long>(s.width) * s.height - 640LL * 480), std::abs(s.width - 640));
    };
    for (const OfferedSize& option : offered) {
        if (!best || distance(option.size) < distance(*best))
            best = option.size;
    }
    return best;
}

std::unique_ptr<FrameReader> V4l2Camera::open(std::optional<FrameSize> requested, const std::atomic<bool>& stop)
{
    int openErrno = 0;
    const auto description = describeV4l2Device(path_, &openErrno);
    // An errno of 0 means the node opened but does not describe itself as a capture device, so the
    // text passed on is empty.
    if (!description)
        return failed(openErrno ? deviceOpenFailure(path_, openErrno) : std::string());
    std::optional<V4l2Mode> mode = requested ? bestModeFor(description->modes, *requested) : std::nullopt;
    // Also reached when a size was requested that the camera does not offer: it opens near 640 x
    // 480 instead of failing.
    if (!mode) {
        const auto nearest = nearestToVga(description->sizes());
        mode = nearest ? bestModeFor(description->modes, *nearest) : std::nullopt;
    }
    if (!mode)
        return failed("無法開啟 " + path_ + "：攝影機沒有可以讀取的影像格式");
    std::string why;
    auto stream = V4l2Stream::open(path_, *mode, stop, why);
    if (!stream)
        return failed(std::move(why));
    return stream;
}

std::vector<OfferedSize> V4l2Camera::offeredSizes()
{
    const auto description = describeV4l2Device(path_);
    return description ? description->sizes() : std::vector<OfferedSize>{};
}

std::unique_ptr<CameraControls> V4l2Camera::controls()
{
    return std::make_unique<V4l2Controls>(path_);
}

}  // namespace varnok
