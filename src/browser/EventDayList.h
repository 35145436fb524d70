#pragma once

#include "events/EventRecords.h"

#include <QListWidget>

#include <string>
#include <vector>

namespace varnok {

// The days that have events, newest first, each with how many, as
// "2026-12-17（12）". Lives on the window's thread.
class EventDayList : public QListWidget {
public:
    explicit EventDayList(QWidget* parent = nullptr);

    // The chosen day stays chosen while it is among `days`; no choice is
    // told for it.
    void showDays(const std::vector<DayCount>& days);
    // One of the day's events went; a day left with none leaves the list.
    void dropOne(const std::string& day);
    // Empty when no day is chosen.
    std::string chosenDay() const;
    // Chooses the day when it is listed, else none.
    void choose(const std::string& day);

private:
    QListWidgetItem* itemOf(const std::string& day) const;
};

}  // namespace varnok
