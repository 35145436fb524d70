#pragma once

#include "browser/EventCatalogWorker.h"
#include "browser/EventDayList.h"
#include "browser/EventDetails.h"
#include "browser/EventGridModel.h"
#include "browser/EventGridView.h"
#include "browser/EventTimeline.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

namespace varnok {

// 事件紀錄: the event index browsed. The days with events on the left;
// the chosen day's timeline and its events as thumbnails; the chosen
// event's details beside them. 即時 follows today as the monitor indexes it,
// the chosen event's details included. Not modal, so the monitor stays in
// reach; closing only hides it.
//
// Threads: lives on the window's thread; every read and delete goes to its
// worker (EventCatalogWorker), and the answers come back here.
class EventBrowser : public QWidget {
public:
    explicit EventBrowser(std::filesystem::path database, const PlayerFactory& player = {},
                          QWidget* parent = nullptr);
    ~EventBrowser() override;

    // Shows the index as it is now, in front; an open window is raised.
    void showCurrent();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct LiveRead;

    void build();
    // No larger than the free room of the screen the pointer is on, and on it.
    void fitOnScreen();
    void readDays();
    void daysRead(const std::vector<DayCount>& days);
    void chooseDay(const std::string& day);
    void dayRead(DayRead read);
    void chooseEvent(const QModelIndex& index);
    void askLook(const IndexedEvent& event);
    void askSnapshot(const QString& path);
    // The event chosen ran on since it was read: its details follow it.
    void followChosen();
    void askToDelete();
    void deleteEvent(std::int64_t event);
    void deleted(std::int64_t event, const std::string& day, bool gone);
    void setLive(bool on);
    void poll();
    void polled(LiveRead read);
    void trouble(const std::optional<QString>& reason);
    // What the index is like: empty, unreadable, or nothing to tell.
    void tellOfIndex(const QString& text);
    void showSpans();
    void noteLastSecond(const std::vector<SecondMeasure>& measures);

    EventDayList days_;
    EventTimeline timeline_;
    EventGridModel model_;
    EventGridView grid_;
    EventDetails details_;
    QPushButton live_;
    QLabel status_;
    QTimer poll_;
    std::string day_;  // the day shown
    std::int64_t lastSecond_ = 0;  // the day's last measure read
    bool polling_ = false;
    bool statusIsIndex_ = true;  // rather than of a delete
    // Last, so that it goes first: its answers reach everything above.
    EventCatalogWorker worker_;
};

}  // namespace varnok
