#include "app/PreferencesDialog.h"

#include "app/Accessibility.h"
#include "app/QtText.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnok {
namespace {

std::string typed(const QLineEdit& field)
{
    return toUtf8(field.text().trimmed());
}

void bind(QSpinBox& box, int most, const QString& none = {})
{
    box.setRange(0, most);
    box.setSpecialValueText(none);
}

}  // namespace

PreferencesDialog::PreferencesDialog(std::function<Preferences()> current,
                                     std::function<void(const Preferences&)> choose,
                                     QWidget* parent)
    : QDialog(parent), current_(std::move(current)), choose_(std::move(choose))
{
    setWindowTitle(QStringLiteral("偏好設定"));
    build();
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
}

void PreferencesDialog::offerZones(std::function<void()> edit, std::function<void(bool)> showInPreview)
{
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
    buildFalseAlarms();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("舊檔保留天數"), &keepDays_);
    form->addRow(QStringLiteral("舊檔最多佔用"), &keepGiB_);
    form->addRow(QStringLiteral("磁碟保留空間"), &reserveMiB_);
    form->addRow(QStringLiteral("變化前預錄"), &preRoll_);
    form->addRow(QStringLiteral("警報訊息程式"), &messenger_);
    form->addRow(QStringLiteral("事件程式"), &onEvent_);
    form->addRow(&keepScreenOn_);
    form->addRow(&lightGuard_);
    form->addRow(QStringLiteral("連續幾次變化才反應"), &requiredChanges_);
    form->addRow(&editZones_);
    form->addRow(&showZones_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("關閉"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void PreferencesDialog::buildFalseAlarms()
{
    lightGuard_.setText(QStringLiteral("光線變化不當作移動"));
    nameControl(lightGuard_, "lightGuard", lightGuard_.text());
    requiredChanges_.setRange(1, kMostRequiredChanges);
    requiredChanges_.setSuffix(QStringLiteral(" 次"));
    nameControl(requiredChanges_, "requiredChanges", QStringLiteral("連續幾次變化才反應"));
    editZones_.setText(QStringLiteral("忽略區域…"));
    editZones_.setAutoDefault(false);
    editZones_.setEnabled(false);
    nameControl(editZones_, "editZones", QStringLiteral("忽略區域"));
    showZones_.setText(QStringLiteral("在預覽中顯示忽略區域"));
    showZones_.setEnabled(false);
    nameControl(showZones_, "showZones", showZones_.text());
}

void PreferencesDialog::showCurrent()
{
    fill(current_());
    show();
    raise();
    activateWindow();
}

void PreferencesDialog::fill(const Preferences& shown)
{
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
    filling_ = false;
}

}  // namespace varnok
