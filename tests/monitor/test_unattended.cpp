// Starting armed, with nobody at the desk: what each unattended step does in
// the window model.
#include "support/MonitoringFixture.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnok::test {
namespace {

// A form that starts by itself, with a camera of 64 x 48 answering at index 0. The base builds the
// form first and the camera is added after it, which is early enough because nothing is opened
// before startUp.
struct Unattended : FormFixture {
    std::shared_ptr<ScriptedFeed> camera;
    int level = 100;

    explicit Unattended(UnattendedStart start) : FormFixture(0, start), camera(cameras.answerAt(0, {64, 48}))
    {
        // Each frame is made from the level at that moment, so a test changes the scene by
        // assigning to it. The function keeps a pointer to this object, which therefore has to
        // stay where it was built.
        camera->produce = [this](int) { return ScriptedFeed::greyFrame(camera->size, static_cast<std::uint8_t>(level)); };
    }
};

TEST(Unattended, ACameraThatAnswersLateIsTickedOnceItAnswersAndAStopMeanwhileTakesOver)
{
    Unattended late({true, true, RecordingMode::Snapshots});
    // The camera is found but gives no answer yet, so capture is still pending and the monitoring
    // box has to wait for it.
    late.camera->unanswered = true;
    late.startUp();
    late.clock.advance(1000);
    EXPECT_FALSE(late.form->CheckBox2.checked()) << "nothing to monitor yet";
    late.camera->unanswered = false;
    late.clock.advance(100);
    EXPECT_TRUE(late.form->CheckBox2.checked());
    EXPECT_TRUE(late.form->CheckBox3.checked());

    Unattended stopped({true, true, RecordingMode::Snapshots});
    stopped.camera->unanswered = true;
    stopped.startUp();
    stopped.clock.advance(1000);
    // The first press calls off the pending start together with the ticks that were to follow it;
    // the second, once the camera answers, is an ordinary start.
    stopped.pressStartStop();  // someone at the desk after all
    stopped.camera->unanswered = false;
    stopped.pressStartStop();
    stopped.clock.advance(100);
    EXPECT_EQ(stopped.form->state.Capturing, 1);
    EXPECT_FALSE(stopped.form->CheckBox2.checked()) << "a start by hand ticks nothing by itself";
}

TEST(Unattended, EachStepTicksWhatItSaysOnceTheWindowIsShown)
{
    struct Row {
        const char* name;
        UnattendedStart start;
        bool monitoring, snapshots, clip, compressed;
    };
    const Row rows[] = {
        {"start", {true, false, RecordingMode::None}, false, false, false, false},
        {"monitor", {true, true, RecordingMode::None}, true, false, false, false},
        {"snapshot", {true, true, RecordingMode::Snapshots}, true, true, false, false},
        {"clip", {true, true, RecordingMode::Clip}, true, false, true, false},
        {"compressed", {true, true, RecordingMode::Compressed}, true, false, false, true},
    };
    for (const Row& row : rows) {
        Unattended run(row.start);
        run.startUp();
        EXPECT_EQ(run.form->state.Capturing, 0) << row.name << ": not before the window is shown";
        // The unattended start is put off until the window is shown, so it needs the clock to
        // move; 10 ms are enough.
        run.clock.advance(10);
        TForm1& f = *run.form;
        EXPECT_EQ(f.state.Capturing, 1) << row.name;
        EXPECT_EQ(f.CheckBox2.checked(), row.monitoring) << row.name;
        EXPECT_EQ(f.CheckBox3.checked(), row.snapshots) << row.name;
        EXPECT_EQ(f.CheckBox4.checked(), row.clip) << row.name;
        EXPECT_EQ(f.CheckBox5.checked(), row.compressed) << row.name;
        EXPECT_TRUE(run.dialogs.boxes.empty()) << row.name << ": no box waits for a click";
        EXPECT_TRUE(f.Memo1.text().starts_with("此為對應Tarvix 5.0專用版本\n原始碼皆由Tarvix5.0B12.34重新編譯。\r\n\n啟動中..."))
            << row.name << ": the notice went to the log\n"
            << f.Memo1.text();
    }
}

TEST(Unattended, WithoutItTheNoticeIsABoxAndNothingStarts)
{
    // An empty start request leaves every unattended step off, which is the ordinary start with
    // somebody at the desk.
    Unattended run({});
    run.startUp();
    run.clock.advance(1000);
    EXPECT_EQ(run.form->state.Capturing, 0);
    ASSERT_EQ(run.dialogs.boxes.size(), 1u);
    EXPECT_EQ(run.dialogs.boxes[0].caption, "注意");
}

TEST(Unattended, SnapshotsOfTheFirstChangeAfterAQuietOneWithNoClick)
{
    TempFolder folder;
    Unattended run({true, true, RecordingMode::Snapshots});
    run.form->useSaveFolder(folder.path().string());
    run.startUp();
    // The reference is sampled 6 to 6.5 s after monitoring is ticked, so 7.5 s leave a second to
    // spare.
    run.clock.advance(7500);  // warm-up and reference
    // Three measurements of the unchanged scene fit in here. The change has to come after them, or
    // the response would not be armed when it is seen.
    run.clock.advance(1000);  // quiet: armed
    run.level = 40;
    run.clock.advance(2000);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path()))
        ++files;
    EXPECT_GE(files, 1u);
    EXPECT_EQ(run.form->Edit4.text(), folder.path().string());
}

