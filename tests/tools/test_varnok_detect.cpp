// The threshold tuning tool, run as the operator runs it.
#include "support/Command.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace varnok::test {
namespace {

ToolRun runTool(const std::string& arguments, const fs::path& folder)
{
    return runProgram(VARNOK_DETECT, arguments, folder);
}

TEST(VarnokDetect, PrintsTheMeasuresOfTwoPictures)
{
    struct Case {
        int reference, current;
        const char* expected;
    };
    const Case cases[] = {
        {100, 100, "ReferenceMean 100.000000\nCurrentMean 100.000000\nDiffMean 0.000000\nMeanShift 0\nPercentShift 0\n"
                   "ChangeScore 0\nChangeProduct 0\n"},
        {100, 110, "ReferenceMean 100.000000\nCurrentMean 110.000000\nDiffMean 10.000000\nMeanShift 20\nPercentShift 0\n"
                   "ChangeScore 20\nChangeProduct 20\n"},
        {100, 90, "ReferenceMean 100.000000\nCurrentMean 90.000000\nDiffMean 10.000000\nMeanShift 0\nPercentShift 18\n"
                  "ChangeScore 18\nChangeProduct 18\n"},
        {8, 6, "ReferenceMean 8.000000\nCurrentMean 6.000000\nDiffMean 2.000000\nMeanShift 0\nPercentShift 39\n"
               "ChangeScore 39\nChangeProduct 39\n"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const auto reference = makeGreyPpm(folder.path() / "reference.ppm", 320, 240, [&](int, int) { return c.reference; });
        const auto current = makeGreyPpm(folder.path() / "current.ppm", 320, 240, [&](int, int) { return c.current; });
        const ToolRun run = runTool(reference.string() + " " + current.string(), folder.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.expected) << c.reference << " -> " << c.current;
    }
}

TEST(VarnokDetect, HalfBrightHalfDarkIsMeasuredAfterSmoothing)
{
    // The smoothing blends the two columns at the edge (116 and 83), so the
    // means are not exactly 100 and 50.
    TempFolder folder;
    const auto reference = makeGreyPpm(folder.path() / "r.ppm", 320, 240, [](int, int) { return 100; });
    const auto current = makeGreyPpm(folder.path() / "c.ppm", 320, 240, [](int x, int) { return x < 160 ? 150 : 50; });
    const ToolRun run = runTool(reference.string() + " " + current.string(), folder.path());
    EXPECT_EQ(run.out, "ReferenceMean 100.000000\nCurrentMean 99.996872\nDiffMean 49.790627\nMeanShift 49\n"
                       "PercentShift 33\nChangeScore 82\nChangeProduct 1699\n");
}

TEST(VarnokDetect, SamplesAVideoAsTheMonitorWould)
{
    TempFolder folder;
    // Ten seconds at 10 frames a second: level 100, then 160 from 8.0 s on.
    const auto video = makeVideo(folder.path(), "scene", 64, 48, 10, 100,
                                 [](int, int, int n, int) { return static_cast<std::uint8_t>(n < 80 ? 100 : 160); });
    const ToolRun run = runTool("--video " + video.string(), folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 22), "6.333 0 0 quiet\n6.667 ");
    EXPECT_NE(run.out.find("7.667 0 0 quiet\n8.000 120 120 change\n"), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.ends_with("9.667 120 120 change\n")) << run.out;

    const ToolRun strict = runTool("--video " + video.string() + " --fps 1 --warmup 2 --step 20", folder.path());
    EXPECT_EQ(strict.out, "3.000 0 0 quiet\n4.000 0 0 quiet\n5.000 0 0 quiet\n6.000 0 0 quiet\n7.000 0 0 quiet\n"
                          "8.000 120 120 change\n9.000 120 120 change\n");

    const ToolRun capped = runTool("--video " + video.string() + " --fps 1 --warmup 2 --max-samples 2", folder.path());
    EXPECT_EQ(capped.out, "3.000 0 0 quiet\n4.000 0 0 quiet\n");
}

TEST(VarnokDetect, BadInputGetsOneLineAndStatusTwo)
{
    TempFolder folder;
    const auto small = makeGreyPpm(folder.path() / "small.ppm", 32, 24, [](int, int) { return 1; });
    const auto large = makeGreyPpm(folder.path() / "large.ppm", 64, 48, [](int, int) { return 1; });
    const fs::path text = folder.path() / "notes.txt";
    std::ofstream(text) << "not a picture\n";
    const std::string missing = (folder.path() / "missing.ppm").string();
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {small.string() + " " + missing, "varnok-detect: no such file: " + missing + "\n"},
        {small.string() + " " + large.string(), "varnok-detect: pictures of different sizes: 32x24 and 64x48\n"},
        {text.string() + " " + small.string(),
         "varnok-detect: not a picture or video: 無法開啟 " + text.string() + "：不是可以解碼的影片或圖片\n"},
        {"--video " + small.string() + " --fps", "varnok-detect: --fps needs a value\n"},
        {"--video", "varnok-detect: --video needs a value\n"},
        {"--video " + small.string() + " --step 0", "varnok-detect: --step wants a number from 1 to 20, not '0'\n"},
        {"--video " + small.string() + " --fps nan", "varnok-detect: --fps wants a number from 1 to 30, not 'nan'\n"},
        {"--video " + small.string() + " --step nan", "varnok-detect: --step wants a number from 1 to 20, not 'nan'\n"},
        {"--video " + small.string() + " --warmup inf",
         "varnok-detect: --warmup wants a number from 0 to 86400, not 'inf'\n"},
        {"--video " + small.string() + " --max-samples 0",
         "varnok-detect: --max-samples wants a number from 1 to 10000000, not '0'\n"},
        {"--video " + small.string() + " --verbose 1", "varnok-detect: unknown argument: --verbose\n"},
        {"--fps 3", "varnok-detect: --video FILE is missing\n"},
        {small.string(), "varnok-detect: usage: varnok-detect REFERENCE CURRENT | --video FILE [--fps N] "
                         "[--warmup SECONDS] [--step K] [--max-samples N]\n"},
        {"--help " + small.string(), "varnok-detect: unknown argument: --help\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.arguments, folder.path());
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.err, c.message) << c.arguments;
        EXPECT_EQ(run.out, "") << c.arguments;
    }
}

