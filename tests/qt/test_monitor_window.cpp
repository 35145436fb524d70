/*
 * Checks that the window and the form behind it stay in step: input on a widget reaches the form's
 * handlers, and changes to the form show in the widgets. Each test builds a fixture with the form
 * first and the window on top of it, so the window is destroyed before the form it refers to.
 * Widgets are found by object names equal to the names of the form's controls. Time, cameras and
 * message boxes come from the fixtures, while layout and painting are Qt's own, run off screen by
 * the main function at the end.
 */
#include "window/MonitorWindow.h"
#include "support/MonitoringFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

// Records a failure for a missing widget but still returns null, so a test that goes on using the
// pointer asserts it first.
template <typename Widget>
Widget* widgetOf(QWidget& window, const char* name)
{
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

TEST(MonitorWindow, ClickingACheckBoxRunsItsHandlerAndLogsItsLine)
{
    FormFixture fx;
    MonitorWindow window(*fx.form);
    fx.startUp();
    window.show();

    auto* box = widgetOf<QCheckBox>(window, "CheckBox1");
    ASSERT_NE(box, nullptr);
    // Aims at the left end, where the tick box is drawn; the middle of a wide check box may hold
    // neither box nor text and would not toggle it.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));

    EXPECT_TRUE(fx.form->CheckBox1.checked());
    // The form's log ends each entry with this odd sequence of breaks, while the widget below
    // shows the text without a break at its end.
    EXPECT_NE(fx.form->Memo1.text().find("傳送訊息...\r\n\n"), std::string::npos);
    auto* log = widgetOf<QPlainTextEdit>(window, "Memo1");
    EXPECT_TRUE(log->toPlainText().endsWith(QStringLiteral("傳送訊息...")));
    EXPECT_FALSE(widgetOf<QLineEdit>(window, "Edit1")->isEnabled()) << "the handler locked the alert host";
}

TEST(MonitorWindow, ModelChangesShowInTheWidgets)
{
    FormFixture fx;
    MonitorWindow window(*fx.form);
    fx.startUp();

    EXPECT_EQ(widgetOf<QLabel>(window, "Label10")->text(), QStringLiteral("30 F/sec"));
    fx.form->Label29.setCaption("錄影中");
    EXPECT_EQ(widgetOf<QLabel>(window, "Label29")->text(), QStringLiteral("錄影中"));
    fx.form->CheckBox2.setEnabled(false);
    EXPECT_FALSE(widgetOf<QCheckBox>(window, "CheckBox2")->isEnabled());
    fx.form->CheckBox1.setChecked(true);
    EXPECT_TRUE(widgetOf<QCheckBox>(window, "CheckBox1")->isChecked());
    fx.form->TrackBar2.setPosition(7);
    EXPECT_EQ(widgetOf<QSlider>(window, "TrackBar2")->value(), 7);
}

TEST(MonitorWindow, FixedSizeWithCaptionAndControlsInPlace)
{
    FormFixture fx;
    MonitorWindow window(*fx.form);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), QSize(667, 397));
    EXPECT_EQ(window.maximumSize(), QSize(667, 397));
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("(￣y▽￣)╭ Varnok      Tarvix5版")));
    for (TLabel* label : fx.form->labels()) {
        auto* widget = widgetOf<QLabel>(window, label->name().c_str());
        ASSERT_NE(widget, nullptr);
        const Bounds& b = label->bounds();
        EXPECT_EQ(widget->geometry(), QRect(b.left, b.top, b.width, b.height)) << label->name();
    }
}

TEST(MonitorWindow, NoNotificationAreaIsLoggedOnce)
{
    FormFixture fx;
    MonitorWindow window(*fx.form);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a notification area";
    // Comparing the whole log, and not searching it, is what proves the line came once and came
    // alone.
    EXPECT_EQ(fx.form->Memo1.text(), "桌面沒有系統匣，程式不顯示圖示...\r\n\n");
    EXPECT_EQ(widgetOf<QPlainTextEdit>(window, "Memo1")->toPlainText(),
              QStringLiteral("桌面沒有系統匣，程式不顯示圖示..."));
}

TEST(MonitorWindow, StartedMinimizedItWaitsInTheTrayOrTheTaskBar)
{
    FormFixture fx;
    // Called directly instead of startUp, because showFirstTime is what should run the show
    // handler here; the single box counted at the end depends on that.
    fx.form->FormCreate();
    MonitorWindow window(*fx.form);
    window.showFirstTime(true);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        EXPECT_FALSE(window.isVisible()) << "hidden in the notification area";
    else
        EXPECT_TRUE(window.isMinimized()) << "minimised where there is no notification area";
    EXPECT_EQ(fx.dialogs.boxes.size(), 1u) << "the show handler ran: its notice";
}

