// The compressed recorder on a scripted camera, in real time on its own
// thread; files checked with ffprobe and ffmpeg.
#include "record/CompressedRecorder.h"
#include "record/FileWriteError.h"
#include "support/Command.h"
#include "support/ScriptedSource.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <ranges>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace varnok::test {
namespace {

using namespace std::chrono_literals;

// FFmpeg's warnings while it lives: a recording should print none.
class FfmpegWarnings {
public:
    FfmpegWarnings() { av_log_set_callback(&FfmpegWarnings::keep); }
    ~FfmpegWarnings() { av_log_set_callback(av_log_default_callback); }
    static std::vector<std::string> taken()
    {
        const std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

private:
    static void keep(void*, int level, const char* format, va_list arguments)
    {
        if (level > AV_LOG_WARNING)
            return;
        std::string line(512, '\0');
        const int length = std::vsnprintf(line.data(), line.size(), format, arguments);
        line.resize(length < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), line.size() - 1));
        const std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    static inline std::mutex mutex_;
    static inline std::vector<std::string> lines_;
};

TEST(CompressedRecorder, EachEncoderMakesAFileThatPlays)
{
    struct Case {
        VideoCodec codec;
        const char* name;
    };
    for (const Case& c : {Case{VideoCodec::Mpeg4Part2, "mpeg4"}, Case{VideoCodec::H264, "h264"},
                          Case{VideoCodec::MotionJpeg, "mjpeg"}}) {
        TempFolder folder;
        const FfmpegWarnings warnings;
        const fs::path file = folder.path() / "recording.avi";
        auto feed = std::make_shared<ScriptedFeed>();
        feed->size = {66, 50};
        ScriptedSource camera(feed);
        ASSERT_TRUE(camera.open());
        CompressedRecorder recorder(file.string(), camera, Compression{c.codec, 60});
        for (int n = 0; n < 6; ++n) {
            std::this_thread::sleep_for(50ms);
            feed->deliverNext();
        }
        EXPECT_EQ(recorder.stop(), RecordingEnd{}) << c.name;
        EXPECT_EQ(FfmpegWarnings::taken(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(probeVideo(file.string(), "codec_name,width,height"),
                  std::string("codec_name=") + c.name + "\nwidth=66\nheight=50\n");
        EXPECT_EQ(decodeErrors(file), "") << c.name;
        // Grey levels 1 to 6, decoded as a player would: a range mistake
        // lifts the darkest to 16 or more.
        const std::string grey = commandOutput("ffmpeg -v error -i '" + file.string() + "' -f rawvideo -pix_fmt gray -");
        ASSERT_FALSE(grey.empty()) << c.name;
        const auto level = [](char byte) { return static_cast<unsigned char>(byte); };
        EXPECT_LE(std::ranges::max(grey | std::views::transform(level)), 10) << c.name;
        const RecorderStats stats = recorder.stats();
        EXPECT_GT(stats.encoded, 5) << c.name;
        EXPECT_GT(stats.repeated, 0) << "the camera was slower than 30 frames a second";
    }
}

TEST(CompressedRecorder, AFileThatCannotBeCreatedIsAnError)
{
    auto feed = std::make_shared<ScriptedFeed>();
    ScriptedSource camera(feed);
    ASSERT_TRUE(camera.open());
    EXPECT_THROW(CompressedRecorder("/nonexistent/folder/r.avi", camera, Compression{}), FileWriteError);
}

}  // namespace
}  // namespace varnok::test
