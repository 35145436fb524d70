// The threshold tuning tool, run as the operator runs it.
#include "plot/TimelineLook.h"
#include "plot/TimelineMapping.h"
#include "support/Command.h"
#include "support/LitScene.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <sys/wait.h>

namespace varnok::test {
namespace {

// Runs the varnok-detect program on a command line and compares its status, output and error
// output with what is expected. The tests make their own input, grey pictures and short videos of
// known levels in a temporary folder, so the right numbers can be worked out beforehand. For the
// plots, the sample lines the tool printed are read back and put through the plot code's own
// mapping, which tells where a threshold or a shade must lie; the test then looks there in the
// PNG's pixels or the SVG's text. That checks the drawing against the mapping, not the mapping
// itself.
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
    // Brightening shows in MeanShift, darkening in PercentShift, and the latter weighs more in a
    // dark picture: a drop of 2 from level 8 gives 39, a drop of 10 from level 100 gives 18. At
    // least one of the two shifts is 0 in these cases, so the score and the product come out
    // alike.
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
    // A row has 159 columns of 150, one of 116, one of 83 and 159 of 50: 31999 / 320 is about
    // 99.997. The differences from 100 add up to 15933, and 15933 / 320 is about 49.7906. Both
    // shifts are above 0 here, so score and product part: 49 + 33 = 82, and 82 + 49 * 33 = 1699.
    const ToolRun run = runTool(reference.string() + " " + current.string(), folder.path());
    EXPECT_EQ(run.out, "ReferenceMean 100.000000\nCurrentMean 99.996872\nDiffMean 49.790627\nMeanShift 49\n"
                       "PercentShift 33\nChangeScore 82\nChangeProduct 1699\n");
}

// Ten seconds at 10 frames a second: level 100, then 160 from 8.0 s on.
fs::path videoWithOneChange(const fs::path& folder)
{
    // Frame n is shown at n / 10 s, so frame 80 is the first bright one, at 8.0 s. The frames are
    // even in level, which leaves brightness as the one thing that changes: 60 levels up, measured
    // as 120.
    return makeVideo(folder, "scene", 64, 48, 10, 100,
                     [](int, int, int n, int) { return static_cast<std::uint8_t>(n < 80 ? 100 : 160); });
}

// Sixteen seconds of a room at 10 frames a second: the light goes up by 30
// levels at 8.0 s; someone shows for a third of a second in the zone to
// ignore at 13.0 s, and outside it at 14.0 s.
struct RoomFootage {
    // Shared by the video and the mask, which are thus of one size.
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 120;
    fs::path video;
    fs::path zones;

