// Recordings cut by a crash (a writer killed with SIGKILL), finished again in
// place; files read back with ffprobe and ffmpeg.
#include "record/AviRepair.h"
#include "record/AviWriter.h"
#include "record/CompressedRecorder.h"
#include "record/FileLock.h"
#include "support/AviSources.h"
#include "support/Command.h"
#include "support/VideoFixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

namespace varnok::test {
namespace {

using namespace std::chrono_literals;

// Runs `work` in a child process that tells each finished frame through a
// pipe, kills it once it told `told` of them (however long that takes on a
// loaded machine), and gives the number of frames it finished.
int framesBeforeKill(const std::function<void(int tell)>& work, int told)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        work(channel[1]);
        _exit(0);
    }
    close(channel[1]);
    int finished = 0;
    char byte;
    while (finished < told && read(channel[0], &byte, 1) == 1)
        ++finished;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    while (read(channel[0], &byte, 1) == 1)
        ++finished;
    close(channel[0]);
    return finished;
}

// A writer of 40 x 30 clip frames, one every 5 ms, for ever.
std::function<void(int tell)> clipWriter(const fs::path& clip, std::uint64_t riffBytes = AviWriter::kRiffLimit)
{
    return [clip, riffBytes](int tell) {
        AviWriter writer(clip.string(), dibStream(40, 30), riffBytes);
        for (int n = 0;; ++n) {
            writer.writeFrame(framePicture(40, 30, n).data());
            (void)!write(tell, "f", 1);
            std::this_thread::sleep_for(5ms);
        }
    };
}

std::string headerFrames(const fs::path& file)
{
    return probeVideo(file.string(), "nb_frames");
}

TEST(AviRepair, AClipKilledMidWayKeepsEveryFrameItWrote)
{
    TempFolder folder;
    const fs::path clip = folder.path() / "2008-03-05(09-07-03).avi";
    const int finished = framesBeforeKill(clipWriter(clip), 20);
    ASSERT_GT(finished, 10);
    const std::string before = headerFrames(clip);
    EXPECT_TRUE(before == "nb_frames=0\n" || before == "nb_frames=N/A\n") << before << "as the crash left it";

    const AviRepair repaired = repairAvi(clip.string());
    ASSERT_EQ(repaired.outcome, AviRepair::Outcome::Repaired) << repaired.problem;
    EXPECT_GE(static_cast<int>(repaired.frames), finished) << "no finished frame is lost";
    EXPECT_LE(static_cast<int>(repaired.frames), finished + 1);
    const std::string n = std::to_string(repaired.frames);
    EXPECT_EQ(probeVideo(clip.string(), "nb_frames,nb_read_frames"), "nb_frames=" + n + "\nnb_read_frames=" + n + "\n");
    EXPECT_EQ(decodeErrors(clip.string()), "");
    // Frame 5 decodes to what was written: rows bottom-up in the file, BGR.
    const std::string decoded = commandOutput("ffmpeg -v error -i '" + clip.string() +
                                              "' -vf 'select=eq(n\\,5),vflip' -frames:v 1 -f rawvideo -pix_fmt bgr24 -");
    const auto written = framePicture(40, 30, 5);
    EXPECT_TRUE(decoded == std::string(written.begin(), written.end())) << "frame 5 as it was written";
    EXPECT_EQ(repairAvi(clip.string()).outcome, AviRepair::Outcome::Complete) << "a second run changes nothing";
}

