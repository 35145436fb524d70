/*
 * Runs the main form against scripted cameras, scripted dialogs and a clock moved by hand, and
 * checks how capture control starts, stops and fails. A test sets which camera indexes answer,
 * calls startUp(), presses buttons and then reads the form's captions, timers, log and state. A
 * camera marked unanswered leaves the start pending; its answer is taken up when the clock is
 * advanced, so a test can look at the window in between. fx.dialogs supplies the answers to
 * dialogs and records the boxes shown.
 */
#include "capture/CaptureError.h"
#include "support/Command.h"
#include "support/FormFixture.h"
#include "support/Immutable.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace varnok::test {
namespace {

// One digit for each timer, in order: "0001001" means that Timer4 and Timer7 are enabled.
std::string enabledTimers(TForm1& f)
{
    std::string enabled;
    for (const TTimer* t : {&f.Timer1, &f.Timer2, &f.Timer3, &f.Timer4, &f.Timer5, &f.Timer6, &f.Timer7})
        enabled += t->enabled() ? '1' : '0';
    return enabled;
}

// What the operator can see of capture control after a press of start/stop.
struct ControlState {
    int capturing;
    std::string button;
    bool monitoringEnabled;
    bool compressedEnabled;
    std::string timers;  // Timer1..Timer7, 1 = enabled
    std::string label9;
    std::string label29;
    std::string logTail;
    // Lets one EXPECT_EQ compare a whole row of the table.
    bool operator==(const ControlState&) const = default;
};

// GoogleTest uses this to print both states when they differ; without it a mismatch would show as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const ControlState& s)
{
    return out << "{" << s.capturing << ", " << s.button << ", " << s.monitoringEnabled << s.compressedEnabled << ", "
               << s.timers << ", '" << s.label9 << "', '" << s.label29 << "', " << s.logTail << "}";
}

// logFrom is the length of the memo's text before the press, so the tail holds what that press
// logged. This needs a memo that has only grown since.
ControlState observe(TForm1& f, std::size_t logFrom)
{
    return {f.state.Capturing,      f.BitBtn5.caption(), f.CheckBox2.enabled(), f.CheckBox5.enabled(),
            enabledTimers(f),       f.Label9.caption(),  f.Label29.caption(),   f.Memo1.text().substr(logFrom)};
}

struct Scenario {
    const char* name;
    bool cameraPresent;
    int presses;
    ControlState expected;
};

TEST(CaptureControl, StartStopAndFailedStartLeaveTheStatesOfTheTable)
{
    // The outcomes differ in small ways: a stop disables CheckBox5 while a failed start leaves it
    // enabled, and Timer4 stays on after a stop but is not turned on by a failed start.
    const Scenario scenarios[] = {
        {"start", true, 1, {1, "停止", true, true, "0001001", " ", " ", "啟動中...\r\n\nCCD熱機中...\r\n\n"}},
        {"stop", true, 2, {0, "啟動", false, false, "0001001", " ", " ", "關閉\r\n\n"}},
        {"failed start", false, 1, {0, "啟動", false, true, "0000001", " ", " ", "攝影機連接失敗...\r\n\n"}},
    };
    for (const Scenario& s : scenarios) {
        FormFixture fx;
        if (s.cameraPresent)
            fx.cameras.answerAt(0);
        fx.startUp();
        TForm1& f = *fx.form;
        // These timers are forced on so that finding them off afterwards proves the press switched
        // them off, and not that they had never run.
        f.Timer1.setEnabled(true);
        f.Timer2.setEnabled(true);
        f.Timer3.setEnabled(true);
        f.Timer5.setEnabled(true);
        std::size_t logFrom = 0;
        for (int press = 0; press < s.presses; ++press) {
            // Taken anew before each press, so that for "stop" the tail leaves out the lines of
            // the start before it.
            logFrom = f.Memo1.text().size();
            fx.pressStartStop();
        }
        EXPECT_EQ(observe(f, logFrom), s.expected) << s.name;
        for (TCheckBox* box : {&f.CheckBox2, &f.CheckBox3, &f.CheckBox4, &f.CheckBox5})
            EXPECT_FALSE(box->checked()) << s.name << " " << box->name();
    }
}

TEST(CaptureControl, OnlyIndexThreeAnswers)
{
    FormFixture fx;
    fx.cameras.answerAt(3, {640, 480});
    fx.startUp();
    fx.pressStartStop();
    // The indexes are tried upwards from 0 and the search ends at the first that answers, so 4 to
    // 9 are not asked.
    EXPECT_EQ(fx.cameras.asked, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(fx.form->state.Capturing, 1);
    EXPECT_EQ(fx.form->Label13.caption(), "640x480");
    EXPECT_EQ(fx.form->state.CaptureWnd->driverIndex(), 3);
}

TEST(CaptureControl, NoCameraTriesTenIndexesThenSaysSo)
{
    FormFixture fx;
    fx.startUp();
    fx.pressStartStop();
    EXPECT_EQ(fx.cameras.asked, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The first box is the notice shown before the press, so the failure is the second.
    ASSERT_EQ(fx.dialogs.boxes.size(), 2u);
    EXPECT_EQ(fx.dialogs.boxes[1].caption, "Varnok....Tarvix5版");
    EXPECT_EQ(fx.dialogs.boxes[1].text, "攝影機連接失敗..");
    EXPECT_EQ(fx.dialogs.boxes[1].icon, BoxIcon::None);
    EXPECT_TRUE(IsWindow(fx.form->state.CaptureWnd.get())) << "the unconnected window stays";
}

TEST(CaptureControl, TheWindowGoesOnWhileTheCameraTakesItsTimeToAnswer)
{
    FormFixture fx;
    auto late = fx.cameras.answerAt(2);
    // Index 2 neither accepts nor refuses until this is cleared, which keeps the search waiting
    // there after 0 and 1 have failed.
    late->unanswered = true;
    fx.startUp();
    const std::size_t logFrom = fx.form->Memo1.text().size();
    fx.pressStartStop();
    EXPECT_EQ(fx.form->Panel1.notice(), "攝影機連接中...");
    EXPECT_EQ(fx.form->BitBtn5.caption(), "啟動");
    const std::string clockShown = fx.form->StatusBar1.panelText(0);
    fx.clock.advance(1000);
    EXPECT_NE(fx.form->StatusBar1.panelText(0), clockShown) << "the status bar's clock goes on meanwhile";
    fx.form->runEvent([&] { fx.form->CheckBox1.setChecked(true); });
    EXPECT_TRUE(fx.form->CheckBox1.checked()) << "a click meanwhile is not lost";
    // The start has logged nothing yet. Its lines wait for the camera's answer and therefore come
    // after the check box's line.
    EXPECT_EQ(fx.form->Memo1.text().substr(logFrom), "傳送訊息...\r\n\n");

    late->unanswered = false;
    // Clearing the flag alone changes nothing in the form; the answer is picked up as the clock
    // moves.
    fx.clock.advance(100);
    EXPECT_EQ(fx.form->BitBtn5.caption(), "停止");
    EXPECT_EQ(fx.form->Panel1.notice(), "");
    EXPECT_EQ(fx.form->Memo1.text().substr(logFrom), "傳送訊息...\r\n\n啟動中...\r\n\nCCD熱機中...\r\n\n")
        << "the start's lines in their order, once the camera answered";
    EXPECT_EQ(fx.cameras.asked, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(fx.form->Timer4.enabled());
    EXPECT_TRUE(fx.form->CheckBox2.enabled());
}

TEST(CaptureControl, APressWhileTheCameraIsConnectingStopsTheStart)
{
    FormFixture fx;
    auto late = fx.cameras.answerAt(0);
    late->unanswered = true;
    fx.startUp();
    fx.pressStartStop();
    fx.clock.advance(500);
    const std::size_t logFrom = fx.form->Memo1.text().size();
    fx.form->runEvent([&] { fx.form->BitBtn3.click(); });
    EXPECT_EQ(fx.form->Memo1.text().substr(logFrom), "") << "no dialog for a camera still answering";
    EXPECT_FALSE(fx.form->Timer1.enabled()) << "and no reference armed without one";
    // While a connection is pending, the button still reads as for a start, but the press means
    // stop: it logs the closing line and takes the notice away.
    fx.pressStartStop();
    EXPECT_EQ(fx.form->Memo1.text().substr(logFrom), "關閉\r\n\n");
    EXPECT_EQ(fx.form->Panel1.notice(), "");
    late->unanswered = false;
    // The camera could answer now. Taking it would start a capture the operator has just called
    // off, so the state, log and Timer4 must stay as they are.
    fx.clock.advance(1000);
    EXPECT_EQ(fx.form->BitBtn5.caption(), "啟動") << "the camera that answers late is not taken";
    EXPECT_EQ(fx.form->state.Capturing, 0);
    EXPECT_EQ(fx.form->Memo1.text().substr(logFrom), "關閉\r\n\n");
    EXPECT_FALSE(fx.form->Timer4.enabled());

    fx.pressStartStop();
    EXPECT_EQ(fx.form->BitBtn5.caption(), "停止") << "and the next press starts afresh";
}

TEST(CaptureControl, SuccessfulStartSetsUpThePreview)
{
    FormFixture fx;
    fx.cameras.answerAt(0);
    fx.startUp();
    fx.pressStartStop();
    const CaptureWindow& window = *fx.form->state.CaptureWnd;
    // The slider stands at 30 pictures a second, and 1000 / 30 in whole numbers is 33 ms.
    EXPECT_EQ(window.previewRateMs(), 33);
    EXPECT_TRUE(window.scale());
    EXPECT_EQ(window.bounds(), (Bounds{0, 0, 320, 240}));
    EXPECT_EQ(fx.form->Timer2.interval(), 333);
    EXPECT_EQ(fx.form->Timer3.interval(), 333);
    EXPECT_EQ(fx.form->Label10.caption(), "30 F/sec");
}

TEST(CaptureControl, NewWindowTakesTheRememberedSizeUntilAStartResizesIt)
{
    FormFixture fx;
    fx.startUp();
    // Set before the first press, because the window is made during a start and takes its size
    // then.
    fx.form->state.WindowWidth = 640;
    fx.form->state.WindowHeight = 480;
    fx.pressStartStop();  // no camera: the window keeps the size it was made with
    EXPECT_EQ(fx.form->state.CaptureWnd->bounds(), (Bounds{0, 0, 640, 480}));

    fx.cameras.answerAt(5);
    // Now a camera answers, and the successful start replaces the remembered 640 by 480 with the
    // preview's own bounds.
    fx.pressStartStop();
    EXPECT_EQ(fx.form->state.CaptureWnd->bounds(), (Bounds{0, 0, 320, 240}));
}

TEST(CaptureControl, PreviewIntervalFollowsTheSlider)
{
    // The interval is 1000 / position rounded down: 7 gives 142, not 142.86.
    const std::pair<int, int> positionToMs[] = {{1, 1000}, {7, 142}, {30, 33}};
    for (auto [position, ms] : positionToMs) {
        FormFixture fx;
        fx.cameras.answerAt(0);
        fx.startUp();
        fx.form->TrackBar1.setPosition(position);
        fx.pressStartStop();
        EXPECT_EQ(fx.form->state.CaptureWnd->previewRateMs(), ms) << "at start, slider " << position;

        // Setting the position a bar already has runs no handler, so the slider is first moved
        // away: to 1 if the case is 30, otherwise to 30.
        fx.form->TrackBar1.setPosition(position == 30 ? 1 : 30);
        fx.form->TrackBar1.setPosition(position);
        EXPECT_EQ(fx.form->state.CaptureWnd->previewRateMs(), ms) << "moved while previewing, slider " << position;
        EXPECT_EQ(fx.form->Label10.caption(), std::to_string(position) + " F/sec");
    }
}

TEST(CaptureControl, SliderMovedWhileStoppedIsOnlyRemembered)
{
    FormFixture fx;
    fx.cameras.answerAt(0);
    fx.startUp();
    // A start and a stop leave a window that still holds the rate last sent, which shows whether
    // the later move of the slider reached it.
    fx.pressStartStop();
    fx.pressStartStop();
    fx.form->TrackBar1.setPosition(7);
    EXPECT_EQ(fx.form->state.PreviewFps, 7);
    EXPECT_EQ(fx.form->Label10.caption(), "7 F/sec");
    EXPECT_EQ(fx.form->state.CaptureWnd->previewRateMs(), 33) << "nothing sent while stopped";
    fx.pressStartStop();
    EXPECT_EQ(fx.form->state.CaptureWnd->previewRateMs(), 142) << "the next start sends it";
}

TEST(CaptureControl, StopReleasesTheCameraAndStartWorksAgain)
{
    FormFixture fx;
    auto feed = fx.cameras.answerAt(0);
    fx.startUp();
    fx.pressStartStop();
    fx.pressStartStop();
    EXPECT_FALSE(feed->isOpen);
    // Turned on between the stop and the next start, to show that a start does not reset it.
    fx.form->Timer6.setEnabled(true);
    fx.pressStartStop();
    EXPECT_TRUE(feed->isOpen);
    EXPECT_EQ(fx.form->state.Capturing, 1);
    EXPECT_TRUE(fx.form->Timer6.enabled()) << "start and stop leave the snapshot timer alone";
}

TEST(CaptureControl, DialogButtonsWithoutARunningCameraArmNothingAndStartStillStarts)
{
    FormFixture fx;
    fx.cameras.answerAt(0);
    fx.startUp();
    const auto boxes = fx.dialogs.boxes.size();
    // Each click runs as an event of its own, as two separate presses by the operator would.
    auto pressBoth = [&] {
        fx.form->runEvent([&] { fx.form->BitBtn2.click(); });
        fx.form->runEvent([&] { fx.form->BitBtn3.click(); });
    };
    pressBoth();
    // Both presses are logged even with no window; the size reads 0x0 because no camera has given
    // one yet.
    EXPECT_EQ(fx.form->Memo1.text(), "選擇設備設定\r\n\n設備設定\r\n\n影像解析度改為0x0\r\n\n");
    EXPECT_EQ(fx.dialogs.offeredSources.size() + fx.dialogs.offeredSizes.size(), 0u) << "no dialog without a window";
    EXPECT_FALSE(fx.form->Timer1.enabled()) << "no reference to sample without a camera";
    // Far longer than the warm-up, so a timer armed by mistake would have fired and its failed
    // grab would have shown a box.
    fx.clock.advance(20000);
    EXPECT_EQ(fx.dialogs.boxes.size(), boxes) << "no grab fails";
    EXPECT_EQ(fx.form->state.ReferenceTaken, 0);

    fx.pressStartStop();
    EXPECT_EQ(fx.form->state.Capturing, 1);
    EXPECT_EQ(fx.form->BitBtn5.caption(), "停止");
    fx.form->runEvent([&] { fx.form->CheckBox2.setChecked(true); });
    fx.clock.advance(7000);
    // Counted and not just searched for: a second line would mean that a reference armed by the
    // earlier presses was sampled as well.
    EXPECT_EQ(countOf(fx.form->Memo1.text(), "熱機完成..樣本取樣完畢"), 1u) << "the warm-up samples the reference";
    EXPECT_EQ(fx.dialogs.boxes.size(), boxes);

    fx.pressStartStop();  // stopped, with the window left
    // Repeated because this state differs from the first: a window exists but its camera is
    // closed, so testing for the window alone would not be enough to hold the timer back.
    pressBoth();
    EXPECT_FALSE(fx.form->Timer1.enabled()) << "nor after a stop";
    fx.clock.advance(20000);
    EXPECT_EQ(fx.dialogs.boxes.size(), boxes);
}

TEST(CaptureControl, FormatDialogLogsTheNewSize)
{
    FormFixture fx;
    fx.cameras.answerAt(0, {320, 240});
    fx.startUp();
    fx.pressStartStop();
    // Turned on by hand to show that a new size ends the measuring. The old reference has the old
    // size, so Timer1 is armed to sample another.
    fx.form->Timer2.setEnabled(true);
    fx.dialogs.sizeAnswer = FrameSize{640, 480};
    fx.form->runEvent([&] { fx.form->BitBtn3.click(); });
    EXPECT_EQ(fx.form->Label13.caption(), "640x480");
    EXPECT_EQ(fx.form->state.WindowWidth, 640);
    EXPECT_EQ(fx.form->state.WindowHeight, 480);
    EXPECT_NE(fx.form->Memo1.text().find("設備設定\r\n\n影像解析度改為640x480\r\n\n"), std::string::npos);
    EXPECT_FALSE(fx.form->Timer2.enabled());
    EXPECT_TRUE(fx.form->Timer1.enabled());
}

TEST(CaptureControl, CompressorButtonEnablesCompressedModeOnlyWhileMonitoring)
{
    FormFixture fx;
    fx.cameras.answerAt(0);
    fx.startUp();
    fx.pressStartStop();
    fx.form->runEvent([&] { fx.form->BitBtn4.click(); });
    // The dialog opens even without monitoring, as the count below shows, but the choice is not
    // recorded then.
    EXPECT_FALSE(fx.form->CheckBox5.enabled());
    EXPECT_EQ(fx.form->state.CompressorChosen, 0);
    EXPECT_EQ(fx.dialogs.compressionDialogs, 1);

    fx.form->CheckBox2.setChecked(true);
    fx.form->runEvent([&] { fx.form->BitBtn4.click(); });
    EXPECT_TRUE(fx.form->CheckBox5.enabled());
    EXPECT_EQ(fx.form->state.CompressorChosen, 1);

    // Unticking monitoring and pressing again must not take back a choice made earlier.
    fx.form->CheckBox2.setChecked(false);
    fx.form->runEvent([&] { fx.form->BitBtn4.click(); });
    EXPECT_EQ(fx.form->state.CompressorChosen, 1) << "once chosen, it stays";
}

TEST(CaptureControl, SaveFolderButton)
{
    TempFolder camera;
    FormFixture fx;
    fx.startUp();
    fx.dialogs.folderAnswer = camera.path().string();
    // Drops the notice of the start-up, so that the check for no boxes covers the button alone.
    fx.dialogs.boxes.clear();
    fx.form->runEvent([&] { fx.form->BitBtn1.click(); });
    EXPECT_EQ(fx.dialogs.folderTitles.at(0), "選擇所要儲存的目錄，預設值為 /home/tester/");
    EXPECT_EQ(fx.form->Edit4.text(), camera.path().string());
    EXPECT_EQ(fx.form->state.SavePath, camera.path().string());
    EXPECT_TRUE(fx.dialogs.boxes.empty());

    fx.dialogs.folderAnswer = "";
    fx.form->runEvent([&] { fx.form->BitBtn1.click(); });
    EXPECT_EQ(fx.form->Edit4.text(), "");
    EXPECT_EQ(fx.form->state.SavePath, "");
}

TEST(CaptureControl, AFolderThatCannotBeWrittenIsRefusedAndThePreviousOneStays)
{
    TempFolder folder;
    const fs::path file = folder.path() / "notes.txt";
    std::ofstream(file) << "x";
    const fs::path locked = folder.path() / "locked";
    fs::create_directory(locked);
    const Immutable immutable(locked);
    FormFixture fx;
    fx.startUp();
    // Sets a known good folder first; after each refusal the path and the edit field must still
    // show it.
    fx.form->useSaveFolder(folder.path().string());
    // A plain file and a path that does not exist: neither is a folder that can take pictures.
    std::vector<fs::path> refused{file, folder.path() / "gone"};
    // Added only if the lock took hold. Otherwise the folder could be written, it would be
    // accepted, and the refusal expected below would be wrong.
    if (immutable.held())
        refused.push_back(locked);
    for (const fs::path& chosen : refused) {
        fx.dialogs.boxes.clear();
        fx.dialogs.folderAnswer = chosen.string();
        fx.form->runEvent([&] { fx.form->BitBtn1.click(); });
        ASSERT_EQ(fx.dialogs.boxes.size(), 1u) << chosen;
        EXPECT_EQ(fx.dialogs.boxes[0].text, "無法寫入此目錄，請選擇其他目錄: " + chosen.string());
        EXPECT_EQ(fx.dialogs.boxes[0].icon, BoxIcon::Stop);
        EXPECT_TRUE(fx.form->Memo1.text().ends_with(fx.dialogs.boxes[0].text + "\r\n\n")) << "logged too";
        EXPECT_EQ(fx.form->state.SavePath, folder.path().string()) << chosen;
        EXPECT_EQ(fx.form->Edit4.text(), folder.path().string()) << chosen;
    }
}

TEST(GrabFrame, FillsTheHolderWithAFreshFrame)
{
    FormFixture fx;
    // A width that needs filler: 321 pixels are 963 bytes, which the stride rounds up to 964.
    auto feed = fx.cameras.answerAt(0, {321, 2});
    fx.startUp();
    fx.pressStartStop();
    fx.form->GrabFrame(fx.form->Image2, true);
    const auto* frame = std::get_if<Frame24>(&fx.form->Image2.picture);
    // get_if gives null when the picture holds another type, so this has to stop the test before
    // the pointer is used.
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width(), 321);
    EXPECT_EQ(frame->stride(), 964);
}

TEST(GrabFrame, FailsClearlyWithoutAWindowAndTakesTheFrameAtHandWithoutAFreshOne)
{
    FormFixture fx;
    auto feed = fx.cameras.answerAt(0);
    fx.startUp();
    // No start has been pressed, so there is no capture window yet and the grab must throw instead
    // of leaving an old or empty picture behind unnoticed.
    EXPECT_THROW(fx.form->GrabFrame(fx.form->Image1, true), CaptureError);

    fx.pressStartStop();
    fx.form->GrabFrame(fx.form->Image1, true);
    const Picture before = fx.form->Image1.picture;
    // Asks for a fresh frame although the feed has delivered none since the last grab. The grab
    // then returns the same picture and does not throw; only deliverNext() makes the next one
    // differ.
    fx.form->GrabFrame(fx.form->Image2, true);
    EXPECT_EQ(fx.form->Image2.picture, before) << "no newer frame: the one at hand, as a capture driver gives";
    feed->deliverNext();
    fx.form->GrabFrame(fx.form->Image2, true);
    EXPECT_NE(fx.form->Image2.picture, before);
}

TEST(CaptureControl, TheChosenCameraSizeAndCompressorServeEveryStart)
{
    FormFixture fx;
    fx.cameras.answerAt(0);
    // Both cameras answer, so a later start that searched from 0 again would end at index 0.
    // Finding index 2 after the restart shows that the choice was used.
    fx.cameras.answerAt(2);
    fx.startUp();
    fx.pressStartStop();
    fx.dialogs.sourceAnswer = 2;
    fx.dialogs.sizeAnswer = FrameSize{640, 480};
    fx.dialogs.compressionAnswer = Compression{VideoCodec::MotionJpeg, 50};
    // The three dialogs run inside one event, so the size and the compressor are chosen right
    // after the camera was changed, with no clock step between them.
    fx.form->runEvent([&] {
        fx.form->BitBtn2.click();
        fx.form->BitBtn3.click();
        fx.form->BitBtn4.click();
    });
    EXPECT_TRUE(fx.form->cameraChoice == (CameraChoice{2, {640, 480}, {VideoCodec::MotionJpeg, 50}}));

    fx.pressStartStop();  // stop
    fx.pressStartStop();  // and start again
    const CaptureWindow& window = *fx.form->state.CaptureWnd;
    EXPECT_EQ(window.driverIndex(), 2);
    EXPECT_EQ(fx.form->Label13.caption(), "640x480");
    EXPECT_TRUE(window.compression() == (Compression{VideoCodec::MotionJpeg, 50}));
}

// The driver's dialogs, where the camera they choose answers late: the
// window goes on meanwhile, and the rest of the press follows the answer.
TEST(CaptureControl, ACameraChosenInADialogOpensWithoutHoldingTheWindow)
{
    struct Case {
        const char* name;
        // A pointer to member lets both buttons share one test body: BitBtn2 changes to another
        // camera, BitBtn3 gives the current one another size.
        TBitBtn TForm1::*button;
        int chosenIndex;
        FrameSize chosenSize;
    };
    for (const Case& c : {Case{"選擇設備", &TForm1::BitBtn2, 2, {640, 480}}, Case{"設定設備", &TForm1::BitBtn3, 0, {640, 480}}}) {
        FormFixture fx;
        auto first = fx.cameras.answerAt(0, {320, 240});
        auto other = fx.cameras.answerAt(2, {640, 480});
        fx.startUp();
        fx.pressStartStop();
        ASSERT_EQ(fx.form->Label13.caption(), "320x240") << c.name;
        fx.dialogs.sourceAnswer = c.chosenIndex;
        fx.dialogs.sizeAnswer = c.chosenSize;
        // The feed that must answer after the dialog: camera 2 when the source changes, or camera
        // 0 again when only its size does.
        const auto late = c.chosenIndex == 2 ? other : first;
        late->unanswered = true;

        // Were the press to wait for the camera, the deadline, far beyond
        // any slow machine, lets the test say so.
        auto press = std::async(std::launch::async, [&] { fx.form->runEvent([&] { (fx.form.get()->*c.button).click(); }); });
        const bool returned = press.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        // Cleared before the assertion so that a press still blocked can finish. The future of
        // std::async waits in its destructor, so leaving the test with the camera unanswered would
        // hang it instead of failing it.
        late->unanswered = false;
        ASSERT_TRUE(returned) << c.name << ": the press waited for the camera";
        EXPECT_EQ(fx.form->Panel1.notice(), "攝影機連接中...") << c.name;
        EXPECT_FALSE(fx.form->Timer1.enabled()) << c.name << ": no reference before the camera answered";
        // The old size stays on show until the camera has answered, since the new one is not in
        // force before that.
        EXPECT_EQ(fx.form->Label13.caption(), "320x240") << c.name;

        // One short step of the clock takes up the answer and runs the rest of the press: notice
        // away, new size shown, reference timer armed.
        fx.clock.advance(100);
        EXPECT_EQ(fx.form->Panel1.notice(), "") << c.name;
        EXPECT_EQ(fx.form->Label13.caption(), "640x480") << c.name;
        EXPECT_TRUE(fx.form->Timer1.enabled()) << c.name;
        EXPECT_EQ(fx.form->state.CaptureWnd->driverIndex(), c.chosenIndex) << c.name;
        EXPECT_TRUE(late->isOpen) << c.name;
    }
}

}  // namespace
}  // namespace varnok::test
