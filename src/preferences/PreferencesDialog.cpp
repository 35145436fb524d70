/*
 * A settings window without an OK button: settings take effect one by one, as soon as a value is
 * accepted. build() lays out the fields and connectFields() ties them to handlers, which judge a
 * value and pass it to change() only when it holds, while problems_ marks what was refused. What
 * is in effect is read through current_ when needed, and showCurrent() has fill() write it into
 * the fields before the window appears. The password and zone controls stay disabled at least
 * until offerMqttPassword() and offerZones() supply what they act on.
 */
#include "preferences/PreferencesDialog.h"

#include "alert/MqttTopics.h"
#include "widgets/Accessibility.h"
#include "host/PreferenceProblems.h"
#include "host/QtText.h"
#include "host/SettingTable.h"
#include "record/FreeSpace.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnok {
namespace {

// Blanks at either end are dropped, so what is judged is also exactly what is stored.
std::string typed(const QLineEdit& field)
{
    return toUtf8(field.text().trimmed());
}

// Numbers apply once typed whole, not at each digit; their bounds are those
// of the setting's row, as the command line and the file have them.
template <typename Field>
void bind(Field& box, const char* option, const QString& none = {})
{
    // The option name is the key to the row, so a field and its command line option cannot drift
    // apart in their bounds.
    const SettingRow& row = settingWithOption(option);
    using Number = decltype(box.value());
    box.setBounds(static_cast<Number>(row.least), static_cast<Number>(row.most));
    // Qt shows this text in place of the number at the box's minimum, which setBounds() puts at 0
    // or lower. An empty text leaves the number showing.
    box.setSpecialValueText(none);
    box.setKeyboardTracking(false);
}

// A placeholder may be cut off by its field's width: the tooltip has it whole.
void hint(QLineEdit& field, const QString& text)
{
    field.setPlaceholderText(text);
    field.setToolTip(text);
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
        // There is no default case, so a compiler that checks switches can point out a place added
        // later. None leaves the switch for the text below.
        break;
    }
    return QStringLiteral("未設定");
}

}  // namespace

// The preferences and the save folder come as functions and are asked at each use, so the dialog
// holds no copy that could go stale. The fields are connected after build(), so nothing set up
// there reaches their handlers.
PreferencesDialog::PreferencesDialog(std::function<Preferences()> current,
                                     std::function<void(const Preferences&)> choose,
                                     std::function<std::string()> saveFolder, QWidget* parent)
    : QDialog(parent), current_(std::move(current)), choose_(std::move(choose)), saveFolder_(std::move(saveFolder))
{
    setWindowTitle(QStringLiteral("偏好設定"));
    build();
    connectFields();
}

void PreferencesDialog::connectFields()
{
    // Days and GiB form one setting. The other half comes from what is in effect and not from its
    // field, which may still show a refused number.
    connect(&keepDays_, &QSpinBox::valueChanged, this, [this](int days) {
        if (judgeBounds(keepDays_))
            change(&Preferences::retention, {days, current_().retention.gib});
    });
    connect(&keepGiB_, &QDoubleSpinBox::valueChanged, this, [this](double gib) {
        if (judgeBounds(keepGiB_))
            change(&Preferences::retention, {current_().retention.days, gib});
    });
    // This one goes through its own method because the number is held against the disk's size as
    // well as its bounds.
    connect(&reserveMiB_, &QSpinBox::valueChanged, this, [this](int mib) { chooseReserve(mib); });
    connect(&preRoll_, &QSpinBox::valueChanged, this, [this](int seconds) {
        if (judgeBounds(preRoll_))
            change(&Preferences::preRollSeconds, seconds);
    });
    // A text field is judged when Enter is pressed or the focus leaves it, so a half typed path is
    // not refused at each key.
    connect(&messenger_, &QLineEdit::editingFinished, this,
            [this] { chooseProgram(messenger_, &Preferences::messenger); });
    connect(&onEvent_, &QLineEdit::editingFinished, this, [this] { chooseProgram(onEvent_, &Preferences::onEvent); });
    // A check box has no wrong state, so it is applied without being judged.
    connect(&keepScreenOn_, &QCheckBox::toggled, this, [this](bool on) { change(&Preferences::keepScreenOn, on); });
    connect(&lightGuard_, &QCheckBox::toggled, this, [this](bool on) { change(&Preferences::lightGuard, on); });
    connect(&requiredChanges_, &QSpinBox::valueChanged, this, [this](int count) {
        if (judgeBounds(requiredChanges_))
            change(&Preferences::requiredChanges, count);
    });
    connect(&alertCooldown_, &QSpinBox::valueChanged, this, [this](int seconds) {
        if (judgeBounds(alertCooldown_))
            change(&Preferences::alertCooldown, seconds);
    });
    connect(&mqttUrl_, &QLineEdit::editingFinished, this, [this] { chooseMqtt(mqttUrl_, &MqttChoice::url); });
    connect(&mqttName_, &QLineEdit::editingFinished, this, [this] { chooseMqtt(mqttName_, &MqttChoice::name); });
}

