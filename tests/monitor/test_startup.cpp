/*
 * Starts the form in virtual time and checks the state an operator finds: labels, edits, timers
 * and stored numbers, then the notice, the window caption and the recordings left over from a
 * crash. Each test builds its own fixture, so nothing carries over between them. Whatever start-up
 * is to find, such as a save folder or a callback for the open notice, has to be set before
 * startUp runs. The notice is modal, so callbacks set on the fake dialogs see the form half way
 * through starting. The repair of recordings finishes later and is waited for through the log.
 */
#include "monitor/WindowTexts.h"
#include "support/AviSources.h"
#include "support/FormFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace varnok::test {
namespace {

// One row of the start-up table. The value is fetched by a function, so it is read when the row is
// checked, and everything is compared as text so that captions, numbers and flags fit into one
// table.
struct Expectation {
    const char* what;
    std::function<std::string(TForm1&)> actual;
    std::string expected;
};

// Turns a flag into text so that it can stand in a table row.
std::string yesNo(bool value)
{
    return value ? "yes" : "no";
}

TEST(StartUp, WindowHoldsTheStoredSettingsOnceShown)
{
    FormFixture fx;
    fx.startUp();
    TForm1& f = *fx.form;

    const std::vector<Expectation> table = {
        {"Label10", [](TForm1& f) { return f.Label10.caption(); }, "30 F/sec"},
        {"Label11", [](TForm1& f) { return f.Label11.caption(); }, "3 F/sec"},
        {"Label17", [](TForm1& f) { return f.Label17.caption(); }, "3 F/sec"},
        {"Label1", [](TForm1& f) { return f.Label1.caption(); }, "12   24"},
        {"Edit9", [](TForm1& f) { return f.Edit9.text(); }, "12   24"},
        {"Label13", [](TForm1& f) { return f.Label13.caption(); }, "No image"},
        {"Label9", [](TForm1& f) { return f.Label9.caption(); }, "    "},
        {"Label29", [](TForm1& f) { return f.Label29.caption(); }, "    "},
        {"Edit4", [](TForm1& f) { return f.Edit4.text(); }, kHomeFolder},
        {"Edit7", [](TForm1& f) { return f.Edit7.text(); }, "1000"},
        {"Edit3", [](TForm1& f) { return f.Edit3.text(); }, "10"},
        {"BitBtn5", [](TForm1& f) { return f.BitBtn5.caption(); }, "啟動"},
        {"Memo1", [](TForm1& f) { return f.Memo1.text(); }, ""},
        {"Timer2 interval", [](TForm1& f) { return std::to_string(f.Timer2.interval()); }, "333"},
        {"Timer1 interval", [](TForm1& f) { return std::to_string(f.Timer1.interval()); }, "6000"},
        {"Timer3 interval", [](TForm1& f) { return std::to_string(f.Timer3.interval()); }, "50"},
        {"Timer4 interval", [](TForm1& f) { return std::to_string(f.Timer4.interval()); }, "500"},
        {"Timer5 interval", [](TForm1& f) { return std::to_string(f.Timer5.interval()); }, "10000"},
        {"Timer6 interval", [](TForm1& f) { return std::to_string(f.Timer6.interval()); }, "1000"},
        {"Timer7 interval", [](TForm1& f) { return std::to_string(f.Timer7.interval()); }, "250"},
        {"only Timer7 enabled",
         [](TForm1& f) {
             std::string enabled;
             // One digit for each timer, in the order Timer1 to Timer7, so a mismatch shows at
             // once which timer is on. The seventh digit belongs to the status bar's clock.
             for (const TTimer* t : {&f.Timer1, &f.Timer2, &f.Timer3, &f.Timer4, &f.Timer5, &f.Timer6, &f.Timer7})
                 enabled += t->enabled() ? '1' : '0';
             return enabled;
         },
         "0000001"},
        {"PreviewFps", [](TForm1& f) { return std::to_string(f.state.PreviewFps); }, "30"},
        {"DetectFps", [](TForm1& f) { return std::to_string(f.state.DetectFps); }, "3"},
        {"ScoreThreshold", [](TForm1& f) { return std::to_string(f.state.ScoreThreshold); }, "12"},
        {"ProductThreshold", [](TForm1& f) { return std::to_string(f.state.ProductThreshold); }, "24"},
        {"other numbers",
         [](TForm1& f) {
             const MonitorState& s = f.state;
             // Numbers that start at zero are added up into one row. The mean is printed apart
             // because it is a float, which to_string writes with six decimals.
             return std::to_string(s.Capturing + s.CompressorChosen + s.ReferenceTaken + s.RecordArmed +
                                   s.WindowWidth + s.WindowHeight + s.MeanShift + s.PercentShift + s.ChangeScore +
                                   s.ChangeProduct + s.VideoFormat.bmiHeader.biWidth +
                                   s.VideoFormat.bmiHeader.biHeight) +
                    "/" + std::to_string(s.ReferenceMean);
         },
         "0/0.000000"},
        {"SavePath", [](TForm1& f) { return f.state.SavePath; }, ""},
        {"no capture window", [](TForm1& f) { return yesNo(f.state.CaptureWnd != nullptr); }, "no"},
        {"DoubleBuffered", [](TForm1& f) { return yesNo(f.DoubleBuffered); }, "yes"},
    };
    // EXPECT and not ASSERT, so one wrong row does not hide the rows after it; the label says
    // which one failed.
    for (const auto& row : table)
        EXPECT_EQ(row.actual(f), row.expected) << row.what;

    for (TCheckBox* box : f.checkBoxes()) {
        EXPECT_FALSE(box->checked()) << box->name();
        EXPECT_TRUE(box->enabled()) << box->name();
    }
    for (TEdit* edit : f.edits())
        EXPECT_TRUE(edit->enabled()) << edit->name();
    for (TBitBtn* button : f.buttons())
        EXPECT_TRUE(button->enabled()) << button->name();
}

TEST(StartUp, NoticeComesFirstWithItsCaptionIconAndTwoLines)
{
    FormFixture fx;
    std::string label10WhileOpen;
    // Runs while the notice is open and keeps what the label says at that moment. It still holds
    // its own name as text, which shows that the rates were not filled in yet.
    fx.dialogs.whileOpen = [&] { label10WhileOpen = fx.form->Label10.caption(); };
    fx.startUp();

    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fx.dialogs.boxes[0].caption, "注意");
    EXPECT_EQ(fx.dialogs.boxes[0].text, "此為對應Tarvix 5.0專用版本\n原始碼皆由Tarvix5.0B12.34重新編譯。");
    EXPECT_EQ(fx.dialogs.boxes[0].icon, BoxIcon::Question);
    EXPECT_EQ(label10WhileOpen, "Label10") << "the rates are filled only after the notice is closed";
}

