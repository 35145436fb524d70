#include "capture/V4l2Device.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace varnok {
namespace {

int ioctlRetry(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        result = ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

void addSizesOfFormat(int fd, std::uint32_t pixelFormat, std::vector<FrameSize>& sizes)
{
    v4l2_frmsizeenum size{};
    size.pixel_format = pixelFormat;
    for (size.index = 0; ioctlRetry(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back({static_cast<int>(size.discrete.width), static_cast<int>(size.discrete.height)});
            continue;
        }
        const auto& range = size.stepwise;
        sizes.push_back({static_cast<int>(range.min_width), static_cast<int>(range.min_height)});
        sizes.push_back({static_cast<int>(range.max_width), static_cast<int>(range.max_height)});
        if (range.min_width <= 640 && range.max_width >= 640 && range.min_height <= 480 && range.max_height >= 480)
            sizes.push_back({640, 480});
        break;  // a range is reported once
    }
}

}  // namespace

std::optional<V4l2Description> describeV4l2Device(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    v4l2_capability caps{};
    std::optional<V4l2Description> description;
    if (ioctlRetry(fd, VIDIOC_QUERYCAP, &caps) == 0) {
        const std::uint32_t deviceCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
        if (deviceCaps & V4L2_CAP_VIDEO_CAPTURE) {
            description.emplace();
            description->card = reinterpret_cast<const char*>(caps.card);
            v4l2_fmtdesc format{};
            format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            for (format.index = 0; ioctlRetry(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index)
                addSizesOfFormat(fd, format.pixelformat, description->sizes);
            auto& sizes = description->sizes;
            std::sort(sizes.begin(), sizes.end(), [](FrameSize a, FrameSize b) {
                return std::pair(a.width * a.height, a.width) < std::pair(b.width * b.height, b.width);
            });
            sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
        }
    }
    ::close(fd);
    return description;
}

}  // namespace varnok
