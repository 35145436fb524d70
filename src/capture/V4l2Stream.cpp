/*
 * Streams frames from a V4L2 device through buffers the driver fills and this process maps.
 * Opening settles the format, then the rate, then maps and queues the buffers and starts the
 * stream. Each read waits for a filled buffer, copies the picture out and gives the buffer
 * straight back, so a frame held for long never starves the driver. The Impl owns the descriptor,
 * the mappings and the pool, and its destructor undoes however much of the opening was done.
 */
#include "capture/V4l2Stream.h"

#include "capture/DecodedFrame.h"
#include "capture/DeviceClaim.h"
#include "capture/JpegFrame.h"
#include "capture/RateMeter.h"
#include "capture/StreamFormat.h"

extern "C" {
#include <libavcodec/defs.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace varnok {
namespace {

// The number asked for; the driver may grant another, so the code goes by buffers.size().
constexpr std::uint32_t kBufferCount = 4;
// How long a reader of this process that is still closing the device may
// keep the next one waiting.
constexpr std::chrono::milliseconds kClaimWait{3000};

// Uninit only marks the pool for freeing: FFmpeg keeps its memory until the last buffer comes
// back, so frames may outlive the stream.
struct PoolFree {
    void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
};

bool isJpeg(std::uint32_t fourcc)
{
    return fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_JPEG;
}

// mmap reports failure as MAP_FAILED, not null, so starting there lets the destructor tell which
// entries were mapped.
struct Mapping {
    void* start = MAP_FAILED;
    std::size_t length = 0;
};

// When the camera took the frame, where the driver stamps it on the
// monotonic clock as the kernel's do; else when it was read. A reader that a
// busy machine kept waiting reads frames that waited in their buffers, whose
// reading says nothing of the camera's pace.
RateMeter::Clock::time_point takenAt(const v4l2_buffer& buffer)
{
    // A stamp of exactly zero is taken as no stamp, even when the flags name the monotonic clock.
    if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) != V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC ||
        (buffer.timestamp.tv_sec == 0 && buffer.timestamp.tv_usec == 0))
        return RateMeter::Clock::now();
    return RateMeter::Clock::time_point(std::chrono::seconds(buffer.timestamp.tv_sec) +
                                        std::chrono::microseconds(buffer.timestamp.tv_usec));
}

}  // namespace

struct V4l2Stream::Impl {
    Impl(const std::string& path, const std::atomic<bool>& stop) : claim(path, stop, kClaimWait), path(path) {}
    ~Impl();

    bool start(const V4l2Mode& mode, std::string& error);
    bool setFormat(const V4l2Mode& mode, std::string& error);
    void setRate(const V4l2Mode& mode);
    bool mapBuffers(std::string& error);
    std::shared_ptr<const CameraFrame> copyOut(const v4l2_buffer& buffer);
    std::shared_ptr<const CameraFrame> rawFrame(const std::uint8_t* data, std::size_t bytes);
    // Takes the errno as an argument, so it must be read right after the call that failed.
    std::string failure(int error) const { return deviceOpenFailure(path, error); }

    // Built before the device is opened and, as a member, destroyed after the destructor's body
    // has closed the descriptor, so it spans the whole use of the device.
    DeviceClaim claim;
    std::string path;
    int fd = -1;
    bool streaming = false;
    bool broken = false;  // a buffer could not go back to the driver
    std::vector<Mapping> buffers;
    std::uint32_t fourcc = 0;
    // What the driver granted, which may differ from the size asked for.
    FrameSize size;
    std::uint32_t bytesPerLine = 0;
    double framesPerSecond = 0;  // 0: the driver does not say, and it is measured
    RateMeter meter;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    std::unique_ptr<AVBufferPool, PoolFree> pool;
};

// Runs after a failed start() as well, so each step checks that there is something to undo. The
// order matters: the stream stops before its memory is unmapped, and the mappings go before the
// driver is asked to free the buffers, which it may refuse while they are mapped.
V4l2Stream::Impl::~Impl()
{
    if (streaming) {
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        v4l2Ioctl(fd, VIDIOC_STREAMOFF, &type);
    }
    for (const Mapping& mapping : buffers)
        if (mapping.start != MAP_FAILED)
            munmap(mapping.start, mapping.length);
    if (!buffers.empty()) {
        // The count stays 0, which in this request means free all buffers.
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        v4l2Ioctl(fd, VIDIOC_REQBUFS, &release);
    }
    if (fd >= 0)
        ::close(fd);
}

// The format comes first because it decides how large the buffers are, and drivers refuse to
// change it once buffers exist. On false the caller drops the Impl, whose destructor cleans up.
bool V4l2Stream::Impl::start(const V4l2Mode& mode, std::string& error)
{
    fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = failure(errno);
        return false;
    }
    if (!setFormat(mode, error))
        return false;
    // Returns nothing to check: a camera that will not take a rate can still stream.
    setRate(mode);
    if (!mapBuffers(error))
        return false;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (v4l2Ioctl(fd, VIDIOC_STREAMON, &type) != 0) {
        error = failure(errno);
        return false;
    }
    // Set only once the stream runs, so that the destructor does not stop one that never started.
    streaming = true;
    return true;
}

