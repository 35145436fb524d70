/*
 * Gives the window's controls the names that screen readers speak, and a Tab order that follows
 * the layout. nameControls() looks widgets up by the object names in two tables and passes over
 * those it does not find, so a renamed widget silently loses its name. orderTabs() sorts the
 * window's direct children by readingPlace(), turns the list until the wanted control leads, and
 * links neighbours with setTabOrder().
 */
#include "widgets/Accessibility.h"

#include <QLabel>

#include <algorithm>
#include <tuple>

namespace varnok {
namespace {

// The first two are object names used for the lookup; the last is the UTF-8 text that is spoken.
struct FieldName {
    const char* widget;
    const char* caption;  // the label beside it, if there is one
    const char* name;
};

constexpr FieldName kFieldNames[] = {
    {"TrackBar1", "Label2", "影像速度"},
    {"TrackBar2", "Label3", "擷取張數"},
    {"TrackBar3", "Label4", "差異閥值"},
    {"Edit9", "Label5", "設定閥值"},
    {"Edit5", "Label6", "目前 分數"},
    {"Edit6", nullptr, "目前 乘積"},
    {"Edit4", nullptr, "儲存路徑"},
    {"Edit1", nullptr, "訊息 主機"},
    {"Edit2", nullptr, "訊息 內容"},
    {"Edit7", nullptr, "抓圖間隔 ms"},
    {"Edit3", "Label25", "最大紀錄時間 sec"},
    {"Memo1", nullptr, "紀錄"},
    {"Panel1", nullptr, "影像"},
    {"StatusBar1", nullptr, "狀態列"},
    {"CheckBox3", nullptr, "抓圖模式"},  // its caption leaves blanks for Edit7
};

// Labels that show a value, and what the value is.
constexpr std::pair<const char*, const char*> kValueLabels[] = {
    {"Label10", "影像速度"}, {"Label11", "擷取張數"}, {"Label1", "差異閥值"}, {"Label13", "影像大小"},
    {"Label17", "張數"},     {"Label9", "最近紀錄"},  {"Label29", "目前狀態"},
};

// Searches at any depth below the window; null when there is no such widget.
QWidget* child(QWidget& window, const char* name)
{
    return window.findChild<QWidget*>(QString::fromLatin1(name));
}

// Where a control stands in reading order.
std::tuple<int, int, int> readingPlace(const QWidget& widget, const std::vector<Bounds>& frames)
{
    const QRect r = widget.geometry();
    // Stays -1 when no frame holds the top left corner, which sorts ahead of frame 0. Frames must
    // be in the coordinates of the widget's parent, and the first that matches wins.
    int frame = -1;  // the left column, in no frame
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Bounds& b = frames[i];
        if (QRect(b.left, b.top, b.width, b.height).contains(r.topLeft())) {
            frame = static_cast<int>(i);
            break;
        }
    }
    constexpr int kRowPixels = 10;  // controls of one row differ by a pixel or two
    // Centres at y 43 and 45 both give row 4, so the left edge decides between them.
    return {frame, r.center().y() / kRowPixels, r.left()};
}

}  // namespace

void nameControls(QWidget& window)
{
    for (const FieldName& field : kFieldNames) {
        QWidget* widget = child(window, field.widget);
        if (!widget)
            continue;
        widget->setAccessibleName(QString::fromUtf8(field.name));
        // qobject_cast passes null through, so a field without a caption, or one whose label is
        // not found, gets no buddy.
        if (auto* caption = qobject_cast<QLabel*>(field.caption ? child(window, field.caption) : nullptr))
            caption->setBuddy(widget);
    }
    for (const auto& [label, what] : kValueLabels) {
        // A description rather than a name, which leaves the label's text, the value itself, to be
        // read as its name.
        if (QWidget* widget = child(window, label))
            widget->setAccessibleDescription(QString::fromUtf8(what));
    }
}

void nameControl(QWidget& control, const char* objectName, const QString& spoken)
{
    control.setObjectName(QString::fromLatin1(objectName));
    control.setAccessibleName(spoken);
}

void orderTabs(QWidget& window, const std::vector<Bounds>& frames, const QString& first)
{
    std::vector<QWidget*> stops;
    for (QWidget* widget : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Tests the one bit, so policies that combine Tab with clicks or the wheel count too.
        if (widget->focusPolicy() & Qt::TabFocus)
            stops.push_back(widget);
    }
    // Frames in reading order: top to bottom, left to right.
    std::vector<Bounds> ordered = frames;
    std::sort(ordered.begin(), ordered.end(),
              [](const Bounds& a, const Bounds& b) { return std::tie(a.top, a.left) < std::tie(b.top, b.left); });
    // Stable, so controls with equal places keep the order in which the window lists them.
    std::stable_sort(stops.begin(), stops.end(), [&ordered](const QWidget* a, const QWidget* b) {
        return readingPlace(*a, ordered) < readingPlace(*b, ordered);
    });
    const auto start = std::find_if(stops.begin(), stops.end(),
                                    [&first](const QWidget* widget) { return widget->objectName() == first; });
    // Turns the list without reordering it: A B C D with C first becomes C D A B. An unknown name
    // leaves it as sorted.
    std::rotate(stops.begin(), start == stops.end() ? stops.begin() : start, stops.end());
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
    if (!stops.empty())
        stops.front()->setFocus();
}

}  // namespace varnok