// The virtual times at which index 0 was asked for: one a try.
std::vector<std::int64_t> triesUntil(FormFixture& run, std::int64_t end, std::size_t& seen)
{
    std::vector<std::int64_t> tries;
    for (std::int64_t now = 0; now < end; now += 10) {
        run.clock.advance(10);
        // The catalog notes each index it is asked for, so the number of zeros in that list is the
        // number of tries so far. The caller's seen carries the count from step to step and leaves
        // out tries made before the call. Times are counted from the call, to within 10 ms.
        const auto asked = static_cast<std::size_t>(std::count(run.cameras.asked.begin(), run.cameras.asked.end(), 0));
        if (asked > seen)
            tries.push_back(now);
        seen = asked;
    }
    return tries;
}

TEST(Unattended, ACameraNotReadyIsTriedAgainLessOftenWithoutABoxAndMonitoredOnceItComes)
{
    // The plain fixture has no camera at index 0, so every try fails until one is added below.
    FormFixture run(0, {true, true, RecordingMode::Snapshots});
    run.startUp();
    std::size_t seen = 0;
    const std::vector<std::int64_t> tries = triesUntil(run, 200000, seen);
    // The waits add up to 63 s for the first six and 183 s for all eight, so the ninth try falls
    // at about 183 s. The tenth would come at about 243 s, after the 200 s end.
    ASSERT_EQ(tries.size(), 9u);
    // The wait doubles after each failure, but 64 s would pass the limit, so it stays at 60 s from
    // there on.
    const std::int64_t waits[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
    for (std::size_t i = 0; i + 1 < tries.size(); ++i) {
        EXPECT_GE(tries[i + 1] - tries[i], waits[i]) << "try " << i + 1;
        EXPECT_LE(tries[i + 1] - tries[i], waits[i] + 100) << "try " << i + 1;
    }
    TForm1& f = *run.form;
    EXPECT_TRUE(run.dialogs.boxes.empty()) << "nobody is there to close a box";
    EXPECT_EQ(run.dialogs.desktopNotices.size(), 1u);
    EXPECT_EQ(countOf(f.Memo1.text(), "攝影機連接失敗..."), 1u) << f.Memo1.text();
    EXPECT_EQ(countOf(f.Memo1.text(), "攝影機尚未就緒，稍後自動重試..."), 1u);
    EXPECT_EQ(f.Label29.caption(), "等待攝影機") << "the state the status bar and the tooltip show";

    auto camera = run.cameras.answerAt(0, {64, 48});
    camera->produce = [size = camera->size](int) { return ScriptedFeed::greyFrame(size, 100); };
    // Longer than the longest wait, so whichever moment the last try failed at, another one falls
    // due within this span and finds the camera.
    run.clock.advance(60100);
    EXPECT_EQ(f.state.Capturing, 1);
    EXPECT_TRUE(f.CheckBox2.checked());
    EXPECT_TRUE(f.CheckBox3.checked());
    EXPECT_TRUE(run.dialogs.boxes.empty());
}

TEST(Unattended, AStopByHandEndsTheTries)
{
    FormFixture run(0, {true, true, RecordingMode::None});
    run.startUp();
    // Tries come at about 0 and 1000 ms; the third would be due near 3000 ms, so the start by hand
    // falls into the wait before it.
    run.clock.advance(1500);  // failed twice
    run.cameras.answerAt(0, {64, 48});
    run.pressStartStop();  // someone at the desk starts by hand ...
    run.clock.advance(100);
    ASSERT_EQ(run.form->state.Capturing, 1);
    run.pressStartStop();  // ... and stops
    // Starts from the requests made so far, the one by hand included, so that only later ones
    // count as tries.
    std::size_t seen = static_cast<std::size_t>(std::count(run.cameras.asked.begin(), run.cameras.asked.end(), 0));
    // 130 s are more than two of the longest waits, so a retry that was still pending would show.
    EXPECT_TRUE(triesUntil(run, 130000, seen).empty()) << "no unattended try after a stop by hand";
    EXPECT_FALSE(run.form->CheckBox2.checked()) << "a start by hand ticks nothing by itself";
}

}  // namespace
}  // namespace varnok::test
