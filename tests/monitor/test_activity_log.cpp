/*
 * Drives the memo, check box and track bar controls from code and checks the text, notifications
 * and handler calls that follow. The memo tests fix the separator after a message, the bound on
 * the kept text and what an observer hears. The others expect a handler to run on a real change of
 * state or position, and not when the same value is set again.
 */
#include "support/FormFixture.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

TEST(ActivityLog, EveryAppendAddsMessageCrLfLf)
{
    TMemo memo{"Memo1", {}};
    memo.append("傳送訊息...");
    EXPECT_EQ(memo.text(), "傳送訊息...\r\n\n");
    memo.append("M2");
    EXPECT_EQ(memo.text(), "傳送訊息...\r\n\nM2\r\n\n");
}

TEST(ActivityLog, AMonthOfLinesKeepsTheNewestWholeMessagesInBoundedMemory)
{
    TMemo memo{"Memo1", {}};
    const std::string line(100, 'x');
    // Each message takes 104 to 108 bytes with its separator, so about three times the limit is
    // appended and old text has to go.
    for (int i = 0; i < 30000; ++i)
        memo.append(line + std::to_string(i));
    const std::size_t mebibyte = 1 << 20;
    EXPECT_LE(memo.text().size(), mebibyte);
    // Allows old text to be dropped up to a quarter of the limit at a time; the 200 covers the
    // rest of a message cut through, which is at most 108 bytes.
    EXPECT_GT(memo.text().size(), mebibyte / 4 * 3 - 200);
    EXPECT_EQ(memo.text().substr(0, 100), line) << "the first message kept is whole";
    EXPECT_TRUE(memo.text().ends_with(line + "29999\r\n\n"));
}

TEST(ActivityLog, ViewIsToldOnlyTheAppendedMessage)
{
    struct Recorder : ControlObserver {
        void controlChanged() override { ++changes; }
        void textAppended(std::string_view message) override { appended.emplace_back(message); }
        int changes = 0;
        std::vector<std::string> appended;
    } view;
    TMemo memo{"Memo1", {}};
    memo.setObserver(&view);
    memo.append("a");
    memo.append("b");
    EXPECT_EQ(view.appended, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(view.changes, 0);
}

TEST(CheckBoxes, TickingFromCodeRunsTheClickHandlerOncePerChange)
{
    FormFixture fx;
    TForm1& f = *fx.form;

    f.CheckBox1.setChecked(true);
    EXPECT_EQ(f.Memo1.text(), "傳送訊息...\r\n\n");
    EXPECT_FALSE(f.Edit1.enabled());
    EXPECT_FALSE(f.Edit2.enabled());

    f.CheckBox1.setChecked(true);
    EXPECT_EQ(f.Memo1.text(), "傳送訊息...\r\n\n") << "same state: no handler";

    f.CheckBox1.setChecked(false);
    EXPECT_EQ(f.Memo1.text(), "傳送訊息...\r\n\n取消傳送訊息...\r\n\n");
    EXPECT_TRUE(f.Edit1.enabled());
    EXPECT_TRUE(f.Edit2.enabled());
}

TEST(CheckBoxes, UntickingAnUntickedBoxRunsNothing)
{
    FormFixture fx;
    fx.startUp();
    for (TCheckBox* box : fx.form->checkBoxes())
        box->setChecked(false);
    EXPECT_EQ(fx.form->Memo1.text(), "");
}

TEST(TrackBars, NewPositionRunsOnChangeAndIsClampedToTheRange)
{
    TTrackBar bar{"TrackBar1", {}, 1, 30, 30};
    int changes = 0;
    bar.OnChange = [&] { ++changes; };
    bar.setPosition(30);
    EXPECT_EQ(changes, 0);
    // 0 is raised to 1 and 99 lowered to 30. Both move the bar, which makes the two changes
    // counted below.
    bar.setPosition(0);
    EXPECT_EQ(bar.position(), 1);
    bar.setPosition(99);
    EXPECT_EQ(bar.position(), 30);
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace varnok::test