TEST(AviRepair, ARecordingKilledMidWayPlaysAndSeeksAgain)
{
    TempFolder folder;
    const fs::path file = folder.path() / "2008-03-05(09-07-03).avi";
    NoisyFeed camera;
    const int finished = framesBeforeKill(
        [&](int tell) {
            CompressedRecorder recorder(file.string(), camera, Compression{VideoCodec::Mpeg4Part2, 75});
            for (;;) {
                std::this_thread::sleep_for(33ms);
                (void)!write(tell, "f", 1);
            }
        },
        75);  // 2.5 s at least
    ASSERT_GE(finished, 75);
    const AviRepair repaired = repairAvi(file.string());
    ASSERT_EQ(repaired.outcome, AviRepair::Outcome::Repaired) << repaired.problem;
    EXPECT_GT(repaired.frames, 40u) << "about 30 a second for 2.5 s";
    // A loaded machine makes the recorder repeat frames it had no time for:
    // empty chunks, which the index counts and a decoder skips.
    const std::string n = std::to_string(repaired.frames);
    const std::string holdingData = commandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=size "
                                                  "-of csv=p=0 '" + file.string() + "' | awk '$1 > 0' | wc -l");
    EXPECT_EQ(probeVideo(file.string(), "nb_frames,nb_read_frames"),
              "nb_frames=" + n + "\nnb_read_frames=" + std::to_string(std::stoi(holdingData)) + "\n");
    EXPECT_EQ(decodeErrors(file.string()), "");
    const std::string keys = commandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" +
                                           file.string() + "' | grep -c K");
    EXPECT_GE(std::stoi(keys), 2) << "a key frame a second, marked in the index";
    EXPECT_LT(std::stoi(keys), static_cast<int>(repaired.frames) / 4);
    EXPECT_EQ(commandOutput("ffmpeg -v error -ss 1.2 -i '" + file.string() + "' -frames:v 1 -f null - 2>&1"), "")
        << "a seek to the middle decodes";
}

