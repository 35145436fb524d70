/*
 * Draws samples and event spans along a time axis and lets the user choose a span by click or
 * arrow key. The data is kept whole; shown() narrows a copy to the part in use, and the layout
 * made from it is cached in scene_. A change of data or size drops that cache, and the next call
 * of scene() rebuilds it. Choices are positions in data_.spans and go out through spanChosen.
 */
#include "browser/EventTimeline.h"

#include "browser/TimelinePainter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace varnok {
namespace {

constexpr int kHeight = 140;
// How near a click must come to a short span to choose it.
constexpr double kReachPixels = 3;
// A day is long and its events short: the timeline shows whole minutes
// from the first measure or event to the last, at least this many seconds.
constexpr double kMinute = 60;
constexpr double kShortestShown = 10 * kMinute;

}  // namespace

EventTimeline::EventTimeline(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    // Without a focus policy the widget would get no arrow keys.
    setFocusPolicy(Qt::StrongFocus);
}

void EventTimeline::showData(TimelineData data)
{
    data_ = std::move(data);
    // A position among the old spans means nothing for the new ones.
    chosen_.reset();
    scene_.reset();
    update();
}

void EventTimeline::addSamples(const std::vector<TimelineSample>& samples)
{
    if (samples.empty())
        return;
    data_.samples.insert(data_.samples.end(), samples.begin(), samples.end());
    scene_.reset();
    update();
}

void EventTimeline::setSpans(std::vector<TimelineSpan> spans)
{
    data_.spans = std::move(spans);
    scene_.reset();
    update();
}

TimelineData EventTimeline::shown() const
{
    // The bounds start crossed over, so with no samples and no spans first stays above last and
    // the whole range is shown.
    double first = data_.to;
    double last = data_.from;
    for (const TimelineSample& sample : data_.samples) {
        first = std::min(first, sample.time);
        last = std::max(last, sample.time + 1);
    }
    for (const TimelineSpan& span : data_.spans) {
        first = std::min(first, span.from);
        last = std::max(last, span.to);
    }
    TimelineData shown = data_;
    if (first > last)
        return shown;
    // Samples from 43210 to 43500 give first 43210 and last 43501: the start is rounded down to
    // 43200, the end up to 43560 and then raised to 43800, as ten minutes is the least. Neither
    // goes beyond the range in data_.
    shown.from = std::max(data_.from, std::floor(first / kMinute) * kMinute);
    shown.to = std::min(data_.to, std::max(std::ceil(last / kMinute) * kMinute, shown.from + kShortestShown));
    return shown;
}

const TimelineScene& EventTimeline::scene()
{
    if (!scene_)
        scene_ = layoutTimeline(shown(), width(), height());
    return *scene_;
}

void EventTimeline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTimelineScene(painter, scene());
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight(), 1, Qt::DotLine));
        // One pixel less, as the line would otherwise fall outside the right and bottom edges.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void EventTimeline::resizeEvent(QResizeEvent*)
{
    scene_.reset();
}

double EventTimeline::timeAt(double x) const
{
    const TimelineMapping shownNow = mapping();
    // With 600 pixels for the 600 seconds from 43200, a point 100 pixels past the left edge is
    // 43300.
    return shownNow.from + (x - shownNow.left) / shownNow.width * (shownNow.to - shownNow.from);
}

void EventTimeline::mousePressEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    const double from = timeAt(x - kReachPixels);
    const double to = timeAt(x + kReachPixels);
    // The click is widened to a stretch of time and any overlap counts; the first such span in
    // order wins.
    for (std::size_t span = 0; span < data_.spans.size(); ++span)
        if (data_.spans[span].from <= to && data_.spans[span].to >= from)
            return choose(span);
    QWidget::mousePressEvent(event);
}

void EventTimeline::keyPressEvent(QKeyEvent* event)
{
    const std::size_t count = data_.spans.size();
    if (count == 0 || (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right))
        return QWidget::keyPressEvent(event);
    // With none chosen, either key takes span 0. Left at span 0 stays there, and Right stops at
    // the last.
    if (event->key() == Qt::Key_Left)
        choose(chosen_ && *chosen_ > 0 ? *chosen_ - 1 : 0);
    else
        choose(chosen_ ? std::min(*chosen_ + 1, count - 1) : 0);
}

void EventTimeline::choose(std::size_t span)
{
    chosen_ = span;
    if (spanChosen)
        spanChosen(span);
}

}  // namespace varnok
