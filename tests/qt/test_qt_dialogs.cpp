#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

std::vector<QMessageBox*> openBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes.push_back(box);
    return boxes;
}

TEST(QtDialogs, ANoticeBoxLeavesTheWindowUsableAndComesOnceWhateverIsTold)
{
    QtDialogs dialogs;
    QPushButton stop(QStringLiteral("停止"));
    int presses = 0;
    QObject::connect(&stop, &QPushButton::clicked, [&] { ++presses; });
    stop.show();

    dialogs.noticeBox("Varnok", "擷取影像失敗：攝影機訊號中斷，正在重新連接", BoxIcon::Stop);
    ASSERT_EQ(openBoxes().size(), 1u) << "shown, and the call came back";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::mouseClick(&stop, Qt::LeftButton);
    EXPECT_EQ(presses, 1) << "the window answers while the box is open";

    dialogs.noticeBox("Varnok", "second", BoxIcon::Stop);
    ASSERT_EQ(openBoxes().size(), 1u) << "one box, not a pile of them";
    EXPECT_EQ(openBoxes()[0]->text(), QStringLiteral("second"));
    openBoxes()[0]->close();
    QApplication::processEvents();
    EXPECT_TRUE(openBoxes().empty());
}

}  // namespace
}  // namespace varnok::test
