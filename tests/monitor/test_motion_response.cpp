/*
 * Checks what the form does with a motion measurement: whether it counts as a change, and what
 * that sends, starts or stops. The table test sets measures and ticks by hand and lets Timer3
 * elapse once, then reads the label, the timers and the message count. Another test goes through a
 * simulated room to show that a quiet measurement must come before a change can record. The rest
 * cover the text that gives the snapshot interval and the controls that the mode boxes lock.
 */
#include "support/MonitoringFixture.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

// Rows fill this by position, so moving one of the flags would shift their meaning without a
// compile error. compressedRunning becomes Timer5's enabled state and armed becomes RecordArmed.
struct Before {
    int score, product;
    bool compressedRunning, messages, armed, snapshots, clip, compressed;
};
// warnings counts the messages started; messages is whether CheckBox1 is still ticked afterwards,
// since sending a warning unticks it.
struct After {
    std::string state;
    int warnings;
    bool messages, armed, snapshotTimer;
    int snapshotInterval;
};
struct Row {
    const char* name;
    Before before;
    After after;
};

// One run of the response on the given measures; thresholds are 12 and 24.
// The snapshot timer runs beforehand at 1000 ms; Edit7 holds 700. The screen
// is kept on, so that every branch resets the screen saver.
TEST(MotionResponse, DecisionAndDispatch)
{
    // Both measures must reach their thresholds: 12 and 24 is a change, 12 and 23 is quiet. Quiet
    // arms the next change and stops Timer6, unless a compressed recording is running, which is
    // treated like a change but still arms. As Timer6 starts out enabled at 1000 ms, true with
    // 1000 means it was left alone, while 700 shows that the snapshot branch read Edit7.
    const Row rows[] = {
        {"equal to both thresholds is a change", {12, 24, false, false, true, true, false, false},
         {"錄影中", 0, false, true, true, 700}},
        {"product one short is quiet", {12, 23, false, false, true, true, false, false},
         {"待命", 0, false, true, false, 1000}},
        {"score one short is quiet", {11, 24, false, false, false, true, false, false},
         {"待命", 0, false, true, false, 1000}},
        {"a change while disarmed starts nothing", {40, 80, false, false, false, true, false, false},
         {"錄影中", 0, false, false, true, 1000}},
        {"a change with no mode ticked", {40, 80, false, false, true, false, false, false},
         {"錄影中", 0, false, true, true, 1000}},
        {"a change sends the warning once", {40, 80, false, true, false, false, false, false},
         {"錄影中", 1, false, false, true, 1000}},
        {"quiet during a compressed recording", {0, 0, true, true, false, false, false, false},
         {"錄影中", 1, false, true, true, 1000}},
        {"quiet during a compressed recording, messages off", {0, 0, true, false, false, false, false, false},
         {"錄影中", 0, false, true, true, 1000}},
        {"quiet without a recording sends nothing", {0, 0, false, true, false, false, false, false},
         {"待命", 0, true, true, false, 1000}},
        {"snapshots come before clips", {40, 80, false, false, true, true, true, false},
         {"錄影中", 0, false, true, true, 700}},
        {"clips come before compressed recordings", {40, 80, false, false, true, false, true, true},
         {"錄影中", 0, false, true, true, 1000}},
    };
    for (const Row& row : rows) {
        // A new fixture for each row, so that the message and pulse counts start from zero.
        FormFixture fx;
        fx.startUp();
        TForm1& f = *fx.form;
        f.keepScreenOn(true);
        const Before& b = row.before;
        f.Edit7.setText("700");
        f.state.ChangeScore = b.score;
        f.state.ChangeProduct = b.product;
        f.state.RecordArmed = b.armed ? 1 : 0;
        f.Timer5.setEnabled(b.compressedRunning);
        f.CheckBox1.setChecked(b.messages);
        f.CheckBox3.setChecked(b.snapshots);
        f.CheckBox4.setChecked(b.clip);
        f.CheckBox5.setChecked(b.compressed);
        f.Timer6.setEnabled(true);
        // Timer3 runs the response and is enabled last, when the whole state is in place. The 50
        // ms let it elapse, while Timer6 at 1000 ms cannot.
        f.Timer3.setEnabled(true);
        fx.clock.advance(50);

        const After& a = row.after;
        EXPECT_EQ(f.Label29.caption(), a.state) << row.name;
        EXPECT_EQ(static_cast<int>(fx.messenger.started.size()), a.warnings) << row.name;
        EXPECT_EQ(f.CheckBox1.checked(), a.messages) << row.name;
        EXPECT_EQ(f.state.RecordArmed, a.armed ? 1 : 0) << row.name;
        EXPECT_EQ(f.Timer6.enabled(), a.snapshotTimer) << row.name;
        EXPECT_EQ(f.Timer6.interval(), a.snapshotInterval) << row.name;
        EXPECT_FALSE(f.Timer3.enabled()) << row.name;
        EXPECT_EQ(fx.activity.pulses, 1) << row.name;
        // Unticking CheckBox1 follows the sending, so its cancel line must be the last in the log,
        // and Edit1 is open for editing again.
        if (a.warnings > 0) {
            EXPECT_TRUE(f.Memo1.text().ends_with("取消傳送訊息...\r\n\n")) << row.name;
            EXPECT_TRUE(f.Edit1.enabled());
        }
    }
}

