/*
 * Browses the event index: choosing a day empties the view and asks the worker for that day, and
 * choosing an event fills the details and asks for its pictures. Reads and deletes run on the
 * worker and answer later, so an answer about a day is matched against day_ before it touches the
 * events or the timeline. Live mode sets day_ to today and, while the window is visible, polls for
 * the measures after lastSecond_.
 */
#include "browser/EventBrowser.h"

#include "widgets/Accessibility.h"
#include "widgets/Icons.h"
#include "host/QtText.h"
#include "events/EventTimes.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>

namespace varnok {
namespace {

// The writer commits about once a second.
constexpr int kPollMs = 1000;
constexpr int kDayListWidth = 170;
constexpr int kDetailsWidth = 380;
constexpr QSize kOpeningSize{1180, 700};

const QString kTitle = QStringLiteral("事件紀錄");
const QString kNothingYet = QStringLiteral("尚無事件紀錄");

std::vector<TimelineSample> samplesOf(const std::vector<SecondMeasure>& measures)
{
    std::vector<TimelineSample> samples;
    samples.reserve(measures.size());
    for (const SecondMeasure& m : measures)
        samples.push_back({static_cast<double>(m.second), m.score, m.product, m.scoreThreshold, m.productThreshold});
    return samples;
}

}  // namespace

// What a poll in live mode brings: the days' counts and today's news.
struct EventBrowser::LiveRead {
    std::vector<DayCount> days;
    DayRead day;
};

EventBrowser::EventBrowser(std::filesystem::path database, const PlayerFactory& player, QWidget* parent)
    : QWidget(parent, Qt::Window),
      model_([this](std::int64_t event) {
          // worker_ is the last member built, so the model must not ask for a thumbnail before the
          // constructor's body runs.
          worker_.ask([event](EventCatalog& catalog) { return readThumbnail(catalog, event, kThumbnailSize); },
                      [this, event](const QImage& picture) { model_.setThumbnail(event, picture); });
      }),
      details_(player),
      worker_(std::move(database), *this, [this](const std::optional<QString>& reason) { trouble(reason); })
{
    setWindowTitle(kTitle);
    setWindowIcon(monitorIcon());
    // Has to come before the connections: setModel() in there gives the grid the selection model
    // that is connected below.
    build();
    connect(&days_, &QListWidget::currentRowChanged, this, [this] {
        // A row change that lands on the day already shown must stop here, or it would switch live
        // mode off and load the day again.
        const std::string day = days_.chosenDay();
        if (day.empty() || day == day_)
            return;
        // Picking another day leaves live mode; the toggled signal then stops the polling through
        // setLive().
        live_.setChecked(false);
        chooseDay(day);
    });
    connect(grid_.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { chooseEvent(index); });
    connect(&grid_, &QListView::activated, this, [this] { details_.playChosen(); });
    grid_.deleteAsked = [this] { askToDelete(); };
    details_.deleteAsked = [this] { askToDelete(); };
    details_.pictureWanted = [this](const QString& path) { askSnapshot(path); };
    timeline_.spanChosen = [this](std::size_t span) {
        grid_.setCurrentIndex(model_.index(static_cast<int>(span)));
    };
    connect(&live_, &QPushButton::toggled, this, [this](bool on) { setLive(on); });
    connect(&poll_, &QTimer::timeout, this, [this] { poll(); });
}

EventBrowser::~EventBrowser() = default;

void EventBrowser::build()
{
    grid_.setModel(&model_);
    live_.setText(QStringLiteral("即時"));
    live_.setCheckable(true);
    status_.setTextInteractionFlags(Qt::TextSelectableByMouse);
    days_.setFixedWidth(kDayListWidth);
    details_.setFixedWidth(kDetailsWidth);
    nameControl(days_, "days", QStringLiteral("事件日期"));
    nameControl(timeline_, "timeline", QStringLiteral("變化時間軸"));
    nameControl(grid_, "events", QStringLiteral("事件"));
    nameControl(details_, "details", QStringLiteral("事件內容"));
    nameControl(live_, "live", live_.text());
    status_.setObjectName(QStringLiteral("status"));
    status_.setAccessibleDescription(QStringLiteral("狀態"));

    // Made in the order Tab goes: the day, its timeline, its events, the
    // chosen one's controls; then 即時, though it stands on top.
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    layout->addLayout(body);
    // The widgets are members, not heap objects: they are destroyed before the QWidget base, and
    // so have left its child list when it deletes the children that remain.
    body->addWidget(&days_);
    auto* day = new QVBoxLayout;
    body->addLayout(day, 1);
    day->addWidget(&timeline_);
    day->addWidget(&grid_, 1);
    body->addWidget(&details_);
    auto* top = new QHBoxLayout;
    layout->insertLayout(0, top);
    top->addWidget(&live_);
    top->addWidget(&status_, 1);
    resize(kOpeningSize);
}

void EventBrowser::showCurrent()
{
    readDays();
    // Only a window being opened is fitted; one already visible keeps the place and size it was
    // given.
    const bool opening = !isVisible();
    if (opening)
        fitOnScreen();
    show();
    // Its frame is known once shown, where the window system tells it at once.
    if (opening)
        fitOnScreen();
    raise();
    activateWindow();
}

void EventBrowser::fitOnScreen()
{
    const QScreen* pointed = QGuiApplication::screenAt(QCursor::pos());
    const QRect room = (pointed ? pointed : screen())->availableGeometry();
    // The frame counts against the room too: with 1024x768 free and a frame adding 10x40, 1180x700
    // becomes 1014x700. Before the first show the frame is still unknown and adds nothing, hence
    // the second call in showCurrent().
    const QSize decorations = frameGeometry().size() - size();
    resize(size().boundedTo(room.size() - decorations));
    if (room.contains(frameGeometry()))
        return;
    QRect placed = frameGeometry();
    placed.moveCenter(room.center());
    move(placed.topLeft());
}

void EventBrowser::showEvent(QShowEvent* event)
{
    // The button stays checked while the window is hidden, so live mode resumes here, with its
    // first poll one interval later.
    if (live_.isChecked())
        poll_.start(kPollMs);
    QWidget::showEvent(event);
}

void EventBrowser::hideEvent(QHideEvent* event)
{
    poll_.stop();
    QWidget::hideEvent(event);
}

void EventBrowser::readDays()
{
    worker_.ask([](EventCatalog& catalog) { return catalog.days(); },
                [this](const std::vector<DayCount>& days) { daysRead(days); });
}

void EventBrowser::daysRead(const std::vector<DayCount>& days)
{
    days_.showDays(days);
    // A failed delete stays told through the polls of live mode.
    if (days.empty())
        tellOfIndex(kNothingYet);
    else if (statusIsIndex_)
        tellOfIndex({});
    // Live mode holds the list on its own day. Otherwise a choice already made is left alone, and
    // only with none is the first row taken, whose row change loads that day.
    if (live_.isChecked())
        days_.choose(day_);
    else if (days_.chosenDay().empty() && !days.empty())
        days_.setCurrentRow(0);
}

void EventBrowser::chooseDay(const std::string& day)
{
    day_ = day;
    const std::int64_t start = dayStart(day).value_or(0);
    // One before the day's first second, so that a poll asking from lastSecond_ + 1 misses
    // nothing: a day starting at 1000 stores 999 and asks from 1000.
    lastSecond_ = start - 1;
    // Emptied before the question goes out, so that the previous day's events do not stand under
    // the new day while the worker reads.
    model_.showEvents({});
    details_.clear();
    const auto from = static_cast<double>(start);
    timeline_.showData({from, from + kDaySeconds, {}, {}, from});
    worker_.ask([day](EventCatalog& catalog) { return readDay(catalog, day); },
                [this](DayRead read) { dayRead(std::move(read)); });
}

void EventBrowser::dayRead(DayRead read)
{
    // Another day was chosen while this one was being read; that day has its own question under
    // way.
    if (read.day != day_)
        return;
    noteLastSecond(read.measures);
    model_.showEvents(std::move(read.events));
    timeline_.addSamples(samplesOf(read.measures));
    showSpans();
}

// Builds one span for each model row, in row order. The timeline's span numbers are used as row
// numbers and the other way round, so this must run again whenever rows come, go or change.
void EventBrowser::showSpans()
{
    std::vector<TimelineSpan> spans;
    for (int row = 0; row < model_.rowCount(); ++row) {
        const IndexedEvent& event = *model_.eventAt(model_.index(row));
        spans.push_back({event.start, event.end});
    }
    timeline_.setSpans(std::move(spans));
    // The chosen event may have moved to another row, so its span is set again from the grid.
    const QModelIndex current = grid_.currentIndex();
    timeline_.setChosenSpan(current.isValid() ? std::optional<std::size_t>(current.row()) : std::nullopt);
}

// Takes the last measure as the latest, so they must come in ascending order; the maximum keeps a
// late answer from moving lastSecond_ back.
void EventBrowser::noteLastSecond(const std::vector<SecondMeasure>& measures)
{
    if (!measures.empty())
        lastSecond_ = std::max(lastSecond_, measures.back().second);
}

void EventBrowser::chooseEvent(const QModelIndex& index)
{
    const IndexedEvent* event = model_.eventAt(index);
    // No event stands behind the index, as when the grid has no current row.
    if (!event) {
        details_.clear();
        timeline_.setChosenSpan(std::nullopt);
        return;
    }
    details_.present(*event);
    timeline_.setChosenSpan(static_cast<std::size_t>(index.row()));
    // The details already show the event's own data; its pictures follow when the worker has read
    // them.
    askLook(*event);
}

void EventBrowser::askLook(const IndexedEvent& event)
{
    // The job holds its own copy of the event, since the model may change before the worker gets
    // to it.
    worker_.ask([event](EventCatalog& catalog) { return readLook(catalog, event, kEventPictureSize); },
                [this](const EventLook& look) { details_.showLook(look); });
}

void EventBrowser::askSnapshot(const QString& path)
{
    // The catalog is not needed here; the worker is used to keep the reading of the picture off
    // the window's thread. The path returns with the picture to tell which snapshot it is.
    worker_.ask([file = toUtf8(path)](EventCatalog&) { return readSnapshot(file, kEventPictureSize); },
                [this, path](const QImage& picture) { details_.showSnapshot(path, picture); });
}

void EventBrowser::followChosen()
{
    const IndexedEvent* event = model_.eventAt(grid_.currentIndex());
    // The pictures are read again only when follow() returns true, not at each poll.
    if (event && details_.follow(*event))
        askLook(*event);
}

void EventBrowser::askToDelete()
{
    // The event is fixed before the box opens, so the answer applies to it even if the details
    // show another by then.
    const std::optional<std::int64_t> event = details_.shownEvent();
    if (!event)
        return;
    auto* box = new QMessageBox(QMessageBox::Question, kTitle, QStringLiteral("刪除這個事件和它的檔案？"),
                                QMessageBox::Yes | QMessageBox::Cancel, this);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("刪除"));
    box->button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, event = *event](int answer) {
        if (answer == QMessageBox::Yes)
            deleteEvent(event);
    });
    // Returns at once, unlike exec(); polls and answers go on behind the box, which deletes itself
    // when closed.
    box->open();
}