TEST(AviRepair, AClipPastItsFirstRiffGetsItsOpenDmlIndexesBack)
{
    // RIFFs of about 40 KiB stand in for the 1 GiB ones of a long clip.
    constexpr std::uint64_t kRiffBytes = 40 * 1024;
    TempFolder folder;
    const fs::path clip = folder.path() / "long.avi";
    const int finished = framesBeforeKill(clipWriter(clip, kRiffBytes), 60);
    ASSERT_GT(finished, 40);
    std::ifstream in(clip, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    in.close();
    std::size_t riffs = 0;
    for (auto at = bytes.find("AVIX"); at != std::string::npos; at = bytes.find("AVIX", at + 1))
        ++riffs;
    ASSERT_GE(riffs, 2u) << "the clip went on past its first RIFF";

    const AviRepair repaired = repairAvi(clip.string());
    ASSERT_EQ(repaired.outcome, AviRepair::Outcome::Repaired) << repaired.problem;
    EXPECT_GE(static_cast<int>(repaired.frames), finished);
    EXPECT_LE(static_cast<int>(repaired.frames), finished + 1);
    const std::string n = std::to_string(repaired.frames);
    EXPECT_EQ(probeVideo(clip.string(), "nb_frames,nb_read_frames"), "nb_frames=" + n + "\nnb_read_frames=" + n + "\n");
    EXPECT_EQ(decodeErrors(clip.string()), "");
    const int late = static_cast<int>(repaired.frames) - 2;  // in the last RIFF
    const std::string decoded = commandOutput("ffmpeg -v error -i '" + clip.string() + "' -vf 'select=eq(n\\," +
                                              std::to_string(late) + "),vflip' -frames:v 1 -f rawvideo -pix_fmt bgr24 -");
    const auto written = framePicture(40, 30, late);
    EXPECT_TRUE(decoded == std::string(written.begin(), written.end())) << "frame " << late << " as it was written";
    EXPECT_EQ(repairAvi(clip.string()).outcome, AviRepair::Outcome::Complete) << "a second run changes nothing";
}

// A finished clip of 20 frames of 40 x 30 in `folder`.
fs::path finishedClip(const fs::path& folder)
{
    const fs::path clip = folder / "clip.avi";
    AviWriter writer(clip.string(), dibStream(40, 30));
    for (int n = 0; n < 20; ++n)
        writer.writeFrame(framePicture(40, 30, n).data());
    writer.close();
    return clip;
}

TEST(VarnokRepair, FinishesCutFilesAndLeavesOthersAlone)
{
    TempFolder folder;
    const fs::path finished = finishedClip(folder.path());
    const std::string original = fileText(finished);
    const std::uint64_t frameBytes = 8 + 40 * 30 * 3;
    const std::uint64_t firstFrame = original.find("movi") + 4;

    const fs::path cutBetween = folder.path() / "between.avi";
    const fs::path cutInside = folder.path() / "inside.avi";
    saveText(cutBetween, original.substr(0, firstFrame + 12 * frameBytes));
    saveText(cutInside, original.substr(0, firstFrame + 7 * frameBytes + 1000));
    const fs::path text = folder.path() / "notes.avi";
    std::ofstream(text) << "not a video at all\n";
    // A finished clip whose 'movi' list header a bad sector zeroed: its
    // frames, found behind it, give it back.
    const fs::path moviHit = folder.path() / "movi-hit.avi";
    saveText(moviHit, std::string(original).replace(firstFrame - 12, 12, 12, '\0'));
    const fs::path noFrame = folder.path() / "noframe.avi";
    saveText(noFrame, original.substr(0, firstFrame + 100));
    // A file past its first RIFF whose first index was hit: the RIFFs after
    // it cannot be indexed, and its torn tail stays.
    std::string lostIndex = unfinishedClip(60, 40 * 1024);
    lostIndex.replace(lostIndex.find("ix00"), 4, "\0\0\0\0", 4);
    const fs::path unindexable = folder.path() / "unindexable.avi";
    saveText(unindexable, lostIndex);
    // Lists nested deeper than any header's, as a fuzzer makes them.
    std::string nestedLists = original.substr(0, 12);
    for (int i = 0; i < 30000; ++i)
        nestedLists += std::string("LIST\xff\xff\xff\x00hdrl", 12);
    const fs::path nested = folder.path() / "nested.avi";
    saveText(nested, nestedLists);

    struct Case {
        fs::path file;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {finished, 0, finished.string() + ": complete, 20 frames, left as it was\n", ""},
        {cutBetween, 0, cutBetween.string() + ": repaired, 12 frames\n", ""},
        {cutInside, 0, cutInside.string() + ": repaired, 7 frames\n", ""},
        {moviHit, 0, moviHit.string() + ": repaired, 20 frames\n", ""},
        {text, 2, "", "varnok-repair: " + text.string() + ": not an AVI file\n"},
        {noFrame, 2, "", "varnok-repair: " + noFrame.string() + ": no whole frame, left as it was\n"},
        {unindexable, 2, "", "varnok-repair: " + unindexable.string() + ": its RIFFs past the first cannot be indexed\n"},
        {nested, 2, "", "varnok-repair: " + nested.string() + ": no frames or no headers\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = runProgram(VARNOK_REPAIR, "'" + c.file.string() + "'", folder.path());
        EXPECT_EQ(run.status, c.status) << c.file;
        EXPECT_EQ(run.out, c.out) << c.file;
        EXPECT_EQ(run.err, c.err) << c.file;
    }
    EXPECT_EQ(fileText(finished), original) << "byte for byte";
    EXPECT_TRUE(fileText(moviHit) == original) << "the header written again as it was";
    EXPECT_EQ(fileText(text), "not a video at all\n");
    EXPECT_TRUE(fileText(noFrame) == original.substr(0, firstFrame + 100)) << "status 2 changes no byte";
    EXPECT_TRUE(fileText(unindexable) == lostIndex) << "status 2 changes no byte";
    for (const fs::path& cut : {cutBetween, cutInside})
        EXPECT_EQ(decodeErrors(cut.string()), "") << cut;
}

TEST(AviRepair, AtStartUpOnlyOurUnfinishedRecordingsThatNobodyWritesAreRepaired)
{
    TempFolder folder;
    const std::string finished = fileText(finishedClip(folder.path()));
    const std::string cut = finished.substr(0, finished.find("movi") + 4 + 9 * (8 + 40 * 30 * 3));
    for (const char* name : {"2008-03-05(09-07-03).avi", "2008-03-05(09-07-04).avi", "holiday.avi"})
        saveText(folder.path() / name, cut);
    fs::rename(folder.path() / "clip.avi", folder.path() / "2008-03-05(09-07-05).avi");
    // Killed before its first frame was whole: nothing to keep.
    saveText(folder.path() / "2008-03-05(09-07-06).avi", finished.substr(0, finished.find("movi") + 100));
    const FileLock beingWritten((folder.path() / "2008-03-05(09-07-04).avi").string());
    ASSERT_TRUE(beingWritten.held());

    auto repaired = repairUnfinishedRecordings(folder.path().string());
    std::sort(repaired.begin(), repaired.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(repaired.size(), 2u);
    EXPECT_EQ(repaired[0].name, "2008-03-05(09-07-03).avi");
    EXPECT_EQ(repaired[0].frames, 9u);
    EXPECT_FALSE(repaired[0].removed);
    EXPECT_EQ(repaired[1].name, "2008-03-05(09-07-06).avi");
    EXPECT_TRUE(repaired[1].removed);
    EXPECT_FALSE(fs::exists(folder.path() / "2008-03-05(09-07-06).avi")) << "no 0-frame file is kept";
    EXPECT_EQ(fileText(folder.path() / "2008-03-05(09-07-04).avi"), cut) << "a file being written is left alone";
    EXPECT_EQ(fileText(folder.path() / "holiday.avi"), cut) << "only files with our names";
    EXPECT_EQ(fileText(folder.path() / "2008-03-05(09-07-05).avi"), finished);
}

// The first stream of a file from another program is its sound.
TEST(AviRepair, AVideoAfterItsSoundIsFoundByItsType)
{
    TempFolder folder;
    const fs::path file = folder.path() / "sound-first.avi";
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i sine=d=3 -f lavfi -i testsrc=size=160x120:rate=10:d=3 "
                           "-map 0:a -map 1:v -c:a pcm_s16le -c:v mpeg4 '" + file.string() + "'").c_str()),
              0);
    const std::string whole = fileText(file);
    const std::size_t soundHeader = whole.find("strh") + 8;
    const std::string soundLength = whole.substr(soundHeader + 32, 4);
    saveText(file, whole.substr(0, whole.size() * 6 / 10));

    const AviRepair repaired = repairAvi(file.string());
    ASSERT_EQ(repaired.outcome, AviRepair::Outcome::Repaired) << repaired.problem;
    EXPECT_GT(repaired.frames, 10u);
    EXPECT_LT(repaired.frames, 30u);
    EXPECT_EQ(fileText(file).substr(soundHeader + 32, 4), soundLength) << "the sound's header keeps its length";
    EXPECT_EQ(probeVideo(file.string(), "codec_name,nb_frames"),
              "codec_name=mpeg4\nnb_frames=" + std::to_string(repaired.frames) + "\n");
    EXPECT_EQ(commandOutput("ffmpeg -v error -i '" + file.string() + "' -map 0:v -f null - 2>&1"), "");
}

