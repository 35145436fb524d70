#pragma once

// What the repair tests record: clip frames known byte for byte, and a
// camera for the compressed recorder.
#include "image/CameraFrame.h"
#include "record/AviWriter.h"
#include "record/FrameFeed.h"
#include "support/Command.h"
#include "support/VideoFixture.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace varnok::test {

inline AviVideoStream dibStream(int width, int height)
{
    AviVideoStream stream;
    stream.handler = 0x20424944;  // 'DIB '
    stream.format = {40, width, height, 1, 24, 0, static_cast<std::uint32_t>(width * height * 3), 0, 0, 0, 0};
    return stream;
}

// Frame n: every byte depends on its place and on n.
inline std::vector<std::uint8_t> framePicture(int width, int height, int n)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(n) * 13);
    return bytes;
}

// A clip of 40 x 30 frames as a crash leaves it: its writer still has it
// open, and the last of `frames` is torn.
inline std::string unfinishedClip(int frames, std::uint64_t riffBytes = AviWriter::kRiffLimit)
{
    TempFolder folder;
    const fs::path file = folder.path() / "clip.avi";
    AviWriter writer(file.string(), dibStream(40, 30), riffBytes);
    for (int n = 0; n < frames; ++n)
        writer.writeFrame(framePicture(40, 30, n).data());
    const std::string bytes = fileText(file);
    return bytes.substr(0, bytes.size() - 1000);
}

// A camera for the recorder: a new grainy frame every 10 ms of wall time.
class NoisyFeed : public FrameFeed {
public:
    FrameSize frameSize() const override { return {160, 120}; }
    double framesPerSecond() const override { return 30; }
    NumberedFrame newest() const override
    {
        const auto number = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count() / 10);
        std::minstd_rand random(7);  // the same grain in every frame, lit a little differently
        Frame24 frame(160, 120);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 480; ++x)
                frame.scanLine(y)[x] = static_cast<std::uint8_t>((random() & 0x3F) + x / 3 + number % 32);
        return {bitmapFrame(std::move(frame)), number};
    }
};

}  // namespace varnok::test
