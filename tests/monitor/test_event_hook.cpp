// What the monitor tells the event hook and the messenger, and what it says
// when they cannot be started.
#include "support/Command.h"
#include "support/MonitoringFixture.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <set>

namespace varnok::test {
namespace {

using Told = std::vector<std::vector<std::string>>;

// Monitoring into a folder whose name has blanks and Chinese, with a quiet
// reference sampled and the response armed.
struct HookRun : Monitoring {
    // Must stay declared before folder, whose initializer reads its path.
    TempFolder parent;
    fs::path folder = parent.path() / "前門 camera";

    // The mode is a pointer to the member check box to tick, or null for none. It is ticked after
    // the reference is sampled, and the last 700 ms let the response arm with that mode on.
    explicit HookRun(TCheckBox TForm1::*mode = nullptr)
    {
        fs::create_directory(folder);
        form->useSaveFolder(folder.string());
        form->Edit7.setText("500");
        tickMonitoring(true);
        whenLogged(kSampled, 7000);
        if (mode)
            form->runEvent([&] { (form.get()->*mode).setChecked(true); });
        clock.advance(700);
    }
    // The events told, with each stamp checked and left out.
    Told toldWithoutStamps() const
    {
        Told events;
        // Each event is copied, so cutting out its stamp leaves the hook's own record whole. A
        // stamp looks like 2026-12-16(23-00-00). EXPECT_GE does not stop the test, but at(1)
        // throws on an event that is too short.
        for (std::vector<std::string> event : hook.told) {
            EXPECT_GE(event.size(), 2u);
            EXPECT_TRUE(std::regex_match(event.at(1), std::regex(R"(\d{4}-\d\d-\d\d\(\d\d-\d\d-\d\d\))"))) << event.at(1);
            event.erase(event.begin() + 1);
            events.push_back(event);
        }
        return events;
    }
    // Monitoring afresh with the compressor chosen, recording compressed.
    void tickCompressed()
    {
        // Set ahead of the boxes, so the handlers that run when they change already find a
        // compressor chosen.
        form->state.CompressorChosen = 1;
        form->runEvent([&] {
            form->CheckBox2.setChecked(false);
            form->CheckBox2.setChecked(true);
            form->CheckBox5.setChecked(true);
        });
    }
    std::string onlyFile(const char* extension) const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == extension)
                found.push_back(entry.path().string());
        // The expectation does not end the function: with no match it returns an empty string, so
        // the caller goes on to a failed comparison and not to a read past the end.
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? "" : found[0];
    }
};

TEST(EventHook, EverySnapshotIsToldWithItsFile)
{
    HookRun run(&TForm1::CheckBox3);
    run.level = 40;
    run.clock.advance(3000);
    // Snapshots are switched off before the events and the folder are compared.
    run.form->runEvent([&] { run.form->CheckBox3.setChecked(false); });
    const Told told = run.toldWithoutStamps();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0], std::vector<std::string>{"change"});
    std::set<std::string> toldFiles;
    for (const auto& event : told) {
        if (event[0] == "snapshot") {
            ASSERT_EQ(event.size(), 2u);
            toldFiles.insert(event[1]);
        } else {
            EXPECT_EQ(event, std::vector<std::string>{"change"});
        }
    }
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(run.folder))
        files.insert(entry.path().string());
    // Two empty sets would be equal, so the comparison below proves something only if files were
    // written.
    EXPECT_FALSE(files.empty());
    EXPECT_EQ(toldFiles, files);
}

TEST(EventHook, AClipIsToldAtItsStartAndItsEnd)
{
    HookRun run(&TForm1::CheckBox4);
    run.form->Edit3.setText("0");
    run.level = 40;
    run.clock.advance(1000);
    ASSERT_TRUE(run.untilClipClosed());
    const std::string clip = run.onlyFile(".avi");
    // The whole list is compared, so a further change told while the clip runs would fail the test
    // too.
    EXPECT_EQ(run.toldWithoutStamps(), (Told{{"change"}, {"clip-start", clip}, {"clip-end", clip}}));
}

TEST(EventHook, ACompressedRecordingIsToldAtItsStartAndItsEnd)
{
    HookRun run;
    run.tickCompressed();
    // Compressed mode disables this field for the user, but code can still set it. It has to be
    // set before the change that starts the recording.
    run.form->Edit3.setText("0");
    run.level = 40;
    run.clock.advance(1000);
    ASSERT_TRUE(run.form->Timer5.enabled());
    ASSERT_TRUE(run.recorderTook(9));
    // A length of 0 gives a recording of (0 + 2) * 1000 = 2000 ms, so this step reaches its end
    // wherever in the previous second it began.
    run.clock.advance(2000);
    ASSERT_TRUE(run.untilRecordingsFinished());
    const std::string recording = run.onlyFile(".avi");
    EXPECT_EQ(run.toldWithoutStamps(), (Told{{"change"}, {"recording-start", recording}, {"recording-end", recording}}));
}

