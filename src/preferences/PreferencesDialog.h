#pragma once

#include "preferences/BoundedField.h"
#include "preferences/FieldProblems.h"
#include "host/MqttConnector.h"
#include "host/Preferences.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>
#include <utility>

namespace varnok {

// 偏好設定: the settings that have no place in the monitor window. Not
// modal, so the monitor stays in reach; each change applies at once
// through `choose` (a typed value once its field is left or Return is
// pressed). A value that cannot serve is not applied: it stays in its
// field, marked, with the reason below the fields. `saveFolder` tells where
// recordings go, for the reserve to fit its disk. Lives on the window's
// thread.
class PreferencesDialog : public QDialog {
public:
    PreferencesDialog(std::function<Preferences()> current,
                      std::function<void(const Preferences&)> choose,
                      std::function<std::string()> saveFolder,
                      QWidget* parent = nullptr);

    // Shows what is in effect now, in front; an open dialog is raised.
    void showCurrent();
    // 忽略區域… opens `edit`; the preview's tint of the zones follows
    // `showInPreview`, for this run only. Both stay disabled until offered.
    void offerZones(std::function<void()> edit, std::function<void(bool)> showInPreview);
    // The MQTT password goes to `connector`, which keeps it in the keyring;
    // the field never shows it, only where it is kept, as the connector
    // tells. Disabled until offered; the connector must outlive the dialog.
    void offerMqttPassword(MqttConnector& connector);

private:
    void build();
    void buildFalseAlarms();
    QGroupBox* buildMqtt();
    void connectFields();
    void fill(const Preferences& shown);
    // True when the number is one the field may take, else it is refused.
    template <typename Field>
    bool judgeBounds(Field& field)
    {
        return problems_.judge(field, field.inBounds() ? QString() : field.boundsText());
    }
    bool judge(QWidget& field, const std::string& problem);
    void chooseReserve(int mib);
    void chooseProgram(QLineEdit& field, std::string Preferences::*setting);
    // A refused address keeps no password on screen.
    void chooseMqtt(QLineEdit& field, std::string MqttChoice::*part);
    void showPasswordPlace();
    // Only the setting changed is set, so that what a field cannot show
    // exactly (a limit of 0.125 GiB) stays as it was.
    template <typename Value>
    void change(Value Preferences::*setting, Value value)
    {
        if (filling_)
            return;
        Preferences chosen = current_();
        chosen.*setting = std::move(value);
        choose_(chosen);
    }

    std::function<Preferences()> current_;
    std::function<void(const Preferences&)> choose_;
    std::function<std::string()> saveFolder_;
    BoundedSpinBox keepDays_;
    BoundedDoubleSpinBox keepGiB_;
    BoundedSpinBox reserveMiB_;
    BoundedSpinBox preRoll_;
    QLineEdit messenger_;
    QLineEdit onEvent_;
    QCheckBox keepScreenOn_;
    QCheckBox lightGuard_;
    BoundedSpinBox requiredChanges_;
    QPushButton editZones_;
    QCheckBox showZones_;
    BoundedSpinBox alertCooldown_;
    QLineEdit mqttUrl_;
    QLineEdit mqttName_;
    QLineEdit mqttPassword_;
    QPushButton forgetMqttPassword_;
    FieldProblems problems_;
    MqttConnector* mqtt_ = nullptr;
    bool filling_ = false;  // the fields are being set, not changed
};

}  // namespace varnok
