#pragma once

#include "window/PanelWidget.h"
#include "monitor/TForm1.h"

#include <QIcon>
#include <QWidget>

#include <memory>

namespace varnok {

// Each function makes the widget of one control inside parent, places it as
// the stored form says, mirrors the control into it from then on, and turns
// the operator's actions on it into model changes run through the form's
// error runner. The returned view must not outlive the control.
using ControlView = std::unique_ptr<ControlObserver>;

ControlView bindBevel(TBevel& bevel, QWidget* parent);
// The panel's widget is made by the window, which shows zones on it too.
ControlView bindPanel(TPanel& panel, PanelWidget* widget);
ControlView bindLabel(TLabel& label, QWidget* parent);
ControlView bindButton(TForm1& form, TBitBtn& button, QWidget* parent);
ControlView bindEdit(TEdit& edit, QWidget* parent);
ControlView bindCheckBox(TForm1& form, TCheckBox& box, QWidget* parent);
ControlView bindTrackBar(TForm1& form, TTrackBar& bar, QWidget* parent);
ControlView bindMemo(TMemo& memo, QWidget* parent);
ControlView bindStatusBar(TStatusBar& bar, QWidget* parent);

}  // namespace varnok