// An empty problem means the value is accepted: the field loses its mark and the result is true.
bool PreferencesDialog::judge(QWidget& field, const std::string& problem)
{
    return problems_.judge(field, toQString(problem));
}

// The disk is asked here, on the window's thread, as it is before each
// recording: its size is one statvfs, and the reserve is changed rarely.
void PreferencesDialog::chooseReserve(int mib)
{
    // The order counts: the folder and the disk are asked only once judgeBounds() has passed, and
    // the setting changes only when both checks do.
    if (judgeBounds(reserveMiB_) && judge(reserveMiB_, reserveProblem(mib, diskBytes(saveFolder_()))))
        change(&Preferences::reserveMiB, mib);
}

// The messenger and the event program share this check; the member pointer says which of the two
// settings receives the text.
void PreferencesDialog::chooseProgram(QLineEdit& field, std::string Preferences::*setting)
{
    const std::string program = typed(field);
    if (judge(field, programProblem(program)))
        change(setting, program);
}

void PreferencesDialog::chooseMqtt(QLineEdit& field, std::string MqttChoice::*part)
{
    const std::string text = typed(field);
    // The member pointer also chooses the check, so any part other than the url is judged as a
    // name.
    const std::string problem = part == &MqttChoice::url ? mqttAddressProblem(text) : mqttNameProblem(text);
    if (!judge(field, problem)) {
        // A refused text stays in its field, so a password typed inside the address would stay
        // readable. When passwordHidden() returns something different, that is shown instead.
        // setText() does not emit editingFinished, so this handler is not started again.
        if (const std::string shown = passwordHidden(text); shown != text)
            field.setText(toQString(shown));
        return;
    }
    // The whole MqttChoice is copied and one part replaced, which keeps the other part as it is in
    // effect.
    MqttChoice chosen = current_().mqtt;
    chosen.*part = text;
    change(&Preferences::mqtt, chosen);
}

