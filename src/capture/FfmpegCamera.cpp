#include "capture/FfmpegCamera.h"

#include "capture/Pacer.h"
#include "capture/V4l2Controls.h"
#include "capture/V4l2Device.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace varnok {
namespace {

// "MJPEG 1280x720 30": the format, the size and the rate a stream delivers.
std::string formatText(const std::string& format, FrameSize size, double framesPerSecond)
{
    return format + " " + std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
           std::to_string(std::lround(framesPerSecond));
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A camera that delivers at its own pace: a device or a network stream.
class LiveReader : public FrameReader {
public:
    LiveReader(std::unique_ptr<FfmpegInput> input, std::string pixelFormat)
        : input_(std::move(input)), pixelFormat_(std::move(pixelFormat))
    {
    }
    FrameSize frameSize() const override { return input_->frameSize(); }
    double framesPerSecond() const override { return 1.0 / input_->frameSeconds(); }
    std::string format() const override { return formatText(pixelFormat_, frameSize(), framesPerSecond()); }
    std::shared_ptr<const CameraFrame> read(const std::atomic<bool>& stop) override
    {
        auto next = input_->next(stop);
        if (!next)
            return nullptr;
        return std::move(next->frame);
    }

private:
    std::unique_ptr<FfmpegInput> input_;
    std::string pixelFormat_;
};

// Plays a file in real time, starting it again at its end.
class FileReader : public FrameReader {
public:
    explicit FileReader(std::unique_ptr<FfmpegInput> input) : input_(std::move(input)) {}
    FrameSize frameSize() const override { return input_->frameSize(); }
    double framesPerSecond() const override { return 1.0 / input_->frameSeconds(); }
    std::string format() const override { return formatText(upper(input_->codecName()), frameSize(), framesPerSecond()); }

    std::shared_ptr<const CameraFrame> read(const std::atomic<bool>& stop) override
    {
        auto next = input_->next(stop);
        if (!next && framesThisPass_ > 0 && input_->rewind()) {
            passStart_ = lastDue_ + input_->frameSeconds();
            framesThisPass_ = 0;
            next = input_->next(stop);
        }
        if (!next)
            return nullptr;  // unreadable, or nothing decodable: do not spin
        ++framesThisPass_;
        lastDue_ = passStart_ + next->seconds;
        if (!pacer_.sleepUntil(std::chrono::microseconds(static_cast<std::int64_t>(lastDue_ * 1e6)), stop))
            return nullptr;
        return std::move(next->frame);
    }

private:
    std::unique_ptr<FfmpegInput> input_;
    Pacer pacer_;
    double passStart_ = 0;
    double lastDue_ = 0;
    std::int64_t framesThisPass_ = 0;
};

}  // namespace

std::optional<FrameSize> nearestToVga(const std::vector<OfferedSize>& offered)
{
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

std::unique_ptr<FrameReader> FfmpegCamera::open(std::optional<FrameSize> requested, const std::atomic<bool>& stop)
{
    if (kind_ == Kind::Device)
        return openDevice(requested, stop);
    std::string why;
    auto input = FfmpegInput::open(path_, kind_, {}, stop, &why);
    if (!input)
        return failed(std::move(why));
    if (kind_ == Kind::Network)
        return std::make_unique<LiveReader>(std::move(input), upper(input->codecName()));
    return std::make_unique<FileReader>(std::move(input));
}

std::unique_ptr<FrameReader> FfmpegCamera::openDevice(std::optional<FrameSize> requested,
                                                      const std::atomic<bool>& stop)
{
    int openErrno = 0;
    const auto description = describeV4l2Device(path_, &openErrno);
    if (!description) {
        return failed(openErrno ? deviceOpenFailure(path_, openErrno) : std::string());
    }
    if (!requested)
        requested = nearestToVga(description->sizes());
    FfmpegInput::DeviceRequest request{requested, {}, {}};
    std::string pixelFormat;
    if (const auto mode = requested ? bestModeFor(description->modes, *requested) : std::nullopt) {
        request.pixelFormat = ffmpegInputFormat(mode->fourcc);
        request.frameRate = std::to_string(mode->intervalDenominator) + "/" + std::to_string(mode->intervalNumerator);
        pixelFormat = fourccName(mode->fourcc);
    }
    std::string why;
    auto input = FfmpegInput::open(path_, kind_, request, stop, &why);
    if (!input)
        return failed(std::move(why));
    if (pixelFormat.empty())
        pixelFormat = upper(input->codecName());
    return std::make_unique<LiveReader>(std::move(input), std::move(pixelFormat));
}

std::unique_ptr<FrameReader> FfmpegCamera::failed(std::string why)
{
    std::lock_guard lock(errorMutex_);
    error_ = std::move(why);
    return nullptr;
}

std::string FfmpegCamera::lastError() const
{
    std::lock_guard lock(errorMutex_);
    return error_;
}

std::unique_ptr<CameraControls> FfmpegCamera::controls()
{
    if (kind_ != Kind::Device)
        return nullptr;
    return std::make_unique<V4l2Controls>(path_);
}

std::vector<OfferedSize> FfmpegCamera::offeredSizes()
{
    if (kind_ != Kind::Device)
        return {};
    const auto description = describeV4l2Device(path_);
    return description ? description->sizes() : std::vector<OfferedSize>{};
}

}  // namespace varnok
