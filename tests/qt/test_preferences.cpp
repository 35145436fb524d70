// The preferences dialog, opened as the operator opens it, on a window and
// settings keeper as the program has them.
#include "app/MonitorWindow.h"
#include "app/PreferencesDialog.h"
#include "support/Command.h"
#include "support/PreferencesRun.h"
#include "support/VideoFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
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
    ASSERT_TRUE(p.run.keeper->waitUntilWritten(std::chrono::seconds(60)));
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

TEST(Preferences, TheMqttFieldsApplyAtOnceAreRememberedAndAnAddressRefusedIsTold)
{
    TempFolder folder;
    const fs::path settings = folder.path() / "varnok.conf";
    {
        PreferencesRun p(settings);
        p.dialog.showCurrent();
        EXPECT_FALSE(p.field<QLineEdit>("mqttPassword").isEnabled()) << "no broker, no password";
        p.type("mqttUrl", QStringLiteral("mqtt://broker.lan:1884"));
        ASSERT_EQ(p.links.made.size(), 1u);
        EXPECT_EQ(p.links.made.back().port, 1884);
        EXPECT_FALSE(p.field<QLineEdit>("mqttPassword").isEnabled()) << "an anonymous login takes none";
        p.type("mqttName", QStringLiteral("front-door"));
        ASSERT_EQ(p.links.made.size(), 2u) << "a new link for the new name";
        EXPECT_EQ(p.links.made.back().name, "front-door");
        ASSERT_TRUE(MqttConnector::waitForGoodbyes(std::chrono::seconds(60)));
        EXPECT_EQ(p.links.alive(), 1);
        p.field<QSpinBox>("alertCooldown").setValue(300);
        EXPECT_EQ(p.run.fx.form->alertCooldown(), 300);

        struct Refused {
            const char* field;
            const char* typed;
        };
        for (const Refused& r : {Refused{"mqttUrl", "http://broker.lan"}, Refused{"mqttUrl", "mqtt://guard:s3cret@broker"},
                                 Refused{"mqttName", "front/door"}}) {
            p.type(r.field, QString::fromUtf8(r.typed));
            EXPECT_TRUE(p.field<QLabel>("mqttProblem").isVisibleTo(&p.dialog)) << r.typed;
            EXPECT_FALSE(p.field<QLabel>("mqttProblem").text().isEmpty()) << r.typed;
            EXPECT_EQ(p.links.made.size(), 2u) << r.typed;
        }
        EXPECT_EQ(p.field<QLineEdit>("mqttUrl").text(), QStringLiteral("mqtt://broker.lan:1884"))
            << "the field shows what is in effect again: a password typed there does not stay on screen";
        EXPECT_EQ(p.field<QLineEdit>("mqttName").text(), QStringLiteral("front-door"));
        for (QWidget* widget : p.dialog.findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(widget);
            EXPECT_FALSE(label && label->text().contains(QStringLiteral("s3cret"))) << label->text().toStdString();
        }
        p.type("mqttUrl", QStringLiteral("mqtt://broker.lan:1884"));
        EXPECT_FALSE(p.field<QLabel>("mqttProblem").isVisibleTo(&p.dialog)) << "a good one clears the problem";
    }
    const SettingsValues onDisk = findSettings(qPath(settings), false).values;
    EXPECT_EQ(onDisk.at("mqtt/url"), "mqtt://broker.lan:1884");
    EXPECT_EQ(onDisk.at("mqtt/name"), "front-door");
    EXPECT_EQ(onDisk.at("alerts/cooldownSeconds"), "300");
    EXPECT_EQ(fileText(settings).find("s3cret"), std::string::npos);

    PreferencesRun next(settings);
    ASSERT_EQ(next.links.made.size(), 1u) << "the next run connects as the last one did";
    EXPECT_EQ(next.links.made.back().name, "front-door");
    EXPECT_EQ(next.run.fx.form->alertCooldown(), 300);
    next.dialog.showCurrent();
    EXPECT_EQ(next.field<QSpinBox>("alertCooldown").value(), 300);
    next.type("mqttUrl", QString());
    ASSERT_TRUE(MqttConnector::waitForGoodbyes(std::chrono::seconds(60)));
    EXPECT_EQ(next.links.alive(), 0) << "an empty address turns MQTT off";
    ASSERT_TRUE(next.run.keeper->waitUntilWritten(std::chrono::seconds(60)));
    EXPECT_EQ(findSettings(qPath(settings), false).values.at("mqtt/url"), "");
}

}  // namespace
}  // namespace varnok::test
