// Recordings that begin with the seconds before the change: a camera whose
// frames show their number, recorded as a clip and compressed, the files
// read back with ffprobe and decoded with ffmpeg.
#include "record/FreeSpace.h"
#include "support/Command.h"
#include "support/FormFixture.h"
#include "support/SmallDisk.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>

namespace varnok::test {
namespace {

constexpr FrameSize kSize{64, 48};
constexpr int kBlock = 8;
constexpr int kBits = 16;
constexpr int kLengthSeconds = 1;

// Frame n shows n in sixteen 8 x 8 blocks across its top, white for a one
// and black for a zero, on grey: blocks that every encoder keeps apart.
Frame24 numberedPicture(FrameSize size, int n)
{
    Frame24 frame = ScriptedFeed::greyFrame(size, 128);
    for (int bit = 0; bit < kBits; ++bit) {
        const std::uint8_t level = (n >> bit) & 1 ? 255 : 0;
        const int left = bit % 8 * kBlock;
        const int top = bit / 8 * kBlock;
        for (int y = top; y < top + kBlock; ++y)
            std::fill_n(frame.scanLine(y) + 3 * left, 3 * kBlock, level);
    }
    return frame;
}

// The numbers the frames of a file show, in order, as ffmpeg decodes it.
std::vector<int> numbersIn(const fs::path& file)
{
    const std::string bytes =
        commandOutput("ffmpeg -v error -i '" + file.string() + "' -f rawvideo -pix_fmt bgr24 -");
    const std::size_t stride = 3 * kSize.width;
    const std::size_t frameBytes = stride * kSize.height;
    std::vector<int> numbers;
    for (std::size_t at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        int n = 0;
        for (int bit = 0; bit < kBits; ++bit) {
            const std::size_t centre = (bit / 8 * kBlock + kBlock / 2) * stride + 3 * (bit % 8 * kBlock + kBlock / 2);
            n |= static_cast<unsigned char>(bytes[at + centre + 1]) > 128 ? 1 << bit : 0;
        }
        numbers.push_back(n);
    }
    return numbers;
}

// The lines ffprobe prints for the entries asked for, each packet or the
// format on lines of their own.
std::vector<std::string> probed(const fs::path& file, const std::string& entries)
{
    std::istringstream lines(commandOutput("ffprobe -v error -select_streams v:0 -show_entries " + entries +
                                           " -of csv=p=0 '" + file.string() + "'"));
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);)
        found.push_back(line);
    return found;
}

double durationOf(const fs::path& file)
{
    const std::vector<std::string> lines = probed(file, "format=duration");
    return lines.empty() ? -1 : std::stod(lines[0]);
}

enum class Mode { Clip, Compressed };

// A monitor with pre-roll on and a recording mode ticked, over a camera that
// runs by itself on the virtual clock and delivers from the start.
struct PreRollRun : FormFixture {
    TempFolder folder;
    std::shared_ptr<ScriptedFeed> camera = cameras.answerAt(0, kSize);
    // The camera's clock follows the virtual one in 10 ms steps, set on this
    // thread so that a recorder's thread reads it safely. It stands still
    // while a compressed recording runs, so that the recorder's live frames
    // do not depend on when its thread gets to run.
    std::atomic<std::int64_t> cameraMs{0};
    std::unique_ptr<TimerHost::Slot> cameraClock = clock.createSlot([this] {
        if (!form->Timer5.enabled())
            cameraMs = clock.nowMs();
    });
    int firstKept = 0;  // the first frame delivered once pre-roll was on

    PreRollRun(Mode mode, int seconds, double framesPerSecond, std::uint64_t diskReserve = 0,
               const fs::path& saveFolder = {})
        : FormFixture(diskReserve)
    {
        camera->framesPerSecond = framesPerSecond;
        camera->produce = [this](int n) { return numberedPicture(camera->size, n); };
        camera->liveClock = [this] { return cameraMs.load(); };
        cameraClock->start(10);
        startUp();
        pressStartStop();
        form->Timer4.setEnabled(false);  // no warm-up to end the response: the change is made by hand
        form->state.SavePath = (saveFolder.empty() ? folder.path() : saveFolder).string();
        form->Edit3.setText(std::to_string(kLengthSeconds));
        firstKept = camera->delivered;
        form->preRoll(seconds);
        (mode == Mode::Clip ? form->CheckBox4 : form->CheckBox5).setChecked(true);
    }
    // A change at `ms` of the camera's clock, whose frame of that moment is
    // then its newest.
    void changeAt(std::int64_t ms)
    {
        const std::int64_t at = ms + 5;  // between two steps of the camera's clock
        clock.advance(at - clock.nowMs() - form->Timer3.interval());
        respondToArmedChange();
    }
    fs::path recording() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(form->state.SavePath))
            files.push_back(entry.path());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? fs::path() : files[0];
    }
};

struct Case {
    Mode mode;
    int seconds;
    double cameraRate;
    std::int64_t changeMs;
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const Case& c)
{
    return out << c.name << ", pre-roll " << c.seconds << " s";
}

