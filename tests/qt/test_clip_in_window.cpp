// A clip recorded in the real window with real timers: it takes its time
// while the window goes on painting and the operator's clicks wait for it.
#include "window/MonitorWindow.h"
#include "host/QtCallPoster.h"
#include "host/QtTimerHost.h"
#include "support/FakeDialogs.h"
#include "support/FakeOutside.h"
#include "support/ScriptedSource.h"
#include "support/VideoFixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

// Counts the paintings of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(object, event);
    }
};

TEST(ClipInWindow, TheClipTakesItsSecondWhileThePreviewPaintsAndAClickWaits)
{
    QtTimerHost timers;
    QtCallPoster poster;
    SystemWallClock clock;
    FakeDialogs dialogs;
    ScriptedCatalog cameras;
    CountedActivity activity;
    RecordedMessenger messenger;
    TempFolder folder;
    QElapsedTimer cameraClock;
    cameraClock.start();
    const auto camera = cameras.answerAt(0, {64, 48});
    camera->produce = [&](int n) { return ScriptedFeed::greyFrame(camera->size, static_cast<std::uint8_t>(n)); };
    camera->liveClock = [&] { return cameraClock.elapsed(); };

    TForm1 form({timers, poster, clock, dialogs, cameras, dialogs, activity, messenger, folder.path().string() + "/", 0});
    MonitorWindow window(form);
    form.FormCreate();
    window.showFirstTime();
    form.runEvent([&] { form.BitBtn5.click(); });
    ASSERT_EQ(form.state.Capturing, 1);
    form.CheckBox4.setChecked(true);
    form.Edit3.setText("1");
    PaintCounter panelPaints;
    auto* panel = window.findChild<QWidget*>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    panel->installEventFilter(&panelPaints);

    form.state.ChangeScore = 99;
    form.state.ChangeProduct = 99;
    form.state.RecordArmed = 1;
    form.Timer3.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.recordingClip(); }, 10000));
    QElapsedTimer clipTime;
    clipTime.start();
    auto* messages = window.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
    QTest::mouseClick(messages, Qt::LeftButton, {}, QPoint(8, messages->height() / 2));
    EXPECT_FALSE(form.CheckBox1.checked()) << "the click waits for the clip";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.recordingClip(); }, 10000));
    EXPECT_GE(clipTime.elapsed(), 950) << "11 frames at 10 a second take a second";
    EXPECT_GE(panelPaints.paints, 5) << "the preview went on meanwhile";
    EXPECT_TRUE(form.CheckBox1.checked()) << "the click ran once the clip was closed";
    EXPECT_TRUE(window.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->isChecked());
}

}  // namespace
}  // namespace varnok::test
