#include "window/ControlViews.h"

#include "widgets/Icons.h"
#include "window/LogWidget.h"
#include "window/PanelWidget.h"
#include "host/QtText.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <array>

namespace varnok {
namespace {

void mirror(const TBevel&, QFrame&) {}
void mirror(const TPanel&, PanelWidget& widget)
{
    widget.update();
}
void mirror(const TMemo&, QPlainTextEdit&) {}
void mirror(const TStatusBar&, QFrame&) {}

void mirror(const CaptionedControl& control, QLabel& label)
{
    label.setText(toQString(control.caption()));
}

void mirror(const TBitBtn& button, QPushButton& widget)
{
    widget.setText(toQString(button.caption()));
    widget.setIcon(buttonIcon(button.name(), button.caption()));
}

// The model's changes reach the widgets quietly, so that they do not come
// back as the operator's.
void mirror(const TEdit& edit, QLineEdit& widget)
{
    const QString text = toQString(edit.text());
    if (widget.text() != text) {
        const QSignalBlocker quiet(widget);
        widget.setText(text);
    }
}

void mirror(const TCheckBox& box, QCheckBox& widget)
{
    widget.setText(toQString(box.caption()));
    const QSignalBlocker quiet(widget);
    widget.setChecked(box.checked());
}

void mirror(const TTrackBar& bar, QSlider& widget)
{
    const QSignalBlocker quiet(widget);
    widget.setValue(bar.position());
}

// Mirrors one control into its widget: the enabled state here, the rest in
// the mirror() overload for the pair of types.
template <typename Model, typename Widget>
class View : public ControlObserver {
public:
    View(Model& model, Widget* widget) : model_(model), widget_(widget)
    {
        widget->setObjectName(toQString(model.name()));
        const Bounds& b = model.bounds();
        widget->setGeometry(b.left, b.top, b.width, b.height);
        model.setObserver(this);
        View::controlChanged();
    }
    ~View() override { model_.setObserver(nullptr); }

    void controlChanged() override
    {
        widget_->setEnabled(model_.enabled());
        mirror(model_, *widget_);
    }

protected:
    Model& model_;
    Widget* widget_;  // owned by its Qt parent
};

// The log's text breaks lines at CR LF; each append leaves a lone LF that
// the memo does not show, so a message is one line on screen.
QString displayedLog(std::string_view text)
{
    QString shown = toQString(text).replace(QStringLiteral("\r\n\n"), QStringLiteral("\n"));
    if (shown.endsWith(u'\n'))
        shown.chop(1);
    return shown;
}

class MemoView : public View<TMemo, LogWidget> {
public:
    MemoView(TMemo& memo, LogWidget* widget) : View(memo, widget)
    {
        widget->setPlainText(displayedLog(memo.text()));
    }
    void textAppended(std::string_view message) override { widget_->appendLine(toQString(message)); }
};

class StatusBarView : public View<TStatusBar, QFrame> {
public:
    StatusBarView(TStatusBar& bar, QFrame* frame) : View(bar, frame)
    {
        // A smaller face lets the full date and time fit the 160-pixel panel.
        QFont font = frame->font();
        font.setPixelSize(11);
        frame->setFont(font);
        int left = 0;
        for (int i = 0; i < TStatusBar::kPanelCount; ++i) {
            const bool last = i + 1 == TStatusBar::kPanelCount;
            const int width = last ? bar.bounds().width - left : bar.panelWidths()[i];
            auto* panel = new QLabel(frame);
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            panel->setGeometry(left, 0, width, bar.bounds().height);
            panels_[i] = panel;
            left += width;
        }
        controlChanged();
    }
    void controlChanged() override
    {
        View::controlChanged();
        for (int i = 0; i < TStatusBar::kPanelCount; ++i) {
            if (panels_[i])
                panels_[i]->setText(toQString(model_.panelText(i)));
        }
    }

private:
    std::array<QLabel*, TStatusBar::kPanelCount> panels_{};
};

}  // namespace

ControlView bindBevel(TBevel& bevel, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    return std::make_unique<View<TBevel, QFrame>>(bevel, frame);
}

ControlView bindPanel(TPanel& panel, PanelWidget* widget)
{
    return std::make_unique<View<TPanel, PanelWidget>>(panel, widget);
}

ControlView bindLabel(TLabel& label, QWidget* parent)
{
    return std::make_unique<View<TLabel, QLabel>>(label, new QLabel(parent));
}

ControlView bindButton(TForm1& form, TBitBtn& button, QWidget* parent)
{
    auto* widget = new QPushButton(parent);
    widget->setIconSize({16, 16});
    QObject::connect(widget, &QPushButton::clicked, [&form, &button] { form.runEvent([&button] { button.click(); }); });
    return std::make_unique<View<TBitBtn, QPushButton>>(button, widget);
}

ControlView bindEdit(TEdit& edit, QWidget* parent)
{
    auto* widget = new QLineEdit(parent);
    widget->setReadOnly(edit.readOnly());
    // However the text changed: typed, pasted, or set by an assistive tool.
    QObject::connect(widget, &QLineEdit::textChanged, [&edit](const QString& text) { edit.setText(toUtf8(text)); });
    return std::make_unique<View<TEdit, QLineEdit>>(edit, widget);
}

ControlView bindCheckBox(TForm1& form, TCheckBox& box, QWidget* parent)
{
    auto* widget = new QCheckBox(parent);
    // However it was ticked: clicked, by key, or by an assistive tool.
    QObject::connect(widget, &QCheckBox::toggled, [&form, &box, widget](bool checked) {
        form.runEvent([&box, checked] { box.setChecked(checked); });
        const QSignalBlocker quiet(widget);
        widget->setChecked(box.checked());  // the handler may have changed its mind, or be waiting
    });
    return std::make_unique<View<TCheckBox, QCheckBox>>(box, widget);
}

ControlView bindTrackBar(TForm1& form, TTrackBar& bar, QWidget* parent)
{
    auto* widget = new QSlider(Qt::Horizontal, parent);
    widget->setRange(bar.min(), bar.max());
    widget->setTickPosition(QSlider::TicksBelow);
    widget->setTickInterval(1);
    QObject::connect(widget, &QSlider::valueChanged, [&form, &bar](int position) {
        form.runEvent([&bar, position] { bar.setPosition(position); });
    });
    return std::make_unique<View<TTrackBar, QSlider>>(bar, widget);
}

ControlView bindMemo(TMemo& memo, QWidget* parent)
{
    auto* widget = new LogWidget(parent);
    widget->setReadOnly(true);
    widget->setFrameStyle(QFrame::NoFrame);
    widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return std::make_unique<MemoView>(memo, widget);
}

ControlView bindStatusBar(TStatusBar& bar, QWidget* parent)
{
    return std::make_unique<StatusBarView>(bar, new QFrame(parent));
}

}  // namespace varnok
