/*
 * Keeps a list of days with their event counts and finds a day again by data stored on its item,
 * not by the text shown. A reload rebuilds all items and restores the choice by day, while a
 * single removal edits or deletes one item in place. Reloading and deleting run with the widget's
 * own signals blocked, so neither is taken for a choice by the user.
 */
#include "browser/EventDayList.h"

#include "host/QtText.h"

#include <QSignalBlocker>

namespace varnok {
namespace {

// Holds the bare count beside the day in Qt::UserRole, so that dropOne() can subtract without
// parsing the label.
constexpr int kCountRole = Qt::UserRole + 1;

QString dayText(const std::string& day, int events)
{
    return QStringLiteral("%1（%2）").arg(toQString(day)).arg(events);
}

std::string dayOf(const QListWidgetItem& item)
{
    return toUtf8(item.data(Qt::UserRole).toString());
}

}  // namespace

EventDayList::EventDayList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void EventDayList::showDays(const std::vector<DayCount>& days)
{
    // Read before clear() destroys the items it comes from.
    const std::string chosen = chosenDay();
    const QSignalBlocker quiet(this);
    clear();
    for (const DayCount& day : days) {
        // Given the list as parent, the item adds itself to it.
        auto* item = new QListWidgetItem(dayText(day.day, day.events), this);
        item->setData(Qt::UserRole, toQString(day.day));
        item->setData(kCountRole, day.events);
    }
    if (QListWidgetItem* item = itemOf(chosen))
        setCurrentItem(item);
}

void EventDayList::dropOne(const std::string& day)
{
    QListWidgetItem* item = itemOf(day);
    if (!item)
        return;
    // From 12 the label goes to 11; from 1 nothing is left and the item goes.
    const int left = item->data(kCountRole).toInt() - 1;
    if (left > 0) {
        item->setData(kCountRole, left);
        item->setText(dayText(day, left));
        return;
    }
    // The day stays shown; it is no longer listed, as it would not be anew.
    const QSignalBlocker quiet(this);
    delete item;
}

std::string EventDayList::chosenDay() const
{
    const QListWidgetItem* item = currentItem();
    return item ? dayOf(*item) : std::string();
}

void EventDayList::choose(const std::string& day)
{
    QListWidgetItem* item = itemOf(day);
    if (item)
        setCurrentItem(item);
    else
        setCurrentRow(-1);
}

QListWidgetItem* EventDayList::itemOf(const std::string& day) const
{
    for (int row = 0; row < count(); ++row)
        if (dayOf(*item(row)) == day)
            return item(row);
    return nullptr;
}

}  // namespace varnok