// Ending the program does not wait out a recording: it is cut short, whole
// and playable, and its end is told as any other's.
TEST(EventHook, EndingTheProgramCutsRecordingsShortWholeAndTellsTheirEnds)
{
    struct Case {
        const char* name;
        // Null stands for compressed recording, which needs tickCompressed and not just a ticked
        // box.
        TCheckBox TForm1::*mode;
        const char* end;
    };
    for (const Case& c : {Case{"clip", &TForm1::CheckBox4, "clip-end"}, Case{"compressed", nullptr, "recording-end"}}) {
        HookRun run(c.mode);
        if (!c.mode)
            run.tickCompressed();
        run.form->Edit3.setText("60");
        run.level = 40;
        run.clock.advance(1000);
        ASSERT_TRUE(run.form->recordingClip() || run.form->Timer5.enabled()) << c.name;
        const std::string file = run.onlyFile(".avi");
        // Ten frames on: written by the clip, grabbed by the recorder.
        const int grabbed = run.camera->grabs;
        const auto tenFramesOn = [&] {
            return c.mode ? fs::file_size(file) > 100000 : run.camera->grabs > grabbed + 10;
        };
        ASSERT_TRUE(run.waitFor(tenFramesOn, std::chrono::seconds(30))) << c.name;

        // On return neither kind of recording is running any more, but the file may still be being
        // completed; hence the wait before it is probed.
        run.form->endRecordingsForQuit();
        EXPECT_FALSE(run.form->recordingClip() || run.form->Timer5.enabled()) << c.name;
        ASSERT_TRUE(run.untilRecordingsFinished()) << c.name << ": as the program waits for them";
        EXPECT_EQ(run.toldWithoutStamps().back(), (std::vector<std::string>{c.end, file})) << c.name;
        EXPECT_EQ(decodeErrors(file), "") << c.name;
        const std::string probed = probeVideo(file, "nb_read_frames");
        // Takes the number after the equals sign. If there is none, find gives npos, npos + 1
        // wraps to 0, and stoi throws on the whole text, which fails the test.
        const int frames = std::stoi(probed.substr(probed.find('=') + 1));
        EXPECT_GT(frames, 1) << c.name;
        // Left to its end, the compressed recording would run 62 s, about 1860 frames at 30 a
        // second.
        EXPECT_LT(frames, 600) << c.name << ": cut short, not completed";
    }
}

TEST(EventHook, TheCameraGoingAndComingBackIsTold)
{
    HookRun run;
    run.camera->lost = true;
    // A second for the monitor to notice the loss; were the flag cleared at once, there would be
    // nothing to tell.
    run.clock.advance(1000);
    run.camera->lost = false;
    run.clock.advance(1000);
    EXPECT_EQ(run.toldWithoutStamps(), (Told{{"camera-lost"}, {"camera-back"}}));
}

TEST(EventHook, AHookThatCannotBeStartedIsLoggedOnce)
{
    HookRun run;
    run.hook.failure = StartFailure{"/opt/hooks/tell", ENOENT};
    run.level = 40;
    run.clock.advance(3000);
    // The hook notes an event even when it reports a failure. At least three failed attempts are
    // needed for the single log line below to show that repeats are held back.
    EXPECT_GE(run.hook.told.size(), 3u) << "a change at every measurement";
    EXPECT_EQ(countOf(run.form->Memo1.text(), "無法啟動事件程式 /opt/hooks/tell: 檔案或資料夾不存在 (No such file or directory)\r\n\n"), 1u);
}

TEST(Messenger, AWarningThatCannotBeStartedIsLoggedAndTheBoxUnticksAsEver)
{
    HookRun run;
    run.messenger.failure = StartFailure{"net", EACCES};
    run.form->runEvent([&] { run.form->CheckBox1.setChecked(true); });
    run.level = 40;
    run.clock.advance(1000);
    // The messenger keeps the attempt in its list although the start failed.
    ASSERT_EQ(run.messenger.started.size(), 1u);
    // Checking the end of the log fixes the order: first the failure, then the line for the box
    // being unticked.
    EXPECT_TRUE(run.form->Memo1.text().ends_with(
        "無法啟動訊息程式 net: 沒有權限 (Permission denied)\r\n\n取消傳送訊息...\r\n\n"))
        << run.form->Memo1.text();
    EXPECT_FALSE(run.form->CheckBox1.checked());
}

TEST(ProgramNotes, WhatBefellAStartedProgramIsLoggedWithinASecond)
{
    struct Case {
        // The number after the path depends on the kind: seconds for TookTooLong, an errno value
        // for NotStarted, and left out for EventsDropped.
        ProgramNote note;
        const char* line;
    };
    const Case cases[] = {
        {{ProgramNote::Kind::TookTooLong, "/opt/hooks/tell", 60}, "程式執行超過 60 秒，已強制結束 /opt/hooks/tell"},
        {{ProgramNote::Kind::EventsDropped, "/opt/hooks/tell"}, "事件程式來不及處理，略過較早的事件 /opt/hooks/tell"},
        {{ProgramNote::Kind::NotStarted, "/opt/hooks/tell", ENOEXEC},
         "無法啟動事件程式 /opt/hooks/tell: 不是可以執行的程式 (Exec format error)"},
    };
    FormFixture fx;
    fx.startUp();
    // One form serves all the cases, and its log keeps growing. The three lines differ, so each
    // count of 1 speaks for its own note.
    for (const Case& c : cases) {
        fx.programNotes.add(c.note);
        fx.clock.advance(1000);
        EXPECT_EQ(countOf(fx.form->Memo1.text(), std::string(c.line) + "\r\n\n"), 1u) << fx.form->Memo1.text();
    }
}

}  // namespace
}  // namespace varnok::test
