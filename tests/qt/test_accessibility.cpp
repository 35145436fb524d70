// The window as assistive tools see and drive it, through Qt's
// accessibility interfaces.
#include "window/MonitorWindow.h"
#include "support/FormFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

QAccessibleInterface* accessible(QWidget& window, const char* name)
{
    QWidget* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

struct ShownWindow {
    FormFixture fx;
    MonitorWindow window{*fx.form};
    ShownWindow()
    {
        fx.cameras.answerAt(0);
        fx.startUp();
        window.show();
    }
};

TEST(Accessibility, FieldsAndSlidersAreCalledByTheirCaptions)
{
    ShownWindow w;
    struct Case {
        const char* widget;
        const char* name;
    };
    for (const Case& c : {Case{"TrackBar3", "差異閥值"}, Case{"Edit3", "最大紀錄時間 sec"}, Case{"Edit7", "抓圖間隔 ms"},
                          Case{"Edit1", "訊息 主機"}, Case{"Edit9", "設定閥值"}, Case{"CheckBox2", "監控模式"},
                          Case{"BitBtn5", "啟動"}}) {
        QAccessibleInterface* control = accessible(w.window, c.widget);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->text(QAccessible::Name).toStdString(), c.name) << c.widget;
    }
    QAccessibleInterface* state = accessible(w.window, "Label29");
    EXPECT_EQ(state->text(QAccessible::Description).toStdString(), "目前狀態");
}

TEST(Accessibility, ATickAndAFieldSetByAnAssistiveToolReachTheMonitor)
{
    ShownWindow w;
    w.fx.pressStartStop();
    QAccessibleInterface* monitoring = accessible(w.window, "CheckBox2");
    ASSERT_TRUE(monitoring->actionInterface());
    monitoring->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(w.fx.form->CheckBox2.checked());
    EXPECT_TRUE(w.fx.form->Memo1.text().ends_with("監控模式...\r\n\n"));

    QAccessibleInterface* interval = accessible(w.window, "Edit7");
    ASSERT_TRUE(interval->editableTextInterface());
    interval->editableTextInterface()->replaceText(0, interval->textInterface()->characterCount(), QStringLiteral("500"));
    EXPECT_EQ(w.fx.form->Edit7.text(), "500");
    accessible(w.window, "CheckBox3")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(w.fx.form->Memo1.text().ends_with("抓圖模式...每500毫秒(ms) 抓一張圖片\r\n\n")) << w.fx.form->Memo1.text();
}

TEST(Accessibility, TheFirstFocusIsStartAndTabGoesOnInReadingOrder)
{
    ShownWindow w;
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    // Where the focus is, and after each press of Tab, once around.
    std::vector<std::string> order;
    for (int press = 0; press <= 22; ++press) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "after " << press << " presses";
        order.push_back(focus->objectName().toStdString());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // 啟動 and the modes beside it, the rest of the right side, then around
    // to the log and the camera's buttons and sliders.
    const std::vector<std::string> expected{
        "BitBtn5", "CheckBox2", "CheckBox1", "BitBtn1",   "Edit4",     "Edit1",     "Edit2", "CheckBox3",
        "Edit7",   "Edit3",     "CheckBox4", "CheckBox5", "Memo1",     "BitBtn2",   "BitBtn3", "TrackBar1",
        "TrackBar2", "TrackBar3", "Edit9",   "Edit5",     "Edit6",     "BitBtn4",   "BitBtn5"};
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace varnok::test
