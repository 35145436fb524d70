// Qt's own texts in the window's language.
#include "host/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

TEST(QtTranslations, StandardButtonsSpeakTraditionalChinese)
{
    ASSERT_TRUE(loadQtTranslations(*QCoreApplication::instance())) << "qt6-translations-l10n is installed";
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text().remove(u'&'), QStringLiteral("確定"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("取消"));
}

}  // namespace
}  // namespace varnok::test