    explicit RoomFootage(const fs::path& folder)
    {
        LitScene room;
        room.size = {kWidth, kHeight};
        video = makeVideo(folder, "room", kWidth, kHeight, 10, 160, [room](int x, int y, int n, int) {
            // Three frames, from 13.0 to 13.2 s. The tool samples every third of a second, so the
            // samples at 12.667 and 13.333 miss the figure and only the one at 13.000 has it. The
            // same holds for the figure at 14.0 s, which is what --min-changes 2 is tried on.
            const bool inZone = n >= 130 && n < 133 && x >= 10 && x < 50 && y >= 10 && y < 50;
            const bool outside = n >= 140 && n < 143 && x >= 100 && x < 140 && y >= 60 && y < 110;
            if (inZone || outside)
                return static_cast<std::uint8_t>(y % 10 < 5 ? 250 : 0);
            // Capped before the cast, since a level of 240 with 30 added would wrap round to 14.
            // The constant is 255L because lround gives a long and std::min wants two arguments of
            // one type.
            return static_cast<std::uint8_t>(std::min(255L, std::lround(room.base(x, y)) + (n >= 80 ? 30 : 0)));
        });
        // White marks what is to be ignored. The zone reaches 5 pixels beyond the figure on each
        // side, so the figure's edges lie inside it too.
        zones = makeGreyPpm(folder / "zones.ppm", kWidth, kHeight,
                            [](int x, int y) { return x >= 5 && x < 55 && y >= 5 && y < 55 ? 255 : 0; });
    }
};

// The sample line at `seconds`, without its measures.
std::string verdictAt(const std::string& out, const std::string& seconds)
{
    // Tied to the start of a line, so that 5.000 is not found inside 15.000. The two numbers are
    // the score and the product; the second group takes the rest, such as "quiet mask".
    const std::regex line("(^|\n)" + seconds + " [0-9]+ [0-9]+ ([^\n]*)");
    std::smatch found;
    // Text no sample line has, so a missing time fails the comparison and says why.
    return std::regex_search(out, found, line) ? found[2].str() : "no sample";
}

TEST(VarnokDetect, SaysWhichOptionTurnedAChangeQuiet)
{
    TempFolder folder;
    const RoomFootage room(folder.path());
    const ToolRun plain = runTool("--video " + room.video.string(), folder.path());
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Without options these are all changes, even 15.000 when nobody shows: the raised light alone
    // still differs from the reference taken before it.
    for (const char* seconds : {"8.000", "13.000", "14.000", "15.000"})
        EXPECT_EQ(verdictAt(plain.out, seconds), "change") << seconds;

    // The three options work together in one run, so each verdict must also name the right one of
    // them.
    const ToolRun all = runTool("--video " + room.video.string() + " --light-guard --min-changes 2 --mask " +
                                    room.zones.string(),
                                folder.path());
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(verdictAt(all.out, "7.667"), "quiet");
    EXPECT_EQ(verdictAt(all.out, "8.000"), "quiet light-guard");
    // The reference is taken again once the light had two seconds to settle.
    EXPECT_EQ(verdictAt(all.out, "10.333"), "quiet");
    // The zone is ignored, so the figure in it counts for nothing, and the verdict says that the
    // mask was the reason.
    EXPECT_EQ(verdictAt(all.out, "13.000"), "quiet mask");
    // Outside the zone the figure does count, but in one sample only, and two in a row are asked
    // for.
    EXPECT_EQ(verdictAt(all.out, "14.000"), "quiet min-changes");
    // The leading space matters: "quiet min-changes" contains "change" after a hyphen and must not
    // be found.
    EXPECT_EQ(all.out.find(" change"), std::string::npos) << all.out;
}

TEST(VarnokDetect, SamplesAVideoAsTheMonitorWould)
{
    TempFolder folder;
    const auto video = videoWithOneChange(folder.path());
    const ToolRun run = runTool("--video " + video.string(), folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // 22 characters are the whole first line, 16 with its line break, and the time of the second.
    // Nothing is printed for the warm-up before 6.333.
    EXPECT_EQ(run.out.substr(0, 22), "6.333 0 0 quiet\n6.667 ");
    EXPECT_NE(run.out.find("7.667 0 0 quiet\n8.000 120 120 change\n"), std::string::npos) << run.out;
    // The last sample is at 9.667, as the next third of a second would be the video's end at 10.
    EXPECT_TRUE(run.out.ends_with("9.667 120 120 change\n")) << run.out;

    // One sample a second after two seconds of warm-up starts at 3.000. Step 20 puts the
    // thresholds at 60 and 120, and measures of 120 are still a change.
    const ToolRun strict = runTool("--video " + video.string() + " --fps 1 --warmup 2 --step 20", folder.path());
    EXPECT_EQ(strict.out, "3.000 0 0 quiet\n4.000 0 0 quiet\n5.000 0 0 quiet\n6.000 0 0 quiet\n7.000 0 0 quiet\n"
                          "8.000 120 120 change\n9.000 120 120 change\n");

    // The same start as above, cut off after two lines.
    const ToolRun capped = runTool("--video " + video.string() + " --fps 1 --warmup 2 --max-samples 2", folder.path());
    EXPECT_EQ(capped.out, "3.000 0 0 quiet\n4.000 0 0 quiet\n");
}

TEST(VarnokDetect, BadInputGetsOneLineAndStatusTwo)
{
    TempFolder folder;
    const auto small = makeGreyPpm(folder.path() / "small.ppm", 32, 24, [](int, int) { return 1; });
    const auto large = makeGreyPpm(folder.path() / "large.ppm", 64, 48, [](int, int) { return 1; });
    const fs::path text = folder.path() / "notes.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the tool opens it.
    std::ofstream(text) << "not a picture\n";
    const std::string missing = (folder.path() / "missing.ppm").string();
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The options are tried with a picture that exists, so that the complaint is about the option.
    // nan has cases of its own because it compares false with both ends of a range and slips
    // through a check for too small or too large; 199x400 is one pixel under the least width, and
    // 800x300px begins like a valid size.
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
        {"--video " + small.string() + " --plot out.jpg",
         "varnok-detect: --plot wants a file name ending in .png or .svg, not 'out.jpg'\n"},
        {"--video " + small.string() + " --plot out.png --plot-size 1200",
         "varnok-detect: --plot-size wants a size from 200x100 to 8192x8192, not '1200'\n"},
        {"--video " + small.string() + " --plot out.png --plot-size 199x400",
         "varnok-detect: --plot-size wants a size from 200x100 to 8192x8192, not '199x400'\n"},
        {"--video " + small.string() + " --plot out.png --plot-size 800x300px",
         "varnok-detect: --plot-size wants a size from 200x100 to 8192x8192, not '800x300px'\n"},
        {"--video " + small.string() + " --plot-size 800x300", "varnok-detect: --plot-size needs --plot FILE\n"},
        {"--fps 3", "varnok-detect: --video FILE is missing\n"},
        {"--video " + small.string() + " --min-changes 31",
         "varnok-detect: --min-changes wants a number from 1 to 30, not '31'\n"},
        {"--video " + small.string() + " --mask " + missing, "varnok-detect: no such file: " + missing + "\n"},
        {small.string(), "varnok-detect: usage: varnok-detect REFERENCE CURRENT | --video FILE [--fps N] "
                         "[--warmup SECONDS] [--step K] [--max-samples N] "
                         "[--mask FILE] [--light-guard] [--min-changes N] [--plot OUT.png|OUT.svg [--plot-size WxH]]\n"},
        {"--help " + small.string(), "varnok-detect: unknown argument: --help\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.arguments, folder.path());
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(run.err, c.message) << c.arguments;
        // Whoever reads the samples from the output must not find an error message among them.
        EXPECT_EQ(run.out, "") << c.arguments;
    }
}

TEST(VarnokDetect, HelpIsPrintedAndEndsWell)
{
    TempFolder folder;
    const ToolRun run = runTool("--help", folder.path());
    EXPECT_EQ(run.status, 0);
    // Just the beginning and two options are compared, so the help can grow without breaking this
    // test.
    EXPECT_TRUE(run.out.starts_with("usage: varnok-detect REFERENCE CURRENT")) << run.out;
    EXPECT_NE(run.out.find("--max-samples N"), std::string::npos);
    EXPECT_NE(run.out.find("--plot FILE"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

TEST(VarnokDetect, ABrokenPictureIsOneLineOfOurOwn)
{
    TempFolder folder;
    const fs::path broken = folder.path() / "broken.png";
    // The signature is right, so the file passes for a PNG at first; its first chunk then claims
    // far more bytes than the 64 that follow.
    std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n" << std::string("\x7f\xff\xff\xffIHDR", 8)
                                            << std::string(64, '\0');
    const ToolRun run = runTool(broken.string() + " " + broken.string(), folder.path());
    EXPECT_EQ(run.status, 2);
    // Exactly one line break: a complaint printed by the decoding library itself would make it
    // two.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("varnok-detect: ")) << run.err;
}

// A PNG that declares width x height and holds almost nothing.
fs::path declaredPng(const fs::path& file, std::uint32_t width, std::uint32_t height)
{
    // The CRC-32 that PNG uses, bit by bit. 0 - (c & 1) is all ones when the lowest bit is set and
    // 0 otherwise, so the constant is mixed in for a set bit without a branch.
    auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xFFFFFFFF;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
        }
        return ~c;
    };
    // PNG writes its numbers with the highest byte first, whatever the machine does: 16000 becomes
    // 00 00 3E 80.
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The length counts the data alone, while the checksum covers the type and the data. With
    // correct checksums the declared size is the thing left to refuse.
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
    };
    // Width, height and five single bytes make the 13 bytes of an IHDR chunk. The length 5 is
    // given because three of them are zero and would end a C string.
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
    // A real video that breaks one limit only: 9000 is over 8192 wide, but 9000 x 16 is 144000
    // pixels, far under the 40 million.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i color=c=gray:s=9000x16:d=0.2 -c:v rawvideo -f nut " +
                           wide.string()).c_str()),
              0);
    // Breaks both limits: 16000 is over 8192, and 16000 x 16000 is 256 million pixels, in a file
    // of under a hundred bytes.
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

