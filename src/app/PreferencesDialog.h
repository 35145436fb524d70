#pragma once

#include "app/MqttConnector.h"
#include "app/Preferences.h"

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <utility>

namespace varnok {

// 偏好設定: the settings that have no place in the monitor window. Not
// modal, so the monitor stays in reach; each change applies at once
// through `choose` (a typed program once its field is left or Return is
// pressed). Lives on the window's thread.
class PreferencesDialog : public QDialog {
public:
    PreferencesDialog(std::function<Preferences()> current,
                      std::function<void(const Preferences&)> choose,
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
    void fill(const Preferences& shown);
    // An address or name that cannot serve is told beside the fields, and
    // the field shows what is in effect again.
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
    QSpinBox keepDays_;
    QDoubleSpinBox keepGiB_;
    QSpinBox reserveMiB_;
    QSpinBox preRoll_;
    QLineEdit messenger_;
    QLineEdit onEvent_;
    QCheckBox keepScreenOn_;
    QCheckBox lightGuard_;
    QSpinBox requiredChanges_;
    QPushButton editZones_;
    QCheckBox showZones_;
    QSpinBox alertCooldown_;
    QLineEdit mqttUrl_;
    QLineEdit mqttName_;
    QLineEdit mqttPassword_;
    QPushButton forgetMqttPassword_;
    QLabel mqttProblem_;
    MqttConnector* mqtt_ = nullptr;
    bool filling_ = false;  // the fields are being set, not changed
};

}  // namespace varnok
