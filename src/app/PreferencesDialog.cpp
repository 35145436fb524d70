/*
 * Shows the preferences as fields and hands each change on at once, without an OK button. The
 * dialog keeps no settings of its own: current_ gives what is in effect, change() copies that,
 * replaces one member and passes the copy to choose_. Filling the fields raises the same signals
 * as the operator does, so fill() sets filling_ to keep change() quiet meanwhile. The MQTT fields
 * are checked before they are passed on, and the password goes straight to the connector, never
 * through the preferences.
 */
#include "app/PreferencesDialog.h"

#include "alert/MqttAddress.h"
#include "alert/MqttTopics.h"
#include "app/Accessibility.h"
#include "app/QtText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace varnok {
namespace {

std::string typed(const QLineEdit& field)
{
    return toUtf8(field.text().trimmed());
}

// Ranges start at 0, and Qt shows the special text in place of the minimum. So 0 reads as `none`,
// or as a plain 0 when `none` is empty.
void bind(QSpinBox& box, int most, const QString& none = {})
{
    box.setRange(0, most);
    box.setSpecialValueText(none);
}

// Why the MQTT field's text cannot serve; empty when it can.
std::string mqttProblem(std::string MqttChoice::*part, const std::string& text)
{
    if (text.empty())
        return {};
    // The member pointer tells which of the two fields is being checked: the name has a yes or no
    // test, the address is tried on the parser.
    if (part == &MqttChoice::name)
        return validMqttName(text) ? std::string() : "名稱不可含 / + # 或控制字元";
    try {
        // Only whether it throws matters here; the parsed address is dropped, and the exception's
        // text becomes part of the message.
        parseMqttAddress(text);
        return {};
    } catch (const std::invalid_argument& error) {
        return std::string("伺服器位址不正確: ") + error.what();
    }
}

QString passwordPlaceText(MqttConnector::PasswordPlace place)
{
    switch (place) {
    case MqttConnector::PasswordPlace::NoUser:
        return QStringLiteral("位址中沒有使用者，不需密碼");
    case MqttConnector::PasswordPlace::File:
        return QStringLiteral("由密碼檔提供");
    case MqttConnector::PasswordPlace::Keyring:
        return QStringLiteral("已存於金鑰圈");
    case MqttConnector::PasswordPlace::Asking:
        return QStringLiteral("讀取金鑰圈中…");
    case MqttConnector::PasswordPlace::None:
        // Leaves the switch for the text below, which stands for no password set.
        break;
    }
    return QStringLiteral("未設定");
}

}  // namespace

PreferencesDialog::PreferencesDialog(std::function<Preferences()> current,
                                     std::function<void(const Preferences&)> choose,
                                     QWidget* parent)
    : QDialog(parent), current_(std::move(current)), choose_(std::move(choose))
{
    setWindowTitle(QStringLiteral("偏好設定"));
    // The fields are set up before the signals are connected. Setting the range of
    // requiredChanges_ to start at 1 lifts its value from 0 to 1, and once connected that would
    // count as a change by the operator.
    build();
    // The two retention limits are one setting, so the other half comes from current_ and not from
    // its field, which rounds. A limit of 0.0004 GiB shows as 0, but changing the days passes
    // 0.0004 on unharmed.
    connect(&keepDays_, &QSpinBox::valueChanged, this, [this](int days) {
        change(&Preferences::retention, {days, current_().retention.gib});
    });
    connect(&keepGiB_, &QDoubleSpinBox::valueChanged, this, [this](double gib) {
        change(&Preferences::retention, {current_().retention.days, gib});
    });
    connect(&reserveMiB_, &QSpinBox::valueChanged, this, [this](int mib) { change(&Preferences::reserveMiB, mib); });
    connect(&preRoll_, &QSpinBox::valueChanged, this,
            [this](int seconds) { change(&Preferences::preRollSeconds, seconds); });
    connect(&messenger_, &QLineEdit::editingFinished, this,
            [this] { change(&Preferences::messenger, typed(messenger_)); });
    connect(&onEvent_, &QLineEdit::editingFinished, this, [this] { change(&Preferences::onEvent, typed(onEvent_)); });
    connect(&keepScreenOn_, &QCheckBox::toggled, this, [this](bool on) { change(&Preferences::keepScreenOn, on); });
    connect(&lightGuard_, &QCheckBox::toggled, this, [this](bool on) { change(&Preferences::lightGuard, on); });
    connect(&requiredChanges_, &QSpinBox::valueChanged, this,
            [this](int count) { change(&Preferences::requiredChanges, count); });
    connect(&alertCooldown_, &QSpinBox::valueChanged, this,
            [this](int seconds) { change(&Preferences::alertCooldown, seconds); });
    connect(&mqttUrl_, &QLineEdit::editingFinished, this, [this] { chooseMqtt(mqttUrl_, &MqttChoice::url); });
    connect(&mqttName_, &QLineEdit::editingFinished, this, [this] { chooseMqtt(mqttName_, &MqttChoice::name); });
}

