#pragma once

#include "plot/TimelineMapping.h"
#include "plot/TimelineScene.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace varnok {

// A day's measures against the thresholds, its events shaded, drawn as
// layoutTimeline lays them out for the widget's size. Clicking an event's
// span, or Left and Right, chooses an event (`spanChosen`, by its place in
// the spans). Lives on the window's thread.
class EventTimeline : public QWidget {
public:
    explicit EventTimeline(QWidget* parent = nullptr);

    void showData(TimelineData data);
    void addSamples(const std::vector<TimelineSample>& samples);
    void setSpans(std::vector<TimelineSpan> spans);
    // Which span is the chosen event's, if any.
    void setChosenSpan(std::optional<std::size_t> span) { chosen_ = span; }

    // Where times and values fall in the widget as it is drawn now.
    TimelineMapping mapping() const { return timelineMapping(shown(), width(), height()); }

    std::function<void(std::size_t span)> spanChosen;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The stretch of the day that holds its measures and events.
    TimelineData shown() const;
    const TimelineScene& scene();
    // The time under x, as the layout placed the plot.
    double timeAt(double x) const;
    void choose(std::size_t span);

    TimelineData data_;
    std::optional<TimelineScene> scene_;  // none when it needs laying out
    std::optional<std::size_t> chosen_;
};

}  // namespace varnok
