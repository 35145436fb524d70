/*
 * Asks a V4L2 node which formats, sizes and rates it has and flattens the answers into a list of
 * modes, one for each format and size. describeV4l2Device() drives the enumeration, and sizes()
 * and bestModeFor() later choose from the finished list without touching the device. Formats
 * missing from the table of known ones are dropped at the start, which the later lookups rely on.
 * Rates above kMaxCameraRate count as equal to it wherever modes are compared.
 */
#include "capture/V4l2Device.h"

#include "record/ErrnoText.h"
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace varnok {
namespace {

struct KnownFormat {
    std::uint32_t fourcc;
    const char* ffmpegName;
    const char* name;
    bool compressed;
};

// A format must be listed here to be offered at all, and its FFmpeg name must be one
// av_get_pix_fmt() knows unless it is JPEG, which V4l2Stream handles apart.
constexpr KnownFormat kKnownFormats[] = {
    {V4L2_PIX_FMT_YUYV, "yuyv422", "YUYV", false},   {V4L2_PIX_FMT_UYVY, "uyvy422", "UYVY", false},
    {V4L2_PIX_FMT_NV12, "nv12", "NV12", false},      {V4L2_PIX_FMT_YUV420, "yuv420p", "YUV420", false},
    {V4L2_PIX_FMT_RGB24, "rgb24", "RGB24", false},   {V4L2_PIX_FMT_BGR24, "bgr24", "BGR24", false},
    {V4L2_PIX_FMT_GREY, "gray", "GREY", false},      {V4L2_PIX_FMT_MJPEG, "mjpeg", "MJPEG", true},
    {V4L2_PIX_FMT_JPEG, "mjpeg", "JPEG", true},
};

const KnownFormat* knownFormat(std::uint32_t fourcc)
{
    for (const KnownFormat& format : kKnownFormats)
        if (format.fourcc == fourcc)
            return &format;
    return nullptr;
}

// A driver lists separate sizes or gives one range. A range from 160 x 120 to 1920 x 1080 becomes
// its two ends plus 640 x 480, which lies inside it. An end may repeat 640 x 480; sizes() merges
// such duplicates.
std::vector<FrameSize> sizesOfFormat(int fd, std::uint32_t pixelFormat)
{
    std::vector<FrameSize> sizes;
    v4l2_frmsizeenum size{};
    size.pixel_format = pixelFormat;
    for (size.index = 0; v4l2Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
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
    return sizes;
}

// Rates a capped camera should keep up, before rates it cannot: of the
// intervals offered, the fastest not above kMaxCameraRate, else the slowest.
bool betterInterval(const v4l2_fract& candidate, const v4l2_fract& best)
{
    // Intervals are seconds per frame, so the rate is the fraction turned over. Both numerators
    // must be above zero, which intervalFor() checks before it calls.
    const double a = static_cast<double>(candidate.denominator) / candidate.numerator;
    const double b = static_cast<double>(best.denominator) / best.numerator;
    // The margin lets a rate a hair over the cap still fit. Of 1/30 and 1/60 the first wins, as
    // only it fits; of 1/50 and 1/60 neither fits and the slower 1/50 wins.
    const bool aFits = a <= kMaxCameraRate + 0.01;
    const bool bFits = b <= kMaxCameraRate + 0.01;
    if (aFits != bFits)
        return aFits;
    return aFits ? a > b : a < b;
}

v4l2_fract intervalFor(int fd, std::uint32_t pixelFormat, FrameSize size)
{
    // A denominator of 0 means no rate is known; it stays so when the driver lists no usable
    // interval, and V4l2Stream then asks for none.
    v4l2_fract best{1, 0};
    v4l2_frmivalenum interval{};
    interval.pixel_format = pixelFormat;
    interval.width = static_cast<std::uint32_t>(size.width);
    interval.height = static_cast<std::uint32_t>(size.height);
    for (interval.index = 0; v4l2Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
        v4l2_fract candidate = interval.discrete;
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
            // A range: its fastest end, or the cap when the range reaches it.
            candidate = interval.stepwise.min;
            // The shortest interval is the fastest rate. For a range from 1/60 to 1/5, 30 < 60 and
            // 30 >= 5, so the range spans the cap and 1/30 is taken. A range wholly above or below
            // the cap keeps its fastest end.
            const v4l2_fract& slowest = interval.stepwise.max;
            if (candidate.numerator * kMaxCameraRate < candidate.denominator &&
                slowest.numerator * kMaxCameraRate >= slowest.denominator)
                candidate = {1, static_cast<std::uint32_t>(kMaxCameraRate)};
        }
        if (candidate.numerator > 0 && candidate.denominator > 0 && (best.denominator == 0 || betterInterval(candidate, best)))
            best = candidate;
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE)
            break;
    }
    return best;
}

// Each enumeration counts its index up until the driver refuses one, so a format that lists no
// sizes adds no modes.
std::vector<V4l2Mode> modesOf(int fd)
{
    std::vector<V4l2Mode> modes;
    v4l2_fmtdesc format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (format.index = 0; v4l2Ioctl(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
        if (!knownFormat(format.pixelformat))
            continue;
        for (const FrameSize size : sizesOfFormat(fd, format.pixelformat)) {
            const v4l2_fract interval = intervalFor(fd, format.pixelformat, size);
            modes.push_back({format.pixelformat, size, interval.numerator, interval.denominator});
        }
    }
    return modes;
}

double cappedRate(const V4l2Mode& mode)
{
    return std::min(mode.framesPerSecond(), kMaxCameraRate);
}

}  // namespace

// On failure errno is that of the last try, so callers must read it before any other call can
// change it.
int v4l2Ioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do {
        result = ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

std::vector<OfferedSize> V4l2Description::sizes() const
{
    // Area alone would merge 640 x 480 with 480 x 640, both 307200 pixels; the width in the key
    // keeps them apart. The map's order also gives the smallest-first result.
    std::map<std::pair<int, int>, OfferedSize> bySize;  // by area, then width
    for (const V4l2Mode& mode : modes) {
        OfferedSize& offered = bySize[{mode.size.width * mode.size.height, mode.size.width}];
        offered.size = mode.size;
        offered.framesPerSecond = std::max(offered.framesPerSecond, cappedRate(mode));
    }
    std::vector<OfferedSize> sizes;
    for (const auto& [key, offered] : bySize)
        sizes.push_back(offered);
    return sizes;
}

// V4l2Stream sends errors from its later steps here too, not just those from opening: too little
// USB bandwidth, for one, shows up when streaming starts.
std::string deviceOpenFailure(const std::string& path, int openErrno)
{
    if (openErrno == EACCES || openErrno == EPERM)
        return "無法開啟 " + path + "：沒有權限（使用者可能需要加入 video 群組）";
    if (openErrno == EBUSY)
        return path + " 正被其他程式使用";
    if (openErrno == ENOSPC)
        return "無法開啟 " + path + "：USB 頻寬不足（同一個 USB 埠上的攝影機太多，或解析度太高）";
    if (openErrno == ENODEV || openErrno == ENXIO || openErrno == ENOENT)
        return "無法開啟 " + path + "：攝影機已拔除";
    if (openErrno == EIO)
        return "無法開啟 " + path + "：攝影機沒有回應，請重新插上";
    return "無法開啟 " + path + "：攝影機出錯（" + errnoText(openErrno) + "）";
}

std::optional<V4l2Mode> bestModeFor(const std::vector<V4l2Mode>& modes, FrameSize size)
{
    std::optional<V4l2Mode> best;
    for (const V4l2Mode& mode : modes) {
        if (mode.size != size)
            continue;
        // Looked up without a null check, so modes must hold only formats from the table, as
        // modesOf() ensures.
        const bool compressed = knownFormat(mode.fourcc)->compressed;
        // Rates within 0.01 count as equal. YUYV at 30 beats MJPEG at 60, since both are capped to
        // 30 and YUYV is raw; MJPEG at 30 beats YUYV at 10 on rate. Between two equal modes of the
        // same sort the first stays.
        if (!best || cappedRate(mode) > cappedRate(*best) + 0.01 ||
            (cappedRate(mode) > cappedRate(*best) - 0.01 && !compressed && knownFormat(best->fourcc)->compressed))
            best = mode;
    }
    return best;
}

std::string ffmpegInputFormat(std::uint32_t fourcc)
{
    const KnownFormat* format = knownFormat(fourcc);
    return format ? format->ffmpegName : "";
}

std::string fourccName(std::uint32_t fourcc)
{
    const KnownFormat* format = knownFormat(fourcc);
    return format ? format->name : "";
}

std::optional<V4l2Description> describeV4l2Device(const std::string& path, int* openErrno)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // Set to 0 on success, so a caller can tell a node that would not open from one that opened
    // but is no capture device.
    if (openErrno)
        *openErrno = fd < 0 ? errno : 0;
    if (fd < 0)
        return std::nullopt;
    v4l2_capability caps{};
    std::optional<V4l2Description> description;
    if (v4l2Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0) {
        // One camera may have several nodes. capabilities covers the whole device, while
        // device_caps, where present, speaks for this node alone; without it a metadata node would
        // pass as a capture node.
        const std::uint32_t deviceCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
        if (deviceCaps & V4L2_CAP_VIDEO_CAPTURE) {
            description.emplace();
            description->card = reinterpret_cast<const char*>(caps.card);
            description->modes = modesOf(fd);
        }
    }
    ::close(fd);
    return description;
}

}  // namespace varnok