void PreferencesDialog::chooseMqtt(QLineEdit& field, std::string MqttChoice::*part)
{
    // A copy of both parts as they are in effect; only the part edited is replaced, so the other
    // field cannot slip in unchecked.
    MqttChoice chosen = current_().mqtt;
    const std::string problem = mqttProblem(part, typed(field));
    mqttProblem_.setText(toQString(problem));
    mqttProblem_.setVisible(!problem.empty());
    if (!problem.empty()) {
        // Setting the text from code does not emit editingFinished, so putting the old value back
        // does not start this check again.
        field.setText(toQString(chosen.*part));
        return;
    }
    chosen.*part = typed(field);
    change(&Preferences::mqtt, chosen);
}

void PreferencesDialog::offerMqttPassword(MqttConnector& connector)
{
    mqtt_ = &connector;
    // The connector reports through this when the place changes, so the field's text can follow
    // without the dialog being reopened.
    connector.passwordPlaceChanged = [this] { showPasswordPlace(); };
    connect(&mqttPassword_, &QLineEdit::editingFinished, this, [this] {
        // Taken as typed, without trimming, since spaces may belong to a password.
        const std::string typed = toUtf8(mqttPassword_.text());
        // Emptied before storing, so that the password does not stay in the field. Leaving the
        // field empty stores nothing, so passing through it with Tab does not overwrite a stored
        // password.
        mqttPassword_.clear();
        if (!typed.empty())
            mqtt_->storePassword(typed);
        showPasswordPlace();
    });
    connect(&forgetMqttPassword_, &QPushButton::clicked, this, [this] {
        mqtt_->forgetPassword();
        showPasswordPlace();
    });
    showPasswordPlace();
}

// The password is asked of the connector, never shown: a field empty but
// for what it says of where the password is.
void PreferencesDialog::showPasswordPlace()
{
    // Before offerMqttPassword there is no connector, and fill() may already call this; it then
    // counts as no password set, with both controls disabled.
    const MqttConnector::PasswordPlace place =
        mqtt_ ? mqtt_->passwordPlace() : MqttConnector::PasswordPlace::None;
    // A password is of use only with an address in effect that names a user. With such an address,
    // a password in the keyring enables both the field and the clear button, one from a file
    // disables both, and none set enables the field alone.
    const bool typable = mqtt_ && place != MqttConnector::PasswordPlace::NoUser && !current_().mqtt.url.empty();
    mqttPassword_.setPlaceholderText(passwordPlaceText(place));
    mqttPassword_.setEnabled(typable && place != MqttConnector::PasswordPlace::File);
    forgetMqttPassword_.setEnabled(typable && place == MqttConnector::PasswordPlace::Keyring);
}