// The samples the tool's lines tell of, over the video's ten seconds, with
// thresholds 3 K and 6 K: what the picture is laid out from.
TimelineData timelineOfLines(const std::string& out, int step)
{
    // The range 0 to 10 is the length of the video from videoWithOneChange() and must follow it if
    // that changes.
    TimelineData data{0, 10, {}, {}};
    std::istringstream lines(out);
    double seconds;
    int score, product;
    std::string verdict;
    // The verdict is read as one word, so this suits runs without the options that turn changes
    // quiet: the second word of "quiet mask" would be taken for the next time and end the loop.
    while (lines >> seconds >> score >> product >> verdict)
        data.samples.push_back({seconds, score, product, 3 * step, 6 * step});
    return data;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;
    PlotColour at(double x, double y) const
    {
        // Rows follow one another with three bytes a pixel: in a picture 1200 wide, x = 2 and y =
        // 1 begin at byte 3606. Fractions are cut off, and the place must lie inside the picture,
        // as nothing checks it here.
        const std::size_t i = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 3;
        return {static_cast<std::uint8_t>(rgb[i]), static_cast<std::uint8_t>(rgb[i + 1]),
                static_cast<std::uint8_t>(rgb[i + 2])};
    }
    // How many pixels of row y from x = from to x = to have the colour.
    int countInRow(double y, double from, double to, PlotColour colour) const
    {
        int count = 0;
        // Both ends are cut to whole pixels and the last is left out: from 10.9 to 13.2 looks at
        // 10, 11 and 12.
        for (int x = static_cast<int>(from); x < static_cast<int>(to); ++x)
            count += at(x, y) == colour;
        return count;
    }
};

