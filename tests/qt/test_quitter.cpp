// Ending the program, whoever asks and whatever is open.
#include "host/Quitter.h"
#include "widgets/QtDialogs.h"
#include "support/FormFixture.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

TEST(Quitter, SaysWhyOnceHasTheLastWordsOnceAndClosesTheBoxThatIsOpen)
{
    FormFixture fx;
    QtDialogs dialogs;
    Quitter quitter(*fx.form, [&dialogs] { dialogs.closeAll(); });
    int lastWords = 0;
    quitter.lastWords = [&lastWords] { ++lastWords; };

    bool stuck = false;
    QTimer::singleShot(0, [&] { quitter.request("收到訊號 SIGTERM"); });
    QTimer::singleShot(60000, [&] {  // only if the box stayed open
        stuck = true;
        dialogs.closeAll();
    });
    dialogs.messageBox("注意", "a box nobody closes", BoxIcon::Question);
    EXPECT_FALSE(stuck) << "the open box was closed by the quit";

    quitter.request("關閉視窗");
    EXPECT_TRUE(quitter.requested());
    EXPECT_EQ(lastWords, 1);
    EXPECT_EQ(fx.form->Memo1.text(), "結束程式 (收到訊號 SIGTERM)\r\n\n");
    dialogs.messageBox("注意", "opened after the quit", BoxIcon::Question);  // returns at once, or the test hangs
}

}  // namespace
}  // namespace varnok::test
