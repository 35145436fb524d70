/*
 * Runs the preferences dialog against a real form, settings keeper and connector, so that a test
 * can type into fields and see what follows. A choice made in the dialog goes to the keeper first
 * and then to the connector, while the dialog reads preferences and save folder back through
 * callbacks.
 */
#pragma once

#include "window/MonitorWindow.h"
#include "host/MqttConnector.h"
#include "preferences/PreferencesDialog.h"
#include "support/KeptRun.h"
#include "support/MadeLinks.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace varnok::test {

// The window, the settings keeper, the MQTT connector and the preferences
// dialog, wired as the program wires them.
struct PreferencesRun {
    explicit PreferencesRun(const std::filesystem::path& settings, CommandLine options = {}) : run(settings, std::move(options))
    {
        window.offerPreferences([this] { dialog.showCurrent(); });
        // The dialog's callback calls follow() only on a new choice, so the settings kept at the
        // start are handed over here.
        connector.follow(run.keeper->preferences().mqtt);
        dialog.offerMqttPassword(connector);
    }

    template <typename Field>
    Field& field(const char* name)
    {
        auto* found = dialog.findChild<Field*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // What is typed, as the operator types it, in a text or number field.
    void type(const char* name, const QString& text)
    {
        auto& typed = field<QWidget>(name);
        typed.setFocus();
        if (auto* number = qobject_cast<QAbstractSpinBox*>(&typed))
            number->selectAll();
        else
            qobject_cast<QLineEdit*>(&typed)->selectAll();
        // Deletes the selected old value, so that an empty `text` still clears the field.
        QTest::keyClick(&typed, Qt::Key_Backspace);
        QTest::keyClicks(&typed, text);
        QTest::keyClick(&typed, Qt::Key_Return);
    }

    // Declared first and so destroyed last: connector and window hold on to its form, and the
    // dialog takes the window.
    KeptRun run;
    MadeLinks links;
    MqttConnector connector{*run.fx.form, "9.9", links.maker()};
    MonitorWindow window{*run.fx.form};
    PreferencesDialog dialog{[this] { return run.keeper->preferences(); },
                             [this](const Preferences& chosen) {
                                 run.keeper->choose(chosen);
                                 connector.follow(chosen.mqtt);
                             },
                             [this] { return run.fx.form->saveFolder(); }, &window};
};

}  // namespace varnok::test
