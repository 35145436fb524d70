/*
 * Draws samples and event spans as a timeline, and lets a click or the arrow keys choose a span,
 * reported through spanChosen. The laid-out scene is kept in scene_ and rebuilt by scene() when
 * next needed. Painting and the conversion of clicks to times both use it, so whatever changes
 * data_ or the size must reset it.
 */
#include "app/EventTimeline.h"

#include "app/TimelinePainter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace varnok {
namespace {

constexpr int kHeight = 140;
// How near a click must come to a short span to choose it.
constexpr double kReachPixels = 3;

// The samples' curve: the line with the most points, its first and last at
// the first and last sample. Nothing when there is none to tell by.
const PlotPolyline* samplesCurve(const TimelineScene& scene, const TimelineData& data)
{
    const auto most = std::max_element(scene.lines.begin(), scene.lines.end(),
                                       [](const auto& a, const auto& b) { return a.points.size() < b.points.size(); });
    // The strict order of first and last keeps timeAt() from dividing by zero.
    if (most == scene.lines.end() || most->points.size() < 2 || data.samples.size() < 2 ||
        most->points.front().x >= most->points.back().x || data.samples.front().time >= data.samples.back().time)
        return nullptr;
    return &*most;
}

}  // namespace

EventTimeline::EventTimeline(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    // The arrow keys arrive only with keyboard focus, which this gives by Tab and by click.
    setFocusPolicy(Qt::StrongFocus);
}

void EventTimeline::showData(TimelineData data)
{
    data_ = std::move(data);
    // The index belonged to the old spans.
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

const TimelineScene& EventTimeline::scene()
{
    if (!scene_)
        scene_ = layoutTimeline(data_, width(), height());
    return *scene_;
}

void EventTimeline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTimelineScene(painter, scene());
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight(), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void EventTimeline::resizeEvent(QResizeEvent*)
{
    scene_.reset();
}

// Pixel to time along the drawn curve: with points from x 10 to 210 and samples from 0 to 100 s, a
// pixel is 0.5 s and x 30 is 10 s.
double EventTimeline::timeAt(double x)
{
    if (const PlotPolyline* curve = samplesCurve(scene(), data_)) {
        const double firstX = curve->points.front().x;
        const double first = data_.samples.front().time;
        const double secondsPerPixel =
            (data_.samples.back().time - first) / (curve->points.back().x - firstX);
        return first + (x - firstX) * secondsPerPixel;
    }
    // Without a usable curve, the whole width stands for the time from `from` to `to`; the 1
    // guards against a width of 0.
    return data_.from + x * (data_.to - data_.from) / std::max(1, width());
}

void EventTimeline::mousePressEvent(QMouseEvent* event)
{
    const double x = event->position().x();
    // At 0.5 s per pixel a click at 10 s reaches from 8.5 to 11.5 s, so a span from 11 to 11.2 s
    // is chosen. Where several overlap, the first in the list wins.
    const double from = timeAt(x - kReachPixels);
    const double to = timeAt(x + kReachPixels);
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
    // Either key starts at the first span when none is chosen. The ends do not wrap: of three
    // spans, Right stays on index 2 and Left on 0.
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
