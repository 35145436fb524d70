#include "capture/FfmpegCamera.h"

#include "capture/Pacer.h"
#include "capture/V4l2Device.h"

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

class DeviceReader : public FrameReader {
public:
    DeviceReader(std::unique_ptr<FfmpegInput> input, std::string pixelFormat)
        : input_(std::move(input)), pixelFormat_(std::move(pixelFormat))
    {
    }
    FrameSize frameSize() const override { return input_->frameSize(); }
    double framesPerSecond() const override { return 1.0 / input_->frameSeconds(); }
    std::string format() const override { return formatText(pixelFormat_, frameSize(), framesPerSecond()); }
    std::optional<Frame24> read(const std::atomic<bool>& stop) override
    {
        auto next = input_->next(stop);
        if (!next)
            return std::nullopt;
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

    std::optional<Frame24> read(const std::atomic<bool>& stop) override
    {
        auto next = input_->next(stop);
        if (!next && framesThisPass_ > 0 && input_->rewind()) {
            passStart_ = lastDue_ + input_->frameSeconds();
            framesThisPass_ = 0;
            next = input_->next(stop);
        }
        if (!next)
            return std::nullopt;  // unreadable, or nothing decodable: do not spin
        ++framesThisPass_;
        lastDue_ = passStart_ + next->seconds;
        if (!pacer_.sleepUntil(std::chrono::microseconds(static_cast<std::int64_t>(lastDue_ * 1e6)), stop))
            return std::nullopt;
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
    if (kind_ == Kind::File) {
        auto input = FfmpegInput::open(path_, kind_, {}, stop);
        return input ? std::make_unique<FileReader>(std::move(input)) : nullptr;
    }
    const auto description = describeV4l2Device(path_);
    if (!description)
        return nullptr;
    if (!requested)
        requested = nearestToVga(description->sizes());
    FfmpegInput::DeviceRequest request{requested, {}, {}};
    std::string pixelFormat;
    if (const auto mode = requested ? bestModeFor(description->modes, *requested) : std::nullopt) {
        request.pixelFormat = ffmpegInputFormat(mode->fourcc);
        request.frameRate = std::to_string(mode->intervalDenominator) + "/" + std::to_string(mode->intervalNumerator);
        pixelFormat = fourccName(mode->fourcc);
    }
    auto input = FfmpegInput::open(path_, kind_, request, stop);
    if (!input)
        return nullptr;
    if (pixelFormat.empty())
        pixelFormat = upper(input->codecName());
    return std::make_unique<DeviceReader>(std::move(input), std::move(pixelFormat));
}

std::vector<OfferedSize> FfmpegCamera::offeredSizes()
{
    if (kind_ == Kind::Device) {
        const auto description = describeV4l2Device(path_);
        return description ? description->sizes() : std::vector<OfferedSize>{};
    }
    const std::atomic<bool> never{false};
    const auto input = FfmpegInput::open(path_, kind_, {}, never);
    if (!input)
        return {};
    return {{input->frameSize(), 1.0 / input->frameSeconds()}};
}

}  // namespace varnok