TEST(StartUp, StatusBarClockRunsWhileTheNoticeIsOpen)
{
    FormFixture fx;
    // A second passes inside the open box. The clock panel moves from 09:07:03 to 09:07:04, so the
    // refresh timer has to be running before the notice is shown and must not wait for it to
    // close.
    fx.dialogs.whileOpen = [&] { fx.clock.advance(1000); };
    fx.startUp();

    EXPECT_EQ(fx.form->StatusBar1.panelText(0), "2008年03月05日09點07分04秒");
    EXPECT_EQ(fx.form->StatusBar1.panelText(1), "    ");
    EXPECT_EQ(fx.form->StatusBar1.panelText(2), std::string("存檔路徑 ") + kHomeFolder);
}

TEST(StartUp, CaptionAndTitle)
{
    const std::string caption = windowCaption();
    const std::string head = "(￣y▽￣)╭ Varnok      Tarvix5版";
    // ASSERT, because the checks below index the caption just past the blanks; the size has to be
    // greater, not equal, for that character to exist.
    ASSERT_GT(caption.size(), head.size() + 111);
    EXPECT_EQ(caption.substr(0, head.size()), head);
    EXPECT_EQ(caption.substr(head.size(), 111), std::string(111, ' '));
    EXPECT_NE(caption[head.size() + 111], ' ') << "the closing credit follows 111 blanks exactly";
    EXPECT_EQ(kApplicationTitle, "Varnok....Tarvix5版");
}

// A crash left one recording with frames and one without; the window is
// shown and answers while they are dealt with.
TEST(StartUp, UnfinishedRecordingsAreRepairedOrRemovedAndSaidInTheLog)
{
    TempFolder folder;
    const std::string clip = unfinishedClip(12);  // 11 whole frames and a torn one
    saveText(folder.path() / "2008-03-05(09-07-03).avi", clip);
    // Cut 100 bytes after the start of the movi list, where the frames are stored. That leaves the
    // headers and less than one whole frame, so there is nothing to rescue.
    saveText(folder.path() / "2008-03-05(09-07-04).avi", clip.substr(0, clip.find("movi") + 100));
    FormFixture fx;
    // The folder has to be set before startUp, since that is when leftover recordings are looked
    // for.
    fx.form->state.SavePath = folder.path().string();
    fx.startUp();

    // Both log lines, the repair and the removal, contain this word once, so a count of two means
    // both files have been dealt with. On a timeout the log is printed.
    ASSERT_TRUE(fx.waitFor([&] { return countOf(fx.form->Memo1.text(), "影片") == 2; }, std::chrono::seconds(60)))
        << fx.form->Memo1.text();
    const std::string log = fx.form->Memo1.text();
    EXPECT_NE(log.find("修復影片 2008-03-05(09-07-03).avi (11 格)"), std::string::npos) << log;
    EXPECT_NE(log.find("刪除沒有完整畫格的影片 2008-03-05(09-07-04).avi"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(folder.path() / "2008-03-05(09-07-04).avi"));
    // Reads the repaired file with a video tool instead of trusting the log: the eleven whole
    // frames are there and the torn twelfth is gone.
    EXPECT_EQ(probeVideo((folder.path() / "2008-03-05(09-07-03).avi").string(), "nb_read_frames"), "nb_read_frames=11\n");
}

}  // namespace
}  // namespace varnok::test