// Meant to be called once, as a second call would connect the handlers twice. The connector keeps
// a callback into this dialog and the dialog keeps its address, so neither may use the other after
// it is gone.
void PreferencesDialog::offerMqttPassword(MqttConnector& connector)
{
    mqtt_ = &connector;
    connector.passwordPlaceChanged = [this] { showPasswordPlace(); };
    connect(&mqttPassword_, &QLineEdit::editingFinished, this, [this] {
        // Not trimmed as the other texts are, since a blank may belong to a password.
        const std::string typed = toUtf8(mqttPassword_.text());
        // Emptied before storing, so the password does not linger in the widget.
        mqttPassword_.clear();
        // Passing through the empty field also ends an edit; that must not replace a stored
        // password with nothing.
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
    const MqttConnector::PasswordPlace place =
        mqtt_ ? mqtt_->passwordPlace() : MqttConnector::PasswordPlace::None;
    // Goes by the address in effect, not by what stands in the url field, which may be refused or
    // unfinished.
    const bool typable = mqtt_ && place != MqttConnector::PasswordPlace::NoUser && !current_().mqtt.url.empty();
    hint(mqttPassword_, passwordPlaceText(place));
    // With a user in the address, a password can be typed for None, Asking and Keyring, but not
    // for File, where the file supplies it. Only Keyring has something to forget.
    mqttPassword_.setEnabled(typable && place != MqttConnector::PasswordPlace::File);
    forgetMqttPassword_.setEnabled(typable && place == MqttConnector::PasswordPlace::Keyring);
}

void PreferencesDialog::offerZones(std::function<void()> edit, std::function<void(bool)> showInPreview)
{
    connect(&editZones_, &QPushButton::clicked, this, std::move(edit));
    // This box is not one of the preferences: fill() leaves it alone, and its state goes straight
    // to the preview's function.
    connect(&showZones_, &QCheckBox::toggled, this, std::move(showInPreview));
    editZones_.setEnabled(true);
    showZones_.setEnabled(true);
}

// The fields are members, and the layouts make them children of the dialog or its group box.
// Members are destroyed before the QDialog base deletes its children, and each then leaves its
// parent, so none is deleted twice. The layouts, the group and the button box made with new are
// left to their Qt parents.
void PreferencesDialog::build()
{
    bind(keepDays_, "keep-days", QStringLiteral("不刪除"));
    keepDays_.setSuffix(QStringLiteral(" 天"));
    bind(keepGiB_, "keep-gib", QStringLiteral("不限"));
    keepGiB_.setDecimals(3);  // a megabyte or so, as finely as anyone limits
    keepGiB_.setSingleStep(0.5);
    keepGiB_.setSuffix(QStringLiteral(" GiB"));
    bind(reserveMiB_, "reserve-mib");
    reserveMiB_.setSuffix(QStringLiteral(" MiB"));
    bind(preRoll_, "pre-roll", QStringLiteral("不預錄"));
    preRoll_.setSuffix(QStringLiteral(" 秒"));
    hint(messenger_, QStringLiteral("net"));
    hint(onEvent_, QStringLiteral("不啟動程式"));
    keepScreenOn_.setText(QStringLiteral("監控時螢幕保持開啟，不鎖定"));
    nameControl(keepScreenOn_, "keepScreenOn", keepScreenOn_.text());
    bind(alertCooldown_, "alert-cooldown", QStringLiteral("不間隔"));
    buildFalseAlarms();

    auto* form = new QFormLayout;
    // Each field is spoken, and its refusals begin, with its caption.
    const auto row = [form](QWidget& field, const char* name, const QString& caption) {
        nameControl(field, name, caption);
        form->addRow(caption, &field);
    };
    row(keepDays_, "keepDays", QStringLiteral("舊檔保留天數"));
    row(keepGiB_, "keepGiB", QStringLiteral("舊檔最多佔用"));
    row(reserveMiB_, "reserveMiB", QStringLiteral("磁碟保留空間"));
    row(preRoll_, "preRoll", QStringLiteral("變化前預錄"));
    row(messenger_, "messenger", QStringLiteral("警報訊息程式"));
    row(alertCooldown_, "alertCooldown", QStringLiteral("警告間隔（秒）"));
    row(onEvent_, "onEvent", QStringLiteral("事件程式"));
    // The check boxes and zone buttons carry their own text, so they take a row without a caption
    // and get their spoken names where they are set up.
    form->addRow(&keepScreenOn_);
    form->addRow(&lightGuard_);
    row(requiredChanges_, "requiredChanges", QStringLiteral("連續幾次變化才反應"));
    form->addRow(&editZones_);
    form->addRow(&showZones_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("關閉"));
    // Close has the reject role, so it arrives as rejected. Nothing is undone by it, as accepted
    // values are already in effect.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buildMqtt());
    layout->addWidget(&problems_.line());
    layout->addWidget(buttons);
}

QGroupBox* PreferencesDialog::buildMqtt()
{
    hint(mqttUrl_, QStringLiteral("mqtt://使用者@主機:1883，留空不使用"));
    // The spoken name says MQTT although the row's caption does not: it is heard without the
    // group's title, and a refusal in the problem line begins with it.
    nameControl(mqttUrl_, "mqttUrl", QStringLiteral("MQTT 伺服器"));
    hint(mqttName_, toQString(defaultMqttName()));
    nameControl(mqttName_, "mqttName", QStringLiteral("MQTT 名稱"));
    mqttPassword_.setEchoMode(QLineEdit::Password);
    mqttPassword_.setEnabled(false);
    nameControl(mqttPassword_, "mqttPassword", QStringLiteral("MQTT 密碼"));
    forgetMqttPassword_.setText(QStringLiteral("清除密碼"));
    // Buttons in a QDialog are auto-default, so Enter in a text field could press this one and
    // clear the password.
    forgetMqttPassword_.setAutoDefault(false);
    forgetMqttPassword_.setEnabled(false);
    nameControl(forgetMqttPassword_, "forgetMqttPassword", QStringLiteral("清除 MQTT 密碼"));
    auto* password = new QHBoxLayout;
    password->addWidget(&mqttPassword_);
    password->addWidget(&forgetMqttPassword_);
    auto* group = new QGroupBox(QStringLiteral("MQTT 家庭自動化"));
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("伺服器"), &mqttUrl_);
    form->addRow(QStringLiteral("名稱"), &mqttName_);
    form->addRow(QStringLiteral("密碼"), password);
    return group;
}

void PreferencesDialog::buildFalseAlarms()
{
    lightGuard_.setText(QStringLiteral("光線變化不當作移動"));
    nameControl(lightGuard_, "lightGuard", lightGuard_.text());
    bind(requiredChanges_, "min-changes");
    requiredChanges_.setSuffix(QStringLiteral(" 次"));
    editZones_.setText(QStringLiteral("忽略區域…"));
    // Kept from answering Enter typed in another field, as with the button that clears the
    // password.
    editZones_.setAutoDefault(false);
    editZones_.setEnabled(false);
    nameControl(editZones_, "editZones", QStringLiteral("忽略區域"));
    showZones_.setText(QStringLiteral("在預覽中顯示忽略區域"));
    showZones_.setEnabled(false);
    nameControl(showZones_, "showZones", showZones_.text());
}

void PreferencesDialog::showCurrent()
{
    // Filled before showing, so a value refused earlier is replaced by the one in effect. Raising
    // and activating matter when the window is already open behind others.
    fill(current_());
    show();
    raise();
    activateWindow();
}

void PreferencesDialog::fill(const Preferences& shown)
{
    // setValue() and setChecked() emit the same signals as a user's edit, so filling_ is true for
    // as long as the fields are being written.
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
    // A password typed but not yet stored is dropped here.
    mqttPassword_.clear();
    // After the values, so each mark goes once its field shows what is in effect; this also puts
    // the fields' own tooltips back.
    problems_.clear();
    showPasswordPlace();
    filling_ = false;
}

}  // namespace varnok
