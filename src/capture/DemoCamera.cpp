/*
 * Presents DemoScene as a camera: each read() waits until the next frame is due, then renders it.
 * The scene depends only on size, seed and frame number, so every opened reader starts again at
 * frame 0.
 */
#include "capture/DemoCamera.h"

#include "capture/DemoScene.h"
#include "capture/Pacer.h"

namespace varnok {
namespace {

class DemoReader : public FrameReader {
public:
    DemoReader(FrameSize size, std::uint32_t seed) : scene_(size, seed) {}

    FrameSize frameSize() const override { return scene_.size(); }
    double framesPerSecond() const override { return DemoScene::kFramesPerSecond; }

    std::shared_ptr<const CameraFrame> read(const std::atomic<bool>& stop) override
    {
        // Counted from the frame number rather than added up, so rounding never accumulates: frame
        // 1 is due at 33333 microseconds, frame 3 at exactly 100000.
        if (!pacer_.sleepUntil(std::chrono::microseconds(next_ * 1000000 / DemoScene::kFramesPerSecond), stop))
            return nullptr;
        return bitmapFrame(scene_.render(next_++));
    }

private:
    DemoScene scene_;
    Pacer pacer_;
    std::int64_t next_ = 0;
};

}  // namespace

std::unique_ptr<FrameReader> DemoCamera::open(std::optional<FrameSize> requested, const std::atomic<bool>&)
{
    // Any other request, or none, gets 640 x 480.
    const FrameSize size = requested == FrameSize{320, 240} ? FrameSize{320, 240} : FrameSize{640, 480};
    return std::make_unique<DemoReader>(size, seed_);
}

std::vector<OfferedSize> DemoCamera::offeredSizes()
{
    return {{{320, 240}, 30}, {{640, 480}, 30}};
}

}  // namespace varnok
