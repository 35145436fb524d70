// Compressed recordings: the handlers run in virtual time, the capture
// window's recorder in real time on its own thread.
#include "record/RecordersLetGo.h"
#include "support/Command.h"
#include "support/MonitoringFixture.h"
#include "support/StallingDisk.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace varnok::test {
namespace {

using namespace std::chrono_literals;

// Monitoring with compressed mode on, measuring against a quiet reference.
struct RecordingRun : Monitoring {
    // Monitoring, the base, is built before this folder exists, so the save path can only be set
    // in the constructor body.
    TempFolder folder;
    // The order matters: compressed mode is ticked only once a reference has been sampled, and the
    // quiet time after it lets the response arm. The tests can then start a recording by changing
    // the level alone.
    RecordingRun()
    {
        form->state.SavePath = folder.path().string();
        tickMonitoring(true);
        whenLogged(kSampled, 7000);
        form->runEvent([&] { form->CheckBox5.setChecked(true); });
        clock.advance(700);  // quiet measurements arm the response
    }
    // The next measurements see a change; the first one starts the recording.
    void someoneWalksIn()
    {
        level = 40;
        // Gives up after 100 steps of 10 ms, one virtual second, without saying so; a caller that
        // needs the recording must check Timer5 itself. Stopping at the step that started it
        // leaves nearly the whole length still to run.
        for (int step = 0; step < 100 && !form->Timer5.enabled(); ++step)
            clock.advance(10);
    }
    std::vector<fs::path> files() const
    {
        // The iterator promises no order, so the tests take files[0] only where a single file is
        // expected.
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            found.push_back(entry.path());
        return found;
    }
};

int decodedFrames(const fs::path& file)
{
    const std::string count = probeVideo(file.string(), "nb_read_frames");
    // The prefix is 15 characters long and atoi stops at the line end: "nb_read_frames=31\n" gives
    // 31. Any other output gives -1, which fails each lower bound the tests put on it.
    return count.starts_with("nb_read_frames=") ? std::atoi(count.c_str() + 15) : -1;
}

TEST(CompressedRecording, RecordsForTheLengthThenWarmsUpAgain)
{
    RecordingRun run;
    TForm1& f = *run.form;
    f.Edit3.setText("1");
    // Read before the recording starts, so the time measured from here is never shorter than the
    // time the recorder ran.
    const auto started = std::chrono::steady_clock::now();
    run.someoneWalksIn();
    ASSERT_TRUE(f.Timer5.enabled());
    // The timer runs two seconds longer than the length asked for: (1 + 2) * 1000 = 3000.
    EXPECT_EQ(f.Timer5.interval(), 3000);
    EXPECT_FALSE(f.Timer1.enabled());
    EXPECT_FALSE(f.Timer2.enabled());
    EXPECT_FALSE(f.Timer3.enabled());
    EXPECT_EQ(f.state.RecordArmed, 0);
    EXPECT_EQ(f.state.CaptureParams.fYield, 1);
    EXPECT_EQ(f.state.CaptureParams.fCaptureAudio, 0);
    EXPECT_EQ(f.state.CaptureWnd->previewRateMs(), 33);
    ASSERT_TRUE(f.state.CaptureWnd->recording());
    EXPECT_TRUE(f.Memo1.text().ends_with(f.Label9.caption() + " \r\n\n"));

    // Virtual time would pass in an instant and end the recording almost empty, so the frames are
    // awaited before the clock moves.
    ASSERT_TRUE(run.recorderTook(30));  // the recorder works in real time
    run.clock.advance(3000);            // Timer5 ends the recording
    EXPECT_FALSE(f.Timer5.enabled());
    EXPECT_FALSE(f.state.CaptureWnd->recording());
    EXPECT_EQ(f.state.ReferenceTaken, 0);
    // The timer's handler only ends the recording; the file is completed later, and probing it
    // before that could find it half written.
    ASSERT_TRUE(run.untilRecordingsFinished());

    const auto files = run.files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".avi");
    EXPECT_EQ(decodeErrors(files[0]), "") << "the file decodes without errors";
    const int frames = decodedFrames(files[0]);
    const double realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(frames, 30) << "a second at 30 frames a second";
    // If 1.5 s of real time went by, at most 30 * 1.5 + 1 = 46 frames are allowed.
    EXPECT_LE(frames, 30 * realSeconds + 1) << "no more than one a tick of the time it ran";
    EXPECT_EQ(probeVideo(files[0].string(), "codec_name"), "codec_name=mpeg4\n");