TEST(MotionResponse, TheFirstChangeAfterStartUpRecordsNothing)
{
    Monitoring m;
    m.tickMonitoring(true);
    m.form->runEvent([&] { m.form->CheckBox3.setChecked(true); });
    m.whenLogged(kSampled, 7000);
    m.level = 40;  // someone walks in right after the reference was taken
    m.clock.advance(3000);
    EXPECT_EQ(m.form->Label29.caption(), "錄影中");
    EXPECT_FALSE(m.form->Timer6.enabled()) << "no quiet measurement yet: nothing armed";

    // Back at the quiet level, a measurement arms the response, so the next drop to 40 starts the
    // snapshots that the first one could not.
    m.level = 100;
    m.clock.advance(1000);
    EXPECT_EQ(m.form->Label29.caption(), "待命");
    m.level = 40;
    m.clock.advance(700);
    EXPECT_TRUE(m.form->Timer6.enabled()) << "the change after a quiet one starts snapshots";
}

TEST(MotionResponse, ASnapshotIntervalThatIsNoNumberIsShownAndTheResponseStops)
{
    FormFixture fx;
    fx.startUp();
    TForm1& f = *fx.form;
    f.Edit7.setText("abc");
    f.CheckBox3.setChecked(true);
    fx.respondToArmedChange();
    // The first box is the start-up notice, the second the failed conversion. Timer6 stays off
    // because the interval is read before it is started, and Timer3 is already off, so the error
    // does not repeat.
    ASSERT_EQ(fx.dialogs.boxes.size(), 2u);
    EXPECT_EQ(fx.dialogs.boxes[1].text, "'abc' is not a valid floating point value");
    EXPECT_FALSE(f.Timer3.enabled());
    EXPECT_FALSE(f.Timer6.enabled());
}

TEST(MotionResponse, SnapshotIntervalTexts)
{
    struct Case {
        const char* text;
        int interval;
    };
    // Fractions are cut, not rounded: 250.7 gives 250 and 0.5 gives 0. A negative text is no error
    // either: -5 becomes the largest int, a wait of almost 25 days. The timer is enabled in each
    // case.
    for (const Case& c : {Case{"1000", 1000}, Case{"250.7", 250}, Case{"0.5", 0}, Case{"-5", 2147483647}}) {
        FormFixture fx;
        fx.startUp();
        fx.form->Edit7.setText(c.text);
        fx.form->CheckBox3.setChecked(true);
        fx.respondToArmedChange();
        EXPECT_EQ(fx.form->Timer6.interval(), c.interval) << c.text;
        EXPECT_TRUE(fx.form->Timer6.enabled()) << c.text;
    }
}

TEST(SnapshotMode, SwitchTable)
{
    FormFixture fx;
    fx.startUp();
    TForm1& f = *fx.form;
    f.CheckBox3.setChecked(true);
    EXPECT_TRUE(f.Memo1.text().ends_with("抓圖模式...每1000毫秒(ms) 抓一張圖片\r\n\n"));
    EXPECT_FALSE(f.CheckBox5.enabled());
    EXPECT_FALSE(f.Edit7.enabled());

    f.CheckBox4.setChecked(true);
    // Taken after the clip mode is ticked, so that the comparison covers only the unticking of
    // CheckBox3.
    const std::string log = f.Memo1.text();
    f.CheckBox3.setChecked(false);
    EXPECT_EQ(f.Memo1.text(), log) << "unticked while the clip mode is on: nothing logged";
    EXPECT_FALSE(f.Edit7.enabled());
    EXPECT_FALSE(f.CheckBox5.enabled());

    // With the clip mode off, the same unticking does log its line and unlocks Edit7 and
    // CheckBox5.
    f.CheckBox4.setChecked(false);
    f.CheckBox3.setChecked(true);
    f.CheckBox3.setChecked(false);
    EXPECT_TRUE(f.Memo1.text().ends_with("取消抓圖模式...\r\n\n"));
    EXPECT_TRUE(f.Edit7.enabled());
    EXPECT_TRUE(f.CheckBox5.enabled());
}

}  // namespace
}  // namespace varnok::test