TEST(MonitorWindow, ItsCloseAndTheTraysQuitEndTheProgramSayingWhyAndHidingDoesNot)
{
    FormFixture fx;
    std::vector<std::string> quits;
    // The callback writes to quits, so that vector is declared before the window and outlives it.
    MonitorWindow window(*fx.form, [&quits](std::string_view why) { quits.emplace_back(why); });
    window.show();
    window.hide();
    EXPECT_TRUE(quits.empty());
    window.show();
    window.close();
    EXPECT_EQ(quits, std::vector<std::string>{"關閉視窗"});

    QAction* quit = nullptr;
    // The menu is searched for among all widgets of the application, as it need not be a child of
    // the window.
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget))
            for (QAction* action : menu->actions())
                quit = action->text() == QStringLiteral("結束 Varnok") ? action : quit;
    ASSERT_NE(quit, nullptr) << "the notification area's menu";
    quit->trigger();
    EXPECT_EQ(quits, (std::vector<std::string>{"關閉視窗", "系統匣選單"}));
}

// A camera lost while the window is hidden or minimised is told in the
// notification area; while it is seen, the window itself tells.
TEST(MonitorWindow, TheFormKnowsWhetherAnyoneSeesTheWindow)
{
    // The number of notices expected also tells whether the window is seen: none means the window
    // itself shows the loss.
    struct Case {
        const char* name;
        std::function<void(MonitorWindow&)> leave;
        std::size_t notices;
    };
    const Case cases[] = {
        {"shown", [](MonitorWindow&) {}, 0},
        {"hidden", [](MonitorWindow& window) { window.hide(); }, 1},
        {"minimised", [](MonitorWindow& window) { window.showMinimized(); }, 1},
    };
    for (const Case& c : cases) {
        Monitoring run;
        MonitorWindow window(*run.form);
        window.show();
        c.leave(window);
        // Delivers a frame and lets a second of the fixture's clock pass, so the panel has had its
        // chance to draw. An unseen window must still hold something other than the newest frame.
        run.camera->deliverNext();
        run.clock.advance(1000);
        const bool seen = c.notices == 0;
        EXPECT_EQ(run.form->Panel1.picture().frame == run.camera->newest, seen)
            << c.name << ": the panel follows the camera only while it is seen";
        run.camera->lost = true;
        ASSERT_NE(run.whenLogged("攝影機訊號中斷...", 3000), -1) << c.name;
        EXPECT_EQ(run.dialogs.desktopNotices.size(), c.notices) << c.name;
        run.camera->lost = false;
        // Brings the window back from both hidden and minimised, so one call serves all the cases.
        window.showNormal();
        run.clock.advance(1000);
        EXPECT_EQ(run.form->Panel1.picture().frame, run.camera->newest) << c.name << ": drawn once seen again";
    }
}

TEST(MonitorWindow, TheLogShowsItsNewestLineAfterHideAppendsAndShow)
{
    FormFixture fx;
    MonitorWindow window(*fx.form);
    fx.startUp();
    window.show();
    auto* log = widgetOf<QPlainTextEdit>(window, "Memo1");
    window.hide();  // as into the notification area
    // Appended while hidden, when the log may not be laid out yet. The scroll position is
    // therefore waited for after show and not checked at once.
    for (int n = 0; n < 60; ++n)
        fx.form->log("line " + std::to_string(n));
    window.show();
    QScrollBar* bar = log->verticalScrollBar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, 10000))
        << "more lines than the log's height, and the newest in view once it is laid out";

    bar->setValue(0);  // the operator reads back
    fx.form->log("line 60");
    EXPECT_EQ(bar->value(), bar->maximum()) << "each append shows the end";
}

TEST(MonitorWindow, TheStartButtonsIconFollowsItsCaption)
{
    FormFixture fx;
    fx.cameras.answerAt(0);
    MonitorWindow window(*fx.form);
    fx.startUp();
    auto* button = widgetOf<QPushButton>(window, "BitBtn5");
    // QIcon has no comparison of its own, so the icons are compared as rendered images.
    const QImage play = button->icon().pixmap(16).toImage();
    fx.pressStartStop();
    ASSERT_EQ(button->text(), QStringLiteral("停止"));
    EXPECT_NE(button->icon().pixmap(16).toImage(), play);
    fx.pressStartStop();
    EXPECT_EQ(button->icon().pixmap(16).toImage(), play);
}

}  // namespace
}  // namespace varnok::test

int main(int argc, char** argv)
{
    // The widgets are checked off screen, on any machine, with or without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform when the application object is built, so the variable above must be
    // set before this line. Widgets need this object too, so it lives until the tests have run.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