void EventBrowser::deleteEvent(std::int64_t event)
{
    worker_.ask([event](EventCatalog& catalog) { return catalog.removeEvent(event); },
                [this, event, day = day_](bool gone) { deleted(event, day, gone); });
}

void EventBrowser::deleted(std::int64_t event, const std::string& day, bool gone)
{
    if (!gone) {
        status_.setText(QStringLiteral("有檔案正在寫入或無法刪除，這個事件沒有刪除"));
        // Marks the text as a delete's, so that daysRead() does not wipe it while there are days
        // to show.
        statusIsIndex_ = false;
        return;
    }
    tellOfIndex({});
    // The day list is told even if another day is now on screen; what follows concerns only the
    // day shown.
    days_.dropOne(day);
    if (day != day_)
        return;
    // Another event may have been chosen since the delete was asked; its details stay.
    if (details_.shownEvent() == event)
        details_.clear();
    model_.removeEvent(event);
    showSpans();
}

void EventBrowser::setLive(bool on)
{
    if (!on) {
        poll_.stop();
        return;
    }
    // Sets day_ before the list is moved, so that the row change finds the day already shown and
    // does not switch live mode off again.
    chooseDay(today());
    days_.choose(day_);
    // A hidden window does not poll; showEvent() starts the timer later.
    if (isVisible())
        poll_.start(kPollMs);
}