// The camera frames a recording should begin with, up to the change frame:
// one per tick of the recording's rate back to the seconds before, or to
// the first frame kept.
std::vector<int> expectedStart(const Case& c, int firstKept)
{
    const double rate = c.mode == Mode::Clip ? 10 : c.cameraRate;
    const int step = static_cast<int>(c.cameraRate / rate);
    const auto change = static_cast<int>(c.changeMs * c.cameraRate / 1000);
    std::vector<int> frames;
    for (int n = change - static_cast<int>(c.seconds * c.cameraRate); n <= change; n += step)
        if (n >= firstKept)
            frames.push_back(n);
    return frames;
}

// A clip keeps every third frame of a camera at 30 F/s, counted from the
// first it kept (frame 1): the changes come on such a frame, 361 at 12.04 s.
const Case kCases[] = {
    {Mode::Clip, 0, 30, 12040, "clip"},
    {Mode::Clip, 2, 30, 12040, "clip"},
    {Mode::Clip, 5, 30, 12040, "clip"},
    {Mode::Clip, 5, 10, 2000, "clip just after the start"},
    {Mode::Compressed, 0, 20, 12000, "compressed"},
    {Mode::Compressed, 2, 20, 12000, "compressed"},
    {Mode::Compressed, 5, 20, 12000, "compressed"},
    {Mode::Compressed, 5, 20, 2000, "compressed just after the start"},
};

TEST(PreRoll, ARecordingBeginsWithTheSecondsBeforeTheChange)
{
    for (const Case& c : kCases) {
        PreRollRun run(c.mode, c.seconds, c.cameraRate);
        const auto started = std::chrono::steady_clock::now();
        run.changeAt(c.changeMs);
        if (c.mode == Mode::Clip)
            ASSERT_TRUE(run.untilClipClosed()) << c;
        else
            ASSERT_TRUE(run.waitFor([&] { return !run.form->Timer5.enabled() && !run.form->recordingsFinishing(); },
                                    std::chrono::seconds(60)))
                << c;
        const double realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const fs::path file = run.recording();

        const std::vector<int> start = expectedStart(c, run.firstKept);
        const int preRoll = static_cast<int>(start.size()) - 1;
        const std::vector<int> numbers = numbersIn(file);
        ASSERT_GE(numbers.size(), start.size()) << c;
        EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + static_cast<long>(start.size())), start)
            << c << ": the frames up to the change frame";
        EXPECT_EQ(decodeErrors(file), "") << c;

        if (c.mode == Mode::Clip) {
            const int frames = preRoll + kLengthSeconds * 10 + 1;
            EXPECT_EQ(numbers.size(), static_cast<std::size_t>(frames)) << c << ": the length counts after the change";
            EXPECT_NEAR(durationOf(file), frames / 10.0, 1e-3) << c;
            continue;
        }
        const std::vector<std::string> packets = probed(file, "packet=pts,flags");
        ASSERT_GT(packets.size(), static_cast<std::size_t>(preRoll)) << c;
        EXPECT_TRUE(packets[0].starts_with("0,K")) << c << ": a key frame first, not " << packets[0];
        for (int i = 1; i <= preRoll; ++i)  // up to the first live frame
            EXPECT_EQ(packets[i].substr(0, packets[i].find(',')), std::to_string(i)) << c << ": packet " << i;
        const double preRollSeconds = preRoll / c.cameraRate;
        const double duration = durationOf(file);
        EXPECT_GE(duration, preRollSeconds + kLengthSeconds + 2 - 0.2) << c;
        EXPECT_LE(duration, preRollSeconds + realSeconds + 0.2) << c << ": no more than the time it ran";
    }
}

TEST(PreRoll, AClipLeavesTheDisksReserveFreeWhereItsSecondsBeforeDoNotFit)
{
    SmallDisk disk(640 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    constexpr std::uint64_t kReserve = 320 * 1024;
    PreRollRun run(Mode::Clip, 5, 10, kReserve, disk.path());  // 50 frames of 9 kB before the change
    run.changeAt(6000);
    ASSERT_TRUE(run.untilClipClosed());
    const fs::path file = run.recording();
    EXPECT_EQ(decodeErrors(file), "");
    EXPECT_GE(*freeBytes(disk.path()), kReserve - 64 * 1024) << "the reserve stays free, but for the indexes";
}

TEST(PreRoll, NothingIsKeptWithoutPreRollNorForSnapshots)
{
    for (const bool snapshots : {false, true}) {
        PreRollRun run(Mode::Clip, snapshots ? 5 : 0, 10);
        run.form->CheckBox3.setChecked(snapshots);
        run.clock.advance(3000);
        EXPECT_EQ(run.camera->preRoll.size(), 0u) << (snapshots ? "snapshots" : "no pre-roll");
        run.form->CheckBox3.setChecked(false);
        run.form->preRoll(5);
        run.clock.advance(3000);
        EXPECT_GT(run.camera->preRoll.size(), 0u) << "kept once a clip would take them";
    }
}

}  // namespace
}  // namespace varnok::test