TEST(VarnokDetect, HelpIsPrintedAndEndsWell)
{
    TempFolder folder;
    const ToolRun run = runTool("--help", folder.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("usage: varnok-detect REFERENCE CURRENT")) << run.out;
    EXPECT_NE(run.out.find("--max-samples N"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(VarnokDetect, ABrokenPictureIsOneLineOfOurOwn)
{
    TempFolder folder;
    const fs::path broken = folder.path() / "broken.png";
    std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n" << std::string("\x7f\xff\xff\xffIHDR", 8)
                                            << std::string(64, '\0');
    const ToolRun run = runTool(broken.string() + " " + broken.string(), folder.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("varnok-detect: ")) << run.err;
}

// A PNG that declares width x height and holds almost nothing.
fs::path declaredPng(const fs::path& file, std::uint32_t width, std::uint32_t height)
{
    auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xFFFFFFFF;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
        }
        return ~c;
    };
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
    };
    const std::string header = be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5);
    std::ofstream(file, std::ios::binary) << "\x89PNG\r\n\x1a\n" << chunk("IHDR", header)
                                          << chunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9))
                                          << chunk("IEND", "");
    return file;
}

TEST(VarnokDetect, PicturesBeyondTheSizeLimitAreRefusedBeforeDecoding)
{
    TempFolder folder;
    const fs::path wide = folder.path() / "wide.nut";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=gray:s=9000x16:d=0.2 -c:v rawvideo -f nut " +
                           wide.string()).c_str()),
              0);
    const fs::path huge = declaredPng(folder.path() / "huge.png", 16000, 16000);
    const ToolRun declared = runTool(wide.string() + " " + wide.string(), folder.path());
    EXPECT_EQ(declared.status, 2);
    EXPECT_EQ(declared.err, "varnok-detect: not a picture or video: " + wide.string() +
                                " 的畫面 9000x16 太大（上限 8192x8192、4000 萬像素）\n");
    const ToolRun decoded = runTool(huge.string() + " " + huge.string(), folder.path());
    EXPECT_EQ(decoded.status, 2) << "800 MB of pixels are never allocated";
    // FFmpeg's own complaint about the size may come first.
    EXPECT_TRUE(decoded.err.ends_with("varnok-detect: not a picture or video: " + huge.string() +
                                      " 的畫面 16000x16000 太大（上限 8192x8192、4000 萬像素）\n"))
        << decoded.err;
}

}  // namespace
}  // namespace varnok::test