// Decoded by the ffmpeg program, not by the code that wrote it.
Picture decodePng(const fs::path& png)
{
    Picture picture;
    const std::string sizes = probeVideo(png.string(), "width,height");
    // If the probe finds nothing, both sizes stay 0 and the caller's check of the width fails.
    std::sscanf(sizes.c_str(), "width=%d\nheight=%d", &picture.width, &picture.height);
    picture.rgb = commandOutput("ffmpeg -v error -i '" + png.string() + "' -f rawvideo -pix_fmt rgb24 -");
    return picture;
}

TEST(VarnokDetect, PlotsTheMeasuresThresholdsAndChangeAsAPng)
{
    TempFolder folder;
    const auto video = videoWithOneChange(folder.path());
    const fs::path png = folder.path() / "timeline.png";
    const ToolRun plain = runTool("--video " + video.string() + " --step 4", folder.path());
    const ToolRun run = runTool("--video " + video.string() + " --step 4 --plot " + png.string(), folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    // Drawing must not change what is printed.
    EXPECT_EQ(run.out, plain.out);

    const Picture picture = decodePng(png);
    ASSERT_EQ(picture.width, 1200);
    ASSERT_EQ(picture.height, 400);
    // Three bytes for each pixel and no header, which at() relies on.
    ASSERT_EQ(picture.rgb.size(), 1200u * 400 * 3);
    const TimelineData data = timelineOfLines(run.out, 4);
    const TimelineMapping map = timelineMapping(data, 1200, 400);
    // The thresholds run dashed from the first sample to the end, and only
    // there.
    const double first = map.xOf(data.samples.front().time) + 2, last = map.xOf(10) - 2;
    // Step 4 gives the thresholds 3 * 4 = 12 and 6 * 4 = 24.
    for (auto [value, colour] : {std::pair{12, kScoreThresholdColour}, std::pair{24, kProductThresholdColour}}) {
        const double y = map.yOf(value);
        // A dashed line has gaps, so two fifths of the pixels in its colour are enough. A line
        // that was missing or in another row would have none.
        EXPECT_GT(picture.countInRow(y, first, last, colour), (last - first) * 0.4) << value;
        // first already lies 2 pixels inside, so this stops 2 pixels short of the first sample.
        EXPECT_EQ(picture.countInRow(y, 0, first - 4, colour), 0) << value;
        // Four pixels above and below there is none of the colour, so the line is thin and lies at
        // its value.
        EXPECT_EQ(picture.countInRow(y - 4, 0, 1200, colour), 0) << value;
        EXPECT_EQ(picture.countInRow(y + 4, 0, 1200, colour), 0) << value;
    }
    // The change from 8.0 s on is shaded to the end; the quiet before it is
    // not. Halfway up, no line crosses these places.
    const double middle = map.yOf(map.valueTop / 2);
    EXPECT_EQ(picture.at(map.xOf(9), middle), kChangeShade);
    // Three pixels to either side of the edge at 8.0 s the colour must differ, which fixes where
    // the shade begins.
    EXPECT_EQ(picture.at(map.xOf(8) + 3, middle), kChangeShade);
    EXPECT_EQ(picture.at(map.xOf(10) - 3, middle), kChangeShade);
    EXPECT_EQ(picture.at(map.xOf(8) - 3, middle), kPlotBackground);
    EXPECT_EQ(picture.at(map.xOf(7), middle), kPlotBackground);
    EXPECT_EQ(picture.at(map.xOf(2), middle), kPlotBackground);
    // The measures: 120 while the change lasts.
    EXPECT_EQ(picture.at(map.xOf(9), map.yOf(120)), kProductColour);
}

std::string hex(PlotColour c)
{
    // Seven characters and the closing zero. The digits are in lower case, as the search in the
    // SVG tells the cases apart.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

// The numbers in an attribute's value, in order.
std::vector<double> numbers(const std::string& text)
{
    std::vector<double> values;
    // Knows no exponents: 1e-5 would be read as 1 and -5. Digits in an attribute's name would
    // count as well, so it is given text without them.
    const std::regex number(R"(-?[0-9.]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
        values.push_back(std::stod(it->str()));
    return values;
}

TEST(VarnokDetect, PlotsAnSvgWithTheThresholdsAndTheShadeInPlace)
{
    TempFolder folder;
    const auto video = videoWithOneChange(folder.path());
    const fs::path svgFile = folder.path() / "timeline.svg";
    const ToolRun run =
        runTool("--video " + video.string() + " --step 2 --plot " + svgFile.string() + " --plot-size 800x300",
                folder.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = fileText(svgFile);
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"300\""), std::string::npos);
    // Must use the step and the size given to the tool above, or the places compared would be
    // those of another picture.
    const TimelineMapping map = timelineMapping(timelineOfLines(run.out, 2), 800, 300);

    for (auto [value, colour] : {std::pair{6, kScoreThresholdColour}, std::pair{12, kProductThresholdColour}}) {
        // [^>]* keeps the match inside one element, so the points, the colour and the dashes
        // belong to the same line.
        const std::regex line("<polyline points=\"([^\"]*)\"[^>]*stroke=\"" + hex(colour) +
                              "\"[^>]*stroke-dasharray=");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(svg, found, line)) << value;
        const std::vector<double> points = numbers(found[1]);
        // Two points of x and y: a threshold that does not change is one straight piece from the
        // first sample to the end.
        ASSERT_EQ(points.size(), 4u) << found[1];
        // The exact third and not the printed 6.333: at up to 80 pixels a second the missing
        // 0.0003 s could make 0.027 of a pixel, more than the 0.01 allowed.
        EXPECT_NEAR(points[0], map.xOf(6 + 1.0 / 3), 0.01);
        EXPECT_NEAR(points[2], map.xOf(10), 0.01);
        EXPECT_NEAR(points[1], map.yOf(value), 0.01);
        EXPECT_NEAR(points[3], map.yOf(value), 0.01);
    }
    const std::regex shade("<rect ([^>]*)fill=\"" + hex(kChangeShade) + "\"");
    // The samples from 8.0 s on must share one rectangle; one for each sample would fail here.
    ASSERT_EQ(std::distance(std::sregex_iterator(svg.begin(), svg.end(), shade), std::sregex_iterator()), 1);
    std::smatch found;
    std::regex_search(svg, found, shade);
    const std::vector<double> rect = numbers(found[1]);  // x, y, width, height
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_NEAR(rect[0], map.xOf(8), 0.01);
    // The right edge is the sum of two numbers written with rounding, so it gets twice the
    // tolerance.
    EXPECT_NEAR(rect[0] + rect[2], map.xOf(10), 0.02);
    // The shade covers the full height of the plot area, from its top down, whatever the measures
    // are.
    EXPECT_NEAR(rect[1], map.top, 0.01);
    EXPECT_NEAR(rect[3], map.height, 0.01);
}

}  // namespace
}  // namespace varnok::test
