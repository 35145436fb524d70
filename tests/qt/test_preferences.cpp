// The preferences dialog, opened as the operator opens it, on a window and
// settings keeper as the program has them.
#include "window/MonitorWindow.h"
#include "preferences/PreferencesDialog.h"
#include "support/Command.h"
#include "support/PreferencesRun.h"
#include "support/SmallDisk.h"
#include "support/VideoFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace varnok::test {
namespace {

// In the window's language: Chinese, and no two English words in a row.
bool saidInChinese(const QString& text)
{
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}[ ,.']+[A-Za-z]{2,}"));
    const bool chinese = std::any_of(text.begin(), text.end(),
                                     [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
    return chinese && !english.match(text).hasMatch();
}

// What the field shows, a number field's unit included.
QString shownIn(QWidget& field)
{
    if (const auto* number = qobject_cast<QAbstractSpinBox*>(&field))
        return number->text();
    return qobject_cast<QLineEdit*>(&field)->text();
}

bool marked(const QWidget& field)
{
    return field.palette().color(QPalette::Base) != QApplication::palette().color(QPalette::Base) &&
           !field.accessibleDescription().isEmpty() && field.toolTip().startsWith(field.accessibleDescription());
}

// Where every widget of the dialog stands, once its layout has settled.
std::vector<std::string> places(QWidget& dialog)
{
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    const auto place = [&dialog](const QWidget& widget) {
        const QPoint at = widget.mapTo(&dialog, QPoint());
        return QStringLiteral("%1 %2 at %3,%4 %5x%6")
            .arg(QString::fromLatin1(widget.metaObject()->className()), widget.objectName())
            .arg(at.x())
            .arg(at.y())
            .arg(widget.width())
            .arg(widget.height())
            .toStdString();
    };
    std::vector<std::string> found{place(dialog)};
    for (const QWidget* widget : dialog.findChildren<QWidget*>())
        found.push_back(place(*widget));
    return found;
}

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
    options.given["recording/preRollSeconds"] = "3";
    options.given["detection/minChanges"] = "2";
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
    options.given["retention/keepGiB"] = "0.125";  // finer than the field shows
    PreferencesRun p(settings, options);
    p.dialog.showCurrent();

    p.field<QSpinBox>("preRoll").setValue(5);
    p.field<QSpinBox>("keepDays").setValue(30);
    p.field<QCheckBox>("keepScreenOn").setChecked(true);
    p.field<QCheckBox>("lightGuard").setChecked(true);
    p.field<QSpinBox>("requiredChanges").setValue(4);
    const fs::path notifier = folder.path() / "notify guard";
    std::ofstream(notifier) << "#!/bin/sh\n";
    fs::permissions(notifier, fs::perms::owner_all);
    QLineEdit& messenger = p.field<QLineEdit>("messenger");
    messenger.setFocus();
    QTest::keyClicks(&messenger, QLatin1Char(' ') + qPath(notifier) + QLatin1Char(' '));
    EXPECT_EQ(p.run.messenger.program(), "net") << "a program half typed is not used";
    QTest::keyClick(&messenger, Qt::Key_Return);

    TForm1& form = *p.run.fx.form;
    EXPECT_EQ(form.preRollSeconds(), 5);
    EXPECT_TRUE(form.keepsScreenOn());
    EXPECT_TRUE(form.guardsLight());
    EXPECT_EQ(form.requiredChanges(), 4);
    EXPECT_EQ(form.keptRecordings(), (RetentionLimits{30, 0.125}));
    EXPECT_EQ(p.run.messenger.program(), notifier.string());
    ASSERT_TRUE(p.run.keeper->waitUntilWritten(std::chrono::seconds(60)));
    const SettingsValues onDisk = findSettings(qPath(settings), false).values;
    EXPECT_EQ(onDisk.at("recording/preRollSeconds"), "5");
    EXPECT_EQ(onDisk.at("retention/keepDays"), "30");
    EXPECT_EQ(onDisk.at("retention/keepGiB"), "0.125");
    EXPECT_EQ(onDisk.at("display/keepScreenOn"), "true");
    EXPECT_EQ(onDisk.at("detection/lightGuard"), "true");
    EXPECT_EQ(onDisk.at("detection/minChanges"), "4");
    EXPECT_EQ(onDisk.at("programs/messenger"), notifier.string());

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
            const char* stays;  // what the field shows of it
        };
        for (const Refused& r : {Refused{"mqttUrl", "http://broker.lan", "http://broker.lan"},
                                 Refused{"mqttName", "front/door", "front/door"},
                                 Refused{"mqttUrl", "mqtt://guard:s3cret@broker", "mqtt://guard:***@broker"}}) {
            p.type(r.field, QString::fromUtf8(r.typed));
            EXPECT_EQ(p.field<QLineEdit>(r.field).text(), QString::fromUtf8(r.stays))
                << "what was typed stays, but for a password";
            EXPECT_TRUE(p.field<QLabel>("problem").text().startsWith(p.field<QLineEdit>(r.field).accessibleName()))
                << r.typed;
            EXPECT_EQ(p.links.made.size(), 2u) << r.typed;
        }
        for (QWidget* widget : p.dialog.findChildren<QWidget*>()) {
            const auto* label = qobject_cast<QLabel*>(widget);
            EXPECT_FALSE(label && label->text().contains(QStringLiteral("s3cret"))) << label->text().toStdString();
            const auto* line = qobject_cast<QLineEdit*>(widget);
            EXPECT_FALSE(line && line->text().contains(QStringLiteral("s3cret"))) << line->text().toStdString();
        }
        p.type("mqttUrl", QStringLiteral("mqtt://broker.lan:1884"));
        EXPECT_TRUE(p.field<QLabel>("problem").text().startsWith(QStringLiteral("MQTT 名稱")))
            << "the name is still refused";
        p.type("mqttName", QStringLiteral("front-door"));
        EXPECT_TRUE(p.field<QLabel>("problem").text().isEmpty()) << "good ones clear the problems";
        EXPECT_EQ(p.links.made.size(), 2u) << "the same as in effect: no new link";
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

TEST(Preferences, ARefusedValueStaysInItsFieldMarkedWithItsReasonInChineseAndIsNotApplied)
{
    TempFolder folder;
    PreferencesRun p(folder.path() / "varnok.conf");
    p.dialog.showCurrent();
    const Preferences inEffect = p.run.keeper->preferences();
    struct Refused {
        const char* field;
        const char* typed;
    };
    const Refused cases[] = {
        {"preRoll", "20"},
        {"requiredChanges", "0"},
        {"keepDays", "200000"},
        {"keepGiB", "2000000"},
        {"alertCooldown", "100000"},
        {"reserveMiB", "2000000000"},
        {"messenger", "/no/such/notifier"},
        {"onEvent", "hooks/on-event"},
        {"onEvent", "no-such-hook-program"},
        {"mqttUrl", "mqtt://broker.lan:99999"},
        {"mqttUrl", "mqtt://fe80::1"},
        {"mqttUrl", "mqtt://broker.lan/topic"},
        {"mqttName", "front/door"},
    };
    auto& problem = p.field<QLabel>("problem");
    for (const Refused& r : cases) {
        QWidget& field = p.field<QWidget>(r.field);
        p.type(r.field, QString::fromUtf8(r.typed));
        EXPECT_TRUE(shownIn(field).contains(QString::fromUtf8(r.typed))) << r.typed << " became " << shownIn(field).toStdString();
        EXPECT_TRUE(marked(field)) << r.typed;
        const QString reason = field.accessibleDescription();
        EXPECT_TRUE(saidInChinese(reason)) << r.typed << ": " << reason.toStdString();
        EXPECT_EQ(problem.text(), field.accessibleName() + QStringLiteral("：") + reason) << r.typed;
        EXPECT_LE(problem.heightForWidth(problem.width()), problem.height())
            << "the reason is cut off: " << problem.text().toStdString();
        EXPECT_EQ(p.run.keeper->preferences(), inEffect) << r.typed << " was applied";
    }

    QTest::keyClick(&p.field<QSpinBox>("preRoll"), Qt::Key_Down);
    EXPECT_EQ(p.run.fx.form->preRollSeconds(), 10) << "the arrow goes back within the bounds";
    EXPECT_FALSE(marked(p.field<QWidget>("preRoll")));
    p.type("messenger", QStringLiteral("sh"));
    EXPECT_EQ(p.run.messenger.program(), "sh") << "a program found on PATH";
    EXPECT_FALSE(marked(p.field<QWidget>("messenger")));
    EXPECT_TRUE(problem.text().startsWith(QStringLiteral("MQTT 名稱"))) << "the latest refusal left";

    p.dialog.close();
    p.dialog.showCurrent();
    EXPECT_TRUE(problem.text().isEmpty()) << "opened anew, it shows what is in effect";
    EXPECT_EQ(p.field<QSpinBox>("requiredChanges").value(), inEffect.requiredChanges);
    EXPECT_FALSE(marked(p.field<QWidget>("requiredChanges")));
}

TEST(Preferences, AReasonComingAndGoingMovesNothing)
{
    TempFolder folder;
    PreferencesRun p(folder.path() / "varnok.conf");
    p.dialog.showCurrent();
    const std::vector<std::string> before = places(p.dialog);
    p.type("mqttUrl", QStringLiteral("mqtt://guard:s3cret@broker.lan"));
    p.type("preRoll", QStringLiteral("20"));
    ASSERT_FALSE(p.field<QLabel>("problem").text().isEmpty());
    EXPECT_EQ(places(p.dialog), before) << "as reasons came";
    p.type("preRoll", QStringLiteral("5"));
    p.type("mqttUrl", QString());
    ASSERT_TRUE(p.field<QLabel>("problem").text().isEmpty());
    EXPECT_EQ(places(p.dialog), before) << "as they went";
}

TEST(Preferences, AReserveLargerThanTheDiskOfTheSaveFolderIsRefusedAndNotApplied)
{
    SmallDisk disk(64 << 20);
    SKIP_WITHOUT_SMALL_DISK(disk);
    TempFolder folder;
    PreferencesRun p(folder.path() / "varnok.conf");
    TForm1& form = *p.run.fx.form;
    form.useSaveFolder(disk.path().string());
    p.dialog.showCurrent();
    const std::uint64_t inEffect = form.diskReserve();

    p.type("reserveMiB", QStringLiteral("65"));
    EXPECT_EQ(form.diskReserve(), inEffect);
    EXPECT_TRUE(marked(p.field<QWidget>("reserveMiB")));
    const QString reason = p.field<QLabel>("problem").text();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("磁碟保留空間："))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("64 MiB"))) << "the disk's size, in the field's unit: " << reason.toStdString();
    EXPECT_TRUE(saidInChinese(reason)) << reason.toStdString();

    p.type("reserveMiB", QStringLiteral("48"));
    EXPECT_EQ(form.diskReserve(), 48ull << 20);
    EXPECT_FALSE(marked(p.field<QWidget>("reserveMiB")));
    EXPECT_TRUE(p.field<QLabel>("problem").text().isEmpty());
}

TEST(Preferences, EachPlaceholderFitsItsFieldOrItsTooltipHasItWhole)
{
    TempFolder folder;
    PreferencesRun p(folder.path() / "varnok.conf");
    p.dialog.showCurrent();
    QApplication::processEvents();
    int placeholders = 0;
    for (const QLineEdit* line : p.dialog.findChildren<QLineEdit*>()) {
        const QString placeholder = line->placeholderText();
        if (placeholder.isEmpty())
            continue;
        ++placeholders;
        constexpr int kFrameAndMargins = 8;
        const bool fits = line->fontMetrics().horizontalAdvance(placeholder) <= line->width() - kFrameAndMargins;
        EXPECT_TRUE(fits || line->toolTip().contains(placeholder)) << line->objectName().toStdString();
    }
    EXPECT_GE(placeholders, 5);
}

}  // namespace
}  // namespace varnok::test