    run.level = 100;
    run.clock.advance(500);
    EXPECT_EQ(f.Label29.caption(), "CCD熱機中...");
    EXPECT_NE(run.whenLogged(kSampled, 6600), -1) << "a new reference after the warm-up";
}

TEST(CompressedRecording, ASecondStartDuringTheRecordingKeepsTheFileAndTheEnd)
{
    RecordingRun run;
    TForm1& f = *run.form;
    f.Edit3.setText("10");
    run.someoneWalksIn();
    const std::int64_t started = run.clock.nowMs();
    ASSERT_TRUE(run.recorderTook(6));
    // The poll samples a new reference during the recording; a quiet
    // measurement re-arms and the next change enters the start again.
    run.level = 100;
    // At most 7000 ms pass here and 2000 below, 9000 in all, so the second start still falls
    // within the 12000 ms of the first recording.
    run.whenLogged(kSampled, 7000);
    run.clock.advance(1000);
    EXPECT_EQ(f.state.RecordArmed, 1);
    run.level = 40;
    run.clock.advance(1000);
    EXPECT_EQ(countOf(f.Memo1.text(), ") \r\n\n"), 2u) << "two starts logged";
    EXPECT_EQ(run.files().size(), 1u) << "the running file is kept, no second one begun";
    ASSERT_TRUE(f.Timer5.enabled());
    // Had the second start set Timer5 going afresh, the time measured after this loop would exceed
    // (10 + 2) * 1000 = 12000.
    while (f.Timer5.enabled())
        run.clock.advance(10);
    EXPECT_EQ(run.clock.nowMs() - started, 12000) << "the second start does not prolong the recording";
    ASSERT_TRUE(run.untilRecordingsFinished());
    EXPECT_EQ(decodeErrors(run.files()[0]), "");
}

TEST(CompressedRecording, ClosingTheWindowCompletesTheFile)
{
    RecordingRun run;
    run.someoneWalksIn();
    ASSERT_TRUE(run.recorderTook(9));
    // Listed while the recording still runs, so the file checked below is the one that was being
    // written when the form ended.
    const auto files = run.files();
    run.endForm();  // the program ends
    // A free function that needs no form, so it can still be called after endForm. The limit is
    // real time, as the recorder has its own thread.
    ASSERT_TRUE(waitForRecordersLetGo(60s)) << "as the program waits before it ends";
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(decodeErrors(files[0]), "");
    EXPECT_GT(decodedFrames(files[0]), 3);
}

// The events told so far, by name.
std::vector<std::string> toldEvents(const RecordedEventHook& hook)
{
    std::vector<std::string> names;
    for (const auto& event : hook.told)
        names.push_back(event.front());
    return names;
}

