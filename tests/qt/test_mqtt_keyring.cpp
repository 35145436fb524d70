// The MQTT password in the desktop's keyring, on a message bus of the
// test's own (keyring_session.sh): a real Secret Service for KeyringAtHand,
// none at all for NoKeyring. Never the user's keyring.
#include "window/MonitorWindow.h"
#include "preferences/PreferencesDialog.h"
#include "support/Command.h"
#include "support/PreferencesRun.h"
#include "support/VideoFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace varnok::test {
namespace {

constexpr int kKeyringMs = 30000;  // a keyring starting on a busy machine

// One run of the program's MQTT part: settings, connector and preferences.
struct KeyringRun : PreferencesRun {
    explicit KeyringRun(const fs::path& settings) : PreferencesRun(settings) {}

    // Every text the dialog and the window show, placeholders included.
    QString shownTexts() const
    {
        QString shown;
        for (const QWidget* top : {static_cast<const QWidget*>(&dialog), static_cast<const QWidget*>(&window)})
            for (const QWidget* widget : top->findChildren<QWidget*>()) {
                if (const auto* line = qobject_cast<const QLineEdit*>(widget))
                    shown += line->text() + line->placeholderText() + u'\n';
                if (const auto* label = qobject_cast<const QLabel*>(widget))
                    shown += label->text() + u'\n';
                if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
                    shown += button->text() + u'\n';
            }
        return shown + QString::fromStdString(run.fx.form->Memo1.text());
    }
};

// What the keyring holds for the key, asked apart from the program.
std::optional<std::string> keptFor(const std::string& key)
{
    MqttPasswordKeeper keyring;
    std::optional<MqttPasswordKeeper::Found> answer;
    keyring.read(key, [&](MqttPasswordKeeper::Found found) { answer = std::move(found); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, kKeyringMs));
    EXPECT_EQ(answer.value_or(MqttPasswordKeeper::Found{}).problem, "");
    return answer ? answer->password : std::nullopt;
}

TEST(KeyringAtHand, APasswordTypedIsKeptThereUsedAtOnceAndNeverShownNorWritten)
{
    TempFolder folder;
    const fs::path settings = folder.path() / "varnok.conf";
    const QString secret = QStringLiteral("s3cret typed!");
    const std::string key = "mqtt://guard@broker.lan:1883";
    {
        KeyringRun first(settings);
        first.dialog.showCurrent();
        first.type("mqttUrl", QStringLiteral("mqtt://guard@broker.lan"));
        QTRY_COMPARE_WITH_TIMEOUT(first.links.made.size(), 1u, kKeyringMs);
        EXPECT_EQ(first.links.made.back().password, "") << "none stored yet";
        EXPECT_EQ(first.field<QLineEdit>("mqttPassword").placeholderText(), QStringLiteral("未設定"));

        first.type("mqttPassword", secret);
        ASSERT_EQ(first.links.made.size(), 2u) << "used at once";
        EXPECT_EQ(first.links.made.back().password, secret.toStdString());
        EXPECT_EQ(keptFor(key), secret.toStdString()) << "under a key that names the user, broker and port";
        EXPECT_EQ(first.field<QLineEdit>("mqttPassword").placeholderText(), QStringLiteral("已存於金鑰圈"));
        first.dialog.close();
        first.dialog.showCurrent();
        EXPECT_FALSE(first.shownTexts().contains(secret)) << first.shownTexts().toStdString();
        EXPECT_EQ(first.field<QLineEdit>("mqttPassword").placeholderText(), QStringLiteral("已存於金鑰圈"));
    }
    EXPECT_EQ(fileText(settings).find("s3cret"), std::string::npos) << fileText(settings);

    KeyringRun next(settings);
    QTRY_COMPARE_WITH_TIMEOUT(next.links.made.size(), 1u, kKeyringMs);
    EXPECT_EQ(next.links.made.back().password, secret.toStdString()) << "the next run finds it there";
    next.dialog.showCurrent();
    EXPECT_FALSE(next.shownTexts().contains(secret));
    auto* forget = next.dialog.findChild<QAbstractButton*>(QStringLiteral("forgetMqttPassword"));
    ASSERT_TRUE(forget && forget->isEnabled());
    forget->click();
    ASSERT_EQ(next.links.made.size(), 2u);
    EXPECT_EQ(next.links.made.back().password, "");
    EXPECT_EQ(keptFor(key), std::nullopt);
    EXPECT_EQ(countOf(next.run.fx.form->Memo1.text(), "MQTT"), 0u) << "nothing went wrong";
}

TEST(NoKeyring, IsOneLogLineAndTheLinkLogsInWithoutAPassword)
{
    TempFolder folder;
    KeyringRun run(folder.path() / "varnok.conf");
    run.dialog.showCurrent();
    run.type("mqttUrl", QStringLiteral("mqtt://guard@broker.lan"));
    QTRY_COMPARE_WITH_TIMEOUT(run.links.made.size(), 1u, kKeyringMs);
    EXPECT_EQ(run.links.made.back().password, "");
    EXPECT_EQ(countOf(run.run.fx.form->Memo1.text(), "無法讀取金鑰圈中的 MQTT 密碼"), 1u) << run.run.fx.form->Memo1.text();

    run.type("mqttPassword", QStringLiteral("s3cret"));
    ASSERT_EQ(run.links.made.size(), 2u);
    EXPECT_EQ(run.links.made.back().password, "s3cret") << "typed, it serves this run all the same";
    QTRY_COMPARE_WITH_TIMEOUT(countOf(run.run.fx.form->Memo1.text(), "無法把 MQTT 密碼存入金鑰圈"), 1u, kKeyringMs);
    EXPECT_FALSE(run.shownTexts().contains(QStringLiteral("s3cret"))) << run.shownTexts().toStdString();
}

}  // namespace
}  // namespace varnok::test

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
