/*
 * Builds one form row for each camera control and keeps the rows in step with the driver. A user's
 * change goes from the widget's signal to apply(), which sets it and then calls refresh() to read
 * the whole list again and pass each control to its row's show function. Those functions block the
 * widget's signals, so a refresh does not set the camera again. Rows are made once, in the
 * constructor, so refresh() passes over a control that has no row.
 */
#include "window/CameraControlsPanel.h"

#include "host/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace varnok {

CameraControlsPanel::CameraControlsPanel(CameraControls& controls, QWidget* parent)
    : QWidget(parent), controls_(controls)
{
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const CameraControl& control : controls_.list())
        addRow(layout, control);
    auto* defaults = new QPushButton(QStringLiteral("恢復預設值"), this);
    connect(defaults, &QPushButton::clicked, this, [this] {
        controls_.restoreDefaults();
        refresh();
    });
    layout->addRow(defaults);
    refresh();
}

void CameraControlsPanel::addRow(QFormLayout* layout, const CameraControl& control)
{
    // The handlers below outlive this call, so they capture the id by value and not the reference
    // to the control.
    const std::uint32_t id = control.id;
    Row row;
    switch (control.kind) {
    case CameraControl::Kind::Integer: {
        auto* box = new QWidget(this);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        auto* slider = new QSlider(Qt::Horizontal, box);
        slider->setRange(control.minimum, control.maximum);
        slider->setSingleStep(control.step);
        slider->setPageStep(control.step * 10);
        auto* value = new QLabel(box);
        value->setMinimumWidth(48);
        line->addWidget(slider);
        line->addWidget(value);
        slider->setAccessibleName(toQString(control.name));
        connect(slider, &QSlider::valueChanged, this, [this, id, value](int v) {
            value->setNum(v);
            apply(id, v);
        });
        // The blocker also silences the handler that updates the number, so the label is set here
        // as well.
        row = {box, [slider, value](const CameraControl& c) {
                   const QSignalBlocker quiet(slider);
                   slider->setValue(c.value);
                   value->setNum(c.value);
               }};
        break;
    }
    case CameraControl::Kind::Boolean: {
        auto* check = new QCheckBox(this);
        check->setAccessibleName(toQString(control.name));
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) { apply(id, on ? 1 : 0); });
        row = {check, [check](const CameraControl& c) {
                   const QSignalBlocker quiet(check);
                   check->setChecked(c.value != 0);
               }};
        break;
    }
    case CameraControl::Kind::Menu: {
        auto* list = new QComboBox(this);
        list->setAccessibleName(toQString(control.name));
        for (const auto& [value, name] : control.menu)
            list->addItem(toQString(name), value);
        // activated comes only from the user's choice, not from setCurrentIndex().
        connect(list, &QComboBox::activated, this, [this, id, list](int index) {
            apply(id, list->itemData(index).toInt());
        });
        row = {list, [list](const CameraControl& c) {
                   const QSignalBlocker quiet(list);
                   // For a value the menu does not hold, findData() gives -1, which leaves nothing
                   // selected.
                   list->setCurrentIndex(list->findData(c.value));
               }};
        break;
    }
    }
    layout->addRow(toQString(control.name), row.editor);
    // refresh() finds the row by this id, so ids must be unique: a second control with the same id
    // would take over the entry, and the first one's widget would no longer be updated.
    rows_[id] = std::move(row);
}

void CameraControlsPanel::apply(std::uint32_t id, std::int32_t value)
{
    controls_.set(id, value);
    refresh();  // the driver may have refused, or switched others on or off
}

void CameraControlsPanel::refresh()
{
    for (const CameraControl& control : controls_.list()) {
        const auto row = rows_.find(control.id);
        if (row == rows_.end())
            continue;
        row->second.show(control);
        row->second.editor->setEnabled(!control.inactive);
    }
}

}  // namespace varnok
