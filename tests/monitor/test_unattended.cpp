// Starting armed, with nobody at the desk: what each unattended step does in
// the window model.
#include "support/MonitoringFixture.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

struct Unattended : FormFixture {
    std::shared_ptr<ScriptedFeed> camera;
    int level = 100;

    explicit Unattended(UnattendedStart start) : FormFixture(0, start), camera(cameras.answerAt(0, {64, 48}))
    {
        camera->produce = [this](int) { return ScriptedFeed::greyFrame(camera->size, static_cast<std::uint8_t>(level)); };
    }
};

TEST(Unattended, ACameraThatAnswersLateIsTickedOnceItAnswersAndAStopMeanwhileTakesOver)
{
    Unattended late({true, true, RecordingMode::Snapshots});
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
    run.clock.advance(7500);  // warm-up and reference
    run.clock.advance(1000);  // quiet: armed
    run.level = 40;
    run.clock.advance(2000);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path()))
        ++files;
    EXPECT_GE(files, 1u);
    EXPECT_EQ(run.form->Edit4.text(), folder.path().string());
}

TEST(Unattended, NoCameraIsOneBoxAndNoMoreSteps)
{
    FormFixture run(0, {true, true, RecordingMode::Snapshots});
    run.startUp();
    run.clock.advance(1000);
    EXPECT_EQ(run.form->state.Capturing, 0);
    EXPECT_FALSE(run.form->CheckBox2.checked());
    EXPECT_EQ(run.dialogs.boxes.size(), 1u) << "the failed connect, said once";
}

}  // namespace
}  // namespace varnok::test