void PreferencesDialog::offerZones(std::function<void()> edit, std::function<void(bool)> showInPreview)
{
    // The handlers are connected before the controls are enabled, so neither can be used while it
    // does nothing.
    connect(&editZones_, &QPushButton::clicked, this, std::move(edit));
    connect(&showZones_, &QCheckBox::toggled, this, std::move(showInPreview));
    editZones_.setEnabled(true);
    showZones_.setEnabled(true);
}

void PreferencesDialog::build()
{
    bind(keepDays_, kMostKeptDays, QStringLiteral("不刪除"));
    keepDays_.setSuffix(QStringLiteral(" 天"));
    keepGiB_.setRange(0, kMostKeptGiB);
    keepGiB_.setDecimals(3);  // a megabyte or so, as finely as anyone limits
    keepGiB_.setSingleStep(0.5);
    keepGiB_.setSpecialValueText(QStringLiteral("不限"));
    keepGiB_.setSuffix(QStringLiteral(" GiB"));
    // No special text here: a reserve of 0 is shown as the number.
    bind(reserveMiB_, kMostReserveMiB);
    reserveMiB_.setSuffix(QStringLiteral(" MiB"));
    bind(preRoll_, kMostPreRollSeconds, QStringLiteral("不預錄"));
    preRoll_.setSuffix(QStringLiteral(" 秒"));
    messenger_.setPlaceholderText(QStringLiteral("net"));
    onEvent_.setPlaceholderText(QStringLiteral("不啟動程式"));
    keepScreenOn_.setText(QStringLiteral("監控時螢幕保持開啟，不鎖定"));
    // Names for scripts and tests to find the fields by.
    keepDays_.setObjectName(QStringLiteral("keepDays"));
    keepGiB_.setObjectName(QStringLiteral("keepGiB"));
    reserveMiB_.setObjectName(QStringLiteral("reserveMiB"));
    preRoll_.setObjectName(QStringLiteral("preRoll"));
    messenger_.setObjectName(QStringLiteral("messenger"));
    onEvent_.setObjectName(QStringLiteral("onEvent"));
    keepScreenOn_.setObjectName(QStringLiteral("keepScreenOn"));
    bind(alertCooldown_, kMostAlertCooldown, QStringLiteral("不間隔"));
    alertCooldown_.setObjectName(QStringLiteral("alertCooldown"));
    buildFalseAlarms();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("舊檔保留天數"), &keepDays_);
    form->addRow(QStringLiteral("舊檔最多佔用"), &keepGiB_);
    form->addRow(QStringLiteral("磁碟保留空間"), &reserveMiB_);
    form->addRow(QStringLiteral("變化前預錄"), &preRoll_);
    form->addRow(QStringLiteral("警報訊息程式"), &messenger_);
    form->addRow(QStringLiteral("警告間隔（秒）"), &alertCooldown_);
    form->addRow(QStringLiteral("事件程式"), &onEvent_);
    form->addRow(&keepScreenOn_);
    form->addRow(&lightGuard_);
    form->addRow(QStringLiteral("連續幾次變化才反應"), &requiredChanges_);
    form->addRow(&editZones_);
    form->addRow(&showZones_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("關閉"));
    // Qt gives the Close button the reject role, so it arrives as rejected. Nothing is undone by
    // that, as the changes have already been passed on.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Laying the fields out makes them children of the dialog or its group box, though they are
    // members. Members are destroyed before the QWidget base and take themselves off their parent,
    // so they are not deleted twice.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buildMqtt());
    layout->addWidget(buttons);
}