bool V4l2Stream::Impl::setFormat(const V4l2Mode& mode, std::string& error)
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<std::uint32_t>(mode.size.width);
    format.fmt.pix.height = static_cast<std::uint32_t>(mode.size.height);
    format.fmt.pix.pixelformat = mode.fourcc;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (v4l2Ioctl(fd, VIDIOC_S_FMT, &format) != 0) {
        error = failure(errno);
        return false;
    }
    // The driver writes back the nearest format it can deliver, so everything below is read from
    // its reply and not from the mode.
    const v4l2_pix_format& pix = format.fmt.pix;
    fourcc = pix.pixelformat;
    size = {static_cast<int>(pix.width), static_cast<int>(pix.height)};
    bytesPerLine = pix.bytesperline;
    // JPEG frames are copied at their own varying length, so only raw formats need a pixel format
    // and a pool of fixed-size buffers.
    if (!isJpeg(fourcc)) {
        // A format the driver swapped in that the table lacks gives an empty name, hence
        // AV_PIX_FMT_NONE, and is turned down below.
        pixelFormat = av_get_pix_fmt(ffmpegInputFormat(fourcc).c_str());
        // The 1 packs rows without padding and must match the one in rawFrame(), or the pool's
        // buffers would not fit the layout. YUYV at 640 x 480 takes 614400 bytes.
        const int bytes = av_image_get_buffer_size(pixelFormat, size.width, size.height, 1);
        if (pixelFormat == AV_PIX_FMT_NONE || bytes <= 0) {
            error = "無法開啟 " + path + "：攝影機的影像格式無法讀取";
            return false;
        }
        // swscale's vector code reads a little past a picture's last row.
        pool.reset(av_buffer_pool_init(static_cast<std::size_t>(bytes) + AV_INPUT_BUFFER_PADDING_SIZE, nullptr));
    }
    return true;
}

// A camera that cannot keep the rate asked for says which it keeps.
void V4l2Stream::Impl::setRate(const V4l2Mode& mode)
{
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // With no known interval nothing is asked, and the driver keeps its own rate.
    if (mode.intervalDenominator > 0) {
        parameters.parm.capture.timeperframe = {mode.intervalNumerator, mode.intervalDenominator};
        v4l2Ioctl(fd, VIDIOC_S_PARM, &parameters);
    }
    framesPerSecond = mode.framesPerSecond();
    // The driver's answer replaces the mode's rate only when it says it supports intervals and
    // gives a usable one. If both are missing the rate stays 0 and read() measures it.
    if (v4l2Ioctl(fd, VIDIOC_G_PARM, &parameters) == 0 && (parameters.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
        const v4l2_fract& interval = parameters.parm.capture.timeperframe;
        if (interval.numerator > 0 && interval.denominator > 0)
            framesPerSecond = static_cast<double>(interval.denominator) / interval.numerator;
    }
}

bool V4l2Stream::Impl::mapBuffers(std::string& error)
{
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (v4l2Ioctl(fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
        // A request that succeeds with no buffers leaves no meaningful errno, so ENOMEM stands for
        // it.
        error = failure(request.count == 0 ? ENOMEM : errno);
        return false;
    }
    buffers.resize(request.count);
    for (std::uint32_t index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        if (v4l2Ioctl(fd, VIDIOC_QUERYBUF, &buffer) != 0) {
            error = failure(errno);
            return false;
        }
        buffers[index].length = buffer.length;
        buffers[index].start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buffer.m.offset);
        // Every buffer is queued before the stream starts, so the driver has somewhere to put the
        // first frames. Stopping midway leaves the later entries at MAP_FAILED for the destructor
        // to pass over.
        if (buffers[index].start == MAP_FAILED || v4l2Ioctl(fd, VIDIOC_QBUF, &buffer) != 0) {
            error = failure(errno);
            return false;
        }
    }
    return true;
}

// Null means this one frame is dropped, for a bad index, a driver error flag or unreadable data;
// read() then waits for the next.
std::shared_ptr<const CameraFrame> V4l2Stream::Impl::copyOut(const v4l2_buffer& buffer)
{
    if (buffer.index >= buffers.size() || (buffer.flags & V4L2_BUF_FLAG_ERROR))
        return nullptr;
    const auto* data = static_cast<const std::uint8_t*>(buffers[buffer.index].start);
    // Bounds the driver's byte count by the mapping, so a copy cannot run past its end.
    const std::size_t bytes = std::min<std::size_t>(buffer.bytesused, buffers[buffer.index].length);
    if (!isJpeg(fourcc))
        return rawFrame(data, bytes);
    if (!JpegFrame::readable(data, bytes, size))
        return nullptr;
    return std::make_shared<const JpegFrame>(data, bytes, size);
}

// The driver's rows may be padded past the picture's width; each plane's
// rows are padded alike.
std::shared_ptr<const CameraFrame> V4l2Stream::Impl::rawFrame(const std::uint8_t* data, std::size_t bytes)
{
    int lines[4] = {};
    av_image_fill_linesizes(lines, pixelFormat, size.width);
    if (bytesPerLine > static_cast<std::uint32_t>(lines[0]) && lines[0] > 0) {
        // Scales every plane by the first one's padding. YUV420 640 wide has rows of 640, 320 and
        // 320; with bytesPerLine at 768 they become 768, 384 and 384. The product is made in long
        // long so that it cannot overflow an int.
        const int natural = lines[0];
        for (int& line : lines)
            line = static_cast<int>(static_cast<long long>(line) * bytesPerLine / natural);
    }
    std::uint8_t* planes[4] = {};
    // Finds where each plane starts and how many bytes the picture spans with the driver's
    // padding. The const_cast is only for the signature; the data is not written.
    const int needed = av_image_fill_pointers(planes, pixelFormat, size.height, const_cast<std::uint8_t*>(data), lines);
    if (needed <= 0 || static_cast<std::size_t>(needed) > bytes)
        return nullptr;  // a short frame
    AVFrame* frame = av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = pixelFormat;
    frame->width = size.width;
    frame->height = size.height;
    frame->buf[0] = av_buffer_pool_get(pool.get());
    std::shared_ptr<const CameraFrame> copied;
    // Lays the planes out packed in the pooled buffer, so the copy drops the driver's row padding.
    // A pool that cannot give a buffer yields null, like a short frame.
    if (frame->buf[0] &&
        av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, pixelFormat, size.width, size.height, 1) > 0) {
        av_image_copy(frame->data, frame->linesize, const_cast<const std::uint8_t**>(planes), lines, pixelFormat,
                      size.width, size.height);
        copied = std::make_shared<const DecodedFrame>(frame);
    }
    av_frame_free(&frame);
    return copied;
}

