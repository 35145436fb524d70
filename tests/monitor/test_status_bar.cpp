/*
 * Checks the three status bar panels, which a timer fills every 250 ms with the time, the text of
 * the state label and the save folder. The panels copy the controls only at a refresh, so a test
 * changes a control, moves the virtual clock on and then reads the panel.
 */
#include "support/FormFixture.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

TEST(StatusBar, RefreshShowsClockStateAndSaveFolder)
{
    FormFixture fx;
    fx.startUp();
    TForm1& f = *fx.form;
    f.Label29.setCaption("待命");
    f.Edit4.setText("/srv/cam");
    fx.clock.advance(250);
    EXPECT_EQ(f.StatusBar1.panelText(0), "2008年03月05日09點07分03秒");
    EXPECT_EQ(f.StatusBar1.panelText(1), "待命");
    EXPECT_EQ(f.StatusBar1.panelText(2), "存檔路徑 /srv/cam");

    f.Edit4.setText("");
    fx.clock.advance(250);
    EXPECT_EQ(f.StatusBar1.panelText(2), "存檔路徑 ");
}

TEST(StatusBar, PanelsStayEmptyUntilTheFirstRefresh)
{
    FormFixture fx;
    fx.startUp();
    // One millisecond short of the first refresh.
    fx.clock.advance(249);
    for (int panel = 0; panel < TStatusBar::kPanelCount; ++panel)
        EXPECT_EQ(fx.form->StatusBar1.panelText(panel), "");
}

TEST(StatusBar, MidnightShowsHourZeroWithinARefresh)
{
    // The form is built by hand here because the clock has to start just before midnight.
    VirtualTimerHost clock{{2008, 3, 5, 23, 59, 59, 900}};
    FakeDialogs dialogs;
    ScriptedCatalog cameras;
    CountedActivity activity;
    RecordedMessenger messenger;
    TForm1 form{{clock, clock, clock, dialogs, cameras, dialogs, activity, messenger, kHomeFolder}};
    clock.advance(250);  // 00:00:00.150 on the 6th
    EXPECT_EQ(form.StatusBar1.panelText(0), "2008年03月06日00點00分00秒");
}

TEST(StatusBar, HeldThreadDelaysTheClockAndRefreshesOnceAfter)
{
    FormFixture fx;
    fx.clock.advance(250);  // first refresh fills all three panels
    struct Counter : ControlObserver {
        void controlChanged() override { ++changes; }
        int changes = 0;
    } counter;
    fx.form->StatusBar1.setObserver(&counter);
    // The handler starts at 300 ms and holds the thread until 5300 ms. Twenty refreshes, from 500
    // to 5250 ms, fall due meanwhile; the next advance delivers them as one.
    TTimer longHandler{fx.clock, 50, true, [&] {
                           longHandler.setEnabled(false);
                           fx.clock.busy(5000);  // held from 09:07:03.300 to 09:07:08.300
                       }};
    fx.clock.advance(51);
    EXPECT_EQ(counter.changes, 0) << "no refresh while the thread is held";
    EXPECT_EQ(fx.form->StatusBar1.panelText(0), "2008年03月05日09點07分03秒");
    fx.clock.advance(1);
    EXPECT_EQ(fx.form->StatusBar1.panelText(0), "2008年03月05日09點07分08秒");
    EXPECT_EQ(counter.changes, 1) << "the missed refreshes come as one";
}

}  // namespace
}  // namespace varnok::test
