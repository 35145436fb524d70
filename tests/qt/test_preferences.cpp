// The preferences dialog, opened as the operator opens it, on a window and
// settings keeper as the program has them.
#include "app/MonitorWindow.h"
#include "app/PreferencesDialog.h"
#include "support/KeptRun.h"
#include "support/VideoFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

QAction* trayEntry(const QString& text)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget))
            for (QAction* action : menu->actions())
                if (action->text() == text)
                    return action;
    return nullptr;
}

struct PreferencesRun {
    explicit PreferencesRun(const fs::path& settings, CommandLine options = {}) : run(settings, std::move(options))
    {
        window.offerPreferences([this] { dialog.showCurrent(); });
    }

    template <typename Field>
    Field& field(const char* name)
    {
        auto* found = dialog.findChild<Field*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    KeptRun run;
    MonitorWindow window{*run.fx.form};
    PreferencesDialog dialog{[this] { return run.keeper->preferences(); },
                             [this](const Preferences& chosen) { run.keeper->choose(chosen); }, &window};
};

TEST(Preferences, TheTrayMenuAndCtrlCommaOpenTheDialogShowingWhatIsInEffect)
{
    TempFolder folder;
    CommandLine options;
    options.preRoll = 3;
    options.requiredChanges = 2;
    PreferencesRun p(folder.path() / "varnok.conf", options);
    QAction* entry = trayEntry(QStringLiteral("偏好設定…"));
    ASSERT_NE(entry, nullptr);
    const QList<QAction*> menu = qobject_cast<QMenu*>(entry->parent())->actions();
    ASSERT_EQ(menu.indexOf(entry) + 1, menu.indexOf(trayEntry(QStringLiteral("結束 Varnok")))) << "just above quitting";
    entry->trigger();
    EXPECT_TRUE(p.dialog.isVisible());
    EXPECT_EQ(p.field<QSpinBox>("preRoll").value(), 3);
    EXPECT_EQ(p.field<QSpinBox>("requiredChanges").value(), 2);

    p.dialog.close();
    p.run.fx.form->preRoll(7);  // as a later start with --pre-roll 7 would
    p.window.show();
    QApplication::setActiveWindow(&p.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.window));
    QTest::keyClick(&p.window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(p.dialog.isVisible());
    EXPECT_EQ(p.field<QSpinBox>("preRoll").value(), 7) << "filled anew at each opening";
}

TEST(Preferences, EachChangeAppliesAtOnceIsOnDiskAndLeavesTheOtherSettingsExact)
{
    TempFolder folder;
    const fs::path settings = folder.path() / "varnok.conf";
    CommandLine options;
    options.keepGiB = 0.125;  // finer than the field shows
    PreferencesRun p(settings, options);
    p.dialog.showCurrent();

    p.field<QSpinBox>("preRoll").setValue(5);
    p.field<QSpinBox>("keepDays").setValue(30);
    p.field<QCheckBox>("keepScreenOn").setChecked(true);
    p.field<QCheckBox>("lightGuard").setChecked(true);
    p.field<QSpinBox>("requiredChanges").setValue(4);
    QLineEdit& messenger = p.field<QLineEdit>("messenger");
    messenger.setFocus();
    QTest::keyClicks(&messenger, QStringLiteral(" /opt/notify guard "));
    EXPECT_EQ(p.run.messenger.program(), "net") << "a program half typed is not used";
    QTest::keyClick(&messenger, Qt::Key_Return);

    TForm1& form = *p.run.fx.form;
    EXPECT_EQ(form.preRollSeconds(), 5);
    EXPECT_TRUE(form.keepsScreenOn());
    EXPECT_TRUE(form.guardsLight());
    EXPECT_EQ(form.requiredChanges(), 4);
    EXPECT_EQ(form.keptRecordings(), (RetentionLimits{30, 0.125}));
    EXPECT_EQ(p.run.messenger.program(), "/opt/notify guard");
    const SettingsValues onDisk = findSettings(qPath(settings), false).values;
    EXPECT_EQ(onDisk.at("recording/preRollSeconds"), "5");
    EXPECT_EQ(onDisk.at("retention/keepDays"), "30");
    EXPECT_EQ(onDisk.at("retention/keepGiB"), "0.125");
    EXPECT_EQ(onDisk.at("display/keepScreenOn"), "true");
    EXPECT_EQ(onDisk.at("detection/lightGuard"), "true");
    EXPECT_EQ(onDisk.at("detection/minChanges"), "4");
    EXPECT_EQ(onDisk.at("programs/messenger"), "/opt/notify guard");

    p.field<QSpinBox>("reserveMiB").setValue(64);
    EXPECT_EQ(form.diskReserve(), 64ull << 20) << "the reserve too, for the next recording";
    messenger.clear();
    QTest::keyClick(&messenger, Qt::Key_Return);
    EXPECT_EQ(p.run.messenger.program(), "net");
}

}  // namespace
}  // namespace varnok::test
