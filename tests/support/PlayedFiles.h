#pragma once

// Files for the player to read, made by the monitor's own writers: clips
// whose frames are known pixel for pixel, snapshots and compressed
// recordings.
#include "record/ClipWriter.h"
#include "record/CompressedRecorder.h"
#include "record/JpegWriter.h"
#include "support/AviSources.h"
#include "support/FakeDialogs.h"
#include "support/VideoFixture.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <thread>

namespace varnok::test {

// Blue, green, red of quarter q (0 top left, 1 top right, 2 bottom left,
// 3 bottom right) of frame n: the quarters differ in every channel, and each
// frame from the others in green.
inline std::array<std::uint8_t, 3> quarterColour(int n, int quarter)
{
    return {static_cast<std::uint8_t>(30 + 60 * quarter), static_cast<std::uint8_t>(20 + 20 * n),
            static_cast<std::uint8_t>(240 - 50 * quarter - 5 * n)};
}

inline Frame24 quartersFrame(FrameSize size, int n)
{
    Frame24 frame(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const auto colour = quarterColour(n, (y < size.height / 2 ? 0 : 2) + (x < size.width / 2 ? 0 : 1));
            std::copy(colour.begin(), colour.end(), frame.scanLine(y) + 3 * x);
        }
    return frame;
}

// An uncompressed clip at 10 frames a second, written as the monitor writes
// one; frame n is quartersFrame(size, n).
inline void writeClip(const fs::path& path, FrameSize size, int frames)
{
    FakeDialogs dialogs;
    auto clip = std::make_unique<TMyAVI>(dialogs);
    clip->Rate = 10;
    clip->Width = size.width;
    clip->Height = size.height;
    clip->OpenAVIFile(path.string(), TMyAVI::kCreate);
    ClipWriter writer(std::move(clip));
    for (int n = 0; n < frames; ++n)
        writer.write(bitmapFrame(quartersFrame(size, n)));
}

// A compressed recording of at least `frames` frames of a noisy camera.
inline void writeRecording(const fs::path& path, VideoCodec codec, int frames)
{
    NoisyFeed camera;
    CompressedRecorder recorder(path.string(), camera, Compression{codec, 60});
    while (recorder.stats().encoded < frames && !recorder.endedEarly())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(recorder.stop(), RecordingEnd{});
}

// A snapshot of quartersFrame(size, 0), written as the monitor writes one.
inline void writeSnapshot(const fs::path& path, FrameSize size)
{
    writeNewFile(path.string(), encodeJpeg(quartersFrame(size, 0), 90));
}

}  // namespace varnok::test