void EventBrowser::poll()
{
    // One poll at a time: when a read takes longer than the interval, further ticks are skipped
    // instead of piling up on the worker.
    if (polling_)
        return;
    if (today() != day_)
        return setLive(true);  // past midnight
    polling_ = true;
    // The day and the first second wanted are copied into the job, because day_ and lastSecond_
    // belong to the window's thread.
    worker_.ask(
        [day = day_, from = lastSecond_ + 1](EventCatalog& catalog) {
            return LiveRead{catalog.days(), readDay(catalog, day, from)};
        },
        [this](LiveRead read) { polled(std::move(read)); });
}

// Adds what a poll brought. A poll sent before dayRead() ran may have asked from the day's start:
// if seconds 1000 to 1500 have been shown since, those are dropped from this answer and only 1501
// onwards is added.
void EventBrowser::polled(LiveRead read)
{
    // Cleared before the day is compared, since an answer for a day no longer shown must still let
    // the next poll go out.
    polling_ = false;
    daysRead(read.days);
    if (read.day.day != day_)
        return;
    // Only the seconds after those shown: one asked twice comes once.
    std::erase_if(read.day.measures, [this](const SecondMeasure& m) { return m.second <= lastSecond_; });
    noteLastSecond(read.day.measures);
    timeline_.addSamples(samplesOf(read.day.measures));
    model_.updateEvents(std::move(read.day.events));
    followChosen();
    showSpans();
}

void EventBrowser::trouble(const std::optional<QString>& reason)
{
    // A poll that fails never reaches polled(); left set, the flag would make poll() skip its
    // later ticks.
    polling_ = false;
    if (!reason) {
        days_.showDays({});
        tellOfIndex(kNothingYet);
        return;
    }
    tellOfIndex(QStringLiteral("無法讀取事件紀錄：%1").arg(*reason));
}

void EventBrowser::tellOfIndex(const QString& text)
{
    status_.setText(text);
    statusIsIndex_ = true;
}

}  // namespace varnok