QGroupBox* PreferencesDialog::buildMqtt()
{
    mqttUrl_.setPlaceholderText(QStringLiteral("mqtt://使用者@主機:1883，留空不使用"));
    nameControl(mqttUrl_, "mqttUrl", QStringLiteral("MQTT 伺服器"));
    // Shown only while the field is empty; the default name is not entered as a value.
    mqttName_.setPlaceholderText(toQString(defaultMqttName()));
    nameControl(mqttName_, "mqttName", QStringLiteral("MQTT 名稱"));
    mqttPassword_.setEchoMode(QLineEdit::Password);
    // Stays disabled until showPasswordPlace finds a connector and an address to use it with.
    mqttPassword_.setEnabled(false);
    nameControl(mqttPassword_, "mqttPassword", QStringLiteral("MQTT 密碼"));
    forgetMqttPassword_.setText(QStringLiteral("清除密碼"));
    // Push buttons in a QDialog are auto-default, so Return in a field could otherwise press this
    // one and clear the password.
    forgetMqttPassword_.setAutoDefault(false);
    forgetMqttPassword_.setEnabled(false);
    nameControl(forgetMqttPassword_, "forgetMqttPassword", QStringLiteral("清除 MQTT 密碼"));
    mqttProblem_.setObjectName(QStringLiteral("mqttProblem"));
    mqttProblem_.setWordWrap(true);
    // Takes up no room in the form until chooseMqtt has a problem to tell.
    mqttProblem_.hide();
    auto* password = new QHBoxLayout;
    password->addWidget(&mqttPassword_);
    password->addWidget(&forgetMqttPassword_);
    auto* group = new QGroupBox(QStringLiteral("MQTT 家庭自動化"));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("伺服器"), &mqttUrl_);
    form->addRow(QStringLiteral("名稱"), &mqttName_);
    form->addRow(QStringLiteral("密碼"), password);
    form->addRow(&mqttProblem_);
    return group;
}

void PreferencesDialog::buildFalseAlarms()
{
    lightGuard_.setText(QStringLiteral("光線變化不當作移動"));
    nameControl(lightGuard_, "lightGuard", lightGuard_.text());
    // Starts at 1, as a response needs at least one change; bind() would allow 0.
    requiredChanges_.setRange(1, kMostRequiredChanges);
    requiredChanges_.setSuffix(QStringLiteral(" 次"));
    nameControl(requiredChanges_, "requiredChanges", QStringLiteral("連續幾次變化才反應"));
    editZones_.setText(QStringLiteral("忽略區域…"));
    // Keeps Return in a field from opening the zone editor.
    editZones_.setAutoDefault(false);
    editZones_.setEnabled(false);
    nameControl(editZones_, "editZones", QStringLiteral("忽略區域"));
    showZones_.setText(QStringLiteral("在預覽中顯示忽略區域"));
    showZones_.setEnabled(false);
    nameControl(showZones_, "showZones", showZones_.text());
}

void PreferencesDialog::showCurrent()
{
    // Filled at each call, so settings changed elsewhere appear, and text typed but not yet
    // finished is replaced.
    fill(current_());
    show();
    raise();
    activateWindow();
}

void PreferencesDialog::fill(const Preferences& shown)
{
    // setValue and setChecked emit their signals when the value differs. Without this flag each
    // would call choose_ while the remaining fields still hold old values.
    filling_ = true;
    keepDays_.setValue(shown.retention.days);
    keepGiB_.setValue(shown.retention.gib);
    reserveMiB_.setValue(shown.reserveMiB);
    preRoll_.setValue(shown.preRollSeconds);
    messenger_.setText(toQString(shown.messenger));
    onEvent_.setText(toQString(shown.onEvent));
    keepScreenOn_.setChecked(shown.keepScreenOn);
    lightGuard_.setChecked(shown.lightGuard);
    requiredChanges_.setValue(shown.requiredChanges);
    alertCooldown_.setValue(shown.alertCooldown);
    mqttUrl_.setText(toQString(shown.mqtt.url));
    mqttName_.setText(toQString(shown.mqtt.name));
    // A half-typed password does not survive reopening, nor does the message about a refused
    // address or name.
    mqttPassword_.clear();
    mqttProblem_.hide();
    showPasswordPlace();
    filling_ = false;
}

}  // namespace varnok