// A hit in the size of the video's stream list makes it swallow the sound's,
// whose chunks would all look like damage: such a file is left alone.
TEST(AviRepair, AFileWhoseHeadersHideAStreamIsLeftAlone)
{
    TempFolder folder;
    const fs::path file = folder.path() / "hidden-sound.avi";
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=10:d=3 -f lavfi -i sine=d=3 "
                           "-c:v mpeg4 -c:a pcm_s16le '" + file.string() + "'").c_str()),
              0);
    std::string bytes = fileText(file);
    bytes.resize(bytes.size() * 6 / 10);
    bytes[bytes.find("strl") - 2] ^= 0x40;  // the list grows by 4 MiB
    saveText(file, bytes);

    const AviRepair refused = repairAvi(file.string());
    EXPECT_EQ(refused.outcome, AviRepair::Outcome::Unreadable);
    EXPECT_EQ(refused.problem, "its headers are damaged");
    EXPECT_TRUE(fileText(file) == bytes) << "no byte changed";
}

TEST(AviRepair, RecordingNamesAreRecognised)
{
    EXPECT_TRUE(isRecordingName("2008-03-05(09-07-03).avi"));
    EXPECT_TRUE(isRecordingName("2008-03-05(09-07-03)-12.avi"));
    EXPECT_FALSE(isRecordingName("holiday.avi"));
    EXPECT_FALSE(isRecordingName("2008-03-05(09-07-03).jpg"));
}

}  // namespace
}  // namespace varnok::test