std::unique_ptr<V4l2Stream> V4l2Stream::open(const std::string& path, const V4l2Mode& mode,
                                             const std::atomic<bool>& stop, std::string& error)
{
    auto impl = std::make_unique<Impl>(path, stop);
    if (!impl->start(mode, error))
        return nullptr;
    return std::unique_ptr<V4l2Stream>(new V4l2Stream(std::move(impl)));
}

V4l2Stream::V4l2Stream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

V4l2Stream::~V4l2Stream() = default;

FrameSize V4l2Stream::frameSize() const
{
    return impl_->size;
}

// The driver's rate wins; the meter is asked only when there is none, with kMaxCameraRate as its
// fallback.
double V4l2Stream::framesPerSecond() const
{
    if (impl_->framesPerSecond > 0)
        return impl_->framesPerSecond;
    return impl_->meter.framesPerSecondOr(kMaxCameraRate, RateMeter::Clock::now());
}

std::string V4l2Stream::format() const
{
    return streamFormatText(fourccName(impl_->fourcc), impl_->size, framesPerSecond());
}

// Skips damaged frames and timeouts, and returns null only when told to stop, when the device
// fails or when an earlier buffer could not be queued again.
std::shared_ptr<const CameraFrame> V4l2Stream::read(const std::atomic<bool>& stop)
{
    while (!stop && !impl_->broken) {
        pollfd ready{impl_->fd, POLLIN, 0};
        // Waits at most kPollMs at a time, so a stop is noticed even when the camera sends
        // nothing.
        const int polled = ::poll(&ready, 1, kPollMs);
        if (polled < 0 && errno != EINTR)
            return nullptr;
        if (polled <= 0)
            continue;
        if (ready.revents & (POLLERR | POLLHUP | POLLNVAL))
            return nullptr;  // unplugged
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (v4l2Ioctl(impl_->fd, VIDIOC_DQBUF, &buffer) != 0) {
            // The descriptor does not block, so EAGAIN just means no buffer is ready after all.
            if (errno == EAGAIN)
                continue;
            return nullptr;
        }
        // Must come before the buffer is queued again, or the driver could overwrite the picture
        // during the copy. If queuing fails, this frame is still returned and the next read ends
        // the stream.
        std::shared_ptr<const CameraFrame> frame = impl_->copyOut(buffer);
        // The copy is made: the driver may fill the buffer again.
        impl_->broken = v4l2Ioctl(impl_->fd, VIDIOC_QBUF, &buffer) != 0;
        if (!frame)
            continue;
        if (impl_->framesPerSecond <= 0)
            impl_->meter.arrived(takenAt(buffer));
        return frame;
    }
    return nullptr;
}

}  // namespace varnok
