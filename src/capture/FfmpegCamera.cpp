#include "capture/FfmpegCamera.h"

#include "capture/Pacer.h"
#include "capture/V4l2Device.h"

#include <cstdlib>

namespace varnok {
namespace {

class DeviceReader : public FrameReader {
public:
    explicit DeviceReader(std::unique_ptr<FfmpegInput> input) : input_(std::move(input)) {}
    FrameSize frameSize() const override { return input_->frameSize(); }
    double framesPerSecond() const override { return 1.0 / input_->frameSeconds(); }
    std::optional<Frame24> read(const std::atomic<bool>& stop) override
    {
        auto next = input_->next(stop);
        if (!next)
            return std::nullopt;
        return std::move(next->frame);
    }

private:
    std::unique_ptr<FfmpegInput> input_;
};

// Plays a file in real time, starting it again at its end.
class FileReader : public FrameReader {
public:
    explicit FileReader(std::unique_ptr<FfmpegInput> input) : input_(std::move(input)) {}
    FrameSize frameSize() const override { return input_->frameSize(); }
    double framesPerSecond() const override { return 1.0 / input_->frameSeconds(); }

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

std::optional<FrameSize> nearestToVga(const std::vector<FrameSize>& offered)
{
    std::optional<FrameSize> best;
    auto distance = [](FrameSize s) {
        return std::pair(std::llabs(static_cast<long long>(s.width) * s.height - 640LL * 480), std::abs(s.width - 640));
    };
    for (const FrameSize& size : offered) {
        if (!best || distance(size) < distance(*best))
            best = size;
    }
    return best;
}

std::unique_ptr<FrameReader> FfmpegCamera::open(std::optional<FrameSize> requested, const std::atomic<bool>& stop)
{
    if (kind_ == Kind::File) {
        auto input = FfmpegInput::open(path_, kind_, std::nullopt, stop);
        return input ? std::make_unique<FileReader>(std::move(input)) : nullptr;
    }
    if (!requested)
        requested = nearestToVga(offeredSizes());
    auto input = FfmpegInput::open(path_, kind_, requested, stop);
    return input ? std::make_unique<DeviceReader>(std::move(input)) : nullptr;
}

std::vector<FrameSize> FfmpegCamera::offeredSizes()
{
    if (kind_ == Kind::Device) {
        const auto description = describeV4l2Device(path_);
        return description ? description->sizes : std::vector<FrameSize>{};
    }
    const std::atomic<bool> never{false};
    const auto input = FfmpegInput::open(path_, kind_, std::nullopt, never);
    if (!input)
        return {};
    return {input->frameSize()};
}

}  // namespace varnok