TEST(CompressedRecording, ItsEndWaitsForAStalledDiskOffTheWindowsThreadAndIsToldOnceTheFileIsWhole)
{
    StallingDisk disk;
    SKIP_WITHOUT_STALLING_DISK(disk);
    RecordingRun run;
    TForm1& f = *run.form;
    // Replaces the folder set by RecordingRun, and must come before the change that starts the
    // recording.
    f.state.SavePath = disk.path().string();
    f.Edit3.setText("1");
    run.someoneWalksIn();
    ASSERT_TRUE(f.Timer5.enabled());
    ASSERT_TRUE(run.recorderTook(9)) << "a few frames reach the disk";
    disk.stall();

    // Timer5 ends the recording; were the handler to wait for the disk, the
    // deadline, far beyond any slow machine, lets the test say so.
    auto ending = std::async(std::launch::async, [&] { run.clock.advance(3000); });
    const bool returned = ending.wait_for(60s) == std::future_status::ready;
    // The future's destructor waits for its task. Without resuming the disk first, the failing
    // assertion below would leave the test hanging there instead of reporting.
    if (!returned)
        disk.resume();
    ASSERT_TRUE(returned) << "the window's thread waited for the disk";
    EXPECT_FALSE(f.Timer5.enabled());
    EXPECT_TRUE(f.Timer4.enabled()) << "the warm-up goes on";
    EXPECT_TRUE(f.recordingsFinishing());
    run.clock.advance(1000);
    EXPECT_EQ(toldEvents(run.hook), (std::vector<std::string>{"change", "recording-start"}))
        << "the end is told once the file is whole";

    disk.resume();
    ASSERT_TRUE(run.untilRecordingsFinished());
    EXPECT_EQ(toldEvents(run.hook), (std::vector<std::string>{"change", "recording-start", "recording-end"}));
    // The last argument of the last event is the path of the finished file.
    const std::string file = run.hook.told.back().back();
    EXPECT_EQ(fs::path(file).parent_path(), disk.path());
    EXPECT_EQ(decodeErrors(file), "");
}

TEST(CompressedRecording, EndMessageOnlyWhenMessagesAreOnAtTheEnd)
{
    for (const bool messages : {false, true}) {
        FormFixture fx;
        fx.startUp();
        TForm1& f = *fx.form;
        f.Edit3.setText("0");
        f.CheckBox5.setChecked(true);
        fx.respondToArmedChange();
        ASSERT_TRUE(f.Timer5.enabled());
        EXPECT_EQ(f.Timer5.interval(), 2000);
        // Set only after the recording has started, so the outcome shows that the box is read at
        // the end and not at the start.
        f.CheckBox1.setChecked(messages);
        fx.clock.advance(2000);
        EXPECT_FALSE(f.Timer5.enabled());
        ASSERT_EQ(fx.messenger.started.size(), messages ? 1u : 0u);
        if (messages) {
            EXPECT_EQ(fx.messenger.started[0].arguments()[3], recordingEndAlert("").message);
            EXPECT_TRUE(f.CheckBox1.checked()) << "the box stays ticked";
        }
    }
}

TEST(CompressedRecording, ModeSwitchTable)
{
    FormFixture fx;
    fx.startUp();
    TForm1& f = *fx.form;
    f.CheckBox5.setChecked(true);
    EXPECT_TRUE(f.Memo1.text().ends_with("即時MPEG壓縮錄影模式...系統將連續錄影10秒\r\n\n"));
    EXPECT_FALSE(f.CheckBox3.enabled());
    EXPECT_FALSE(f.CheckBox4.enabled());
    EXPECT_FALSE(f.Edit3.enabled());
    EXPECT_FALSE(f.Edit7.enabled());
    // The box is disabled, but code can still tick it. Unticking CheckBox5 then meets another mode
    // that is ticked, and must enable both fields all the same.
    f.CheckBox4.setChecked(true);
    f.CheckBox5.setChecked(false);
    EXPECT_TRUE(f.Memo1.text().ends_with("取消即時MPEG壓縮錄影模式...\r\n\n"));
    EXPECT_TRUE(f.Edit7.enabled()) << "whatever the other boxes show";
    EXPECT_TRUE(f.Edit3.enabled());
}

TEST(CompressedRecording, ALengthBeyondThirtyTwoBitsIsRefused)
{
    FormFixture fx;
    fx.startUp();
    TForm1& f = *fx.form;
    // In milliseconds this is 2147484000, just above 2147483647, the largest signed 32-bit value;
    // 2147483 seconds alone would still fit, before the two extra seconds are added.
    f.Edit3.setText("2147484");
    f.CheckBox5.setChecked(true);
    fx.respondToArmedChange();
    EXPECT_FALSE(f.Timer5.enabled());
    EXPECT_EQ(fx.dialogs.boxes.back().text, "最大紀錄時間 2147484 秒太長");
}

}  // namespace
}  // namespace varnok::test
