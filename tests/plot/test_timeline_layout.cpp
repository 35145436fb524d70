// The timeline's layout: where its lines and shades fall for the data, at
// the edges of the shown stretch and with nothing to show.
#include "plot/TimelineLook.h"
#include "plot/TimelineMapping.h"
#include "plot/TimelineScene.h"
#include "plot/TimelineTicks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace varnok::test {
namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 300;

TimelineSample sample(double time, int score, int scoreThreshold)
{
    return {time, score, score * 2, scoreThreshold, scoreThreshold * 2};
}

const PlotPolyline* lineOf(const TimelineScene& scene, PlotColour colour)
{
    for (const PlotPolyline& line : scene.lines)
        if (line.colour == colour)
            return &line;
    return nullptr;
}

// The line of `colour` goes through exactly these (seconds, value) points.
void expectLine(const TimelineScene& scene, const TimelineMapping& map, PlotColour colour,
                const std::vector<PlotPoint>& expected)
{
    const PlotPolyline* line = lineOf(scene, colour);
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(line->points[i].x, map.xOf(expected[i].x), 1e-6) << "point " << i;
        EXPECT_NEAR(line->points[i].y, map.yOf(expected[i].y), 1e-6) << "point " << i;
    }
}

TEST(TimelineLayout, ThresholdsStepWhenTheyChangeAndHoldToTheEnd)
{
    // The score stays well below its threshold, which the value axis must
    // still hold.
    const TimelineData data{0, 10, {sample(1, 5, 12), sample(2, 6, 12), sample(3, 7, 150), sample(4, 8, 150)}, {}};
    const TimelineScene scene = layoutTimeline(data, kWidth, kHeight);
    const TimelineMapping map = timelineMapping(data, kWidth, kHeight);
    expectLine(scene, map, kScoreThresholdColour, {{1, 12}, {3, 12}, {3, 150}, {10, 150}});
    expectLine(scene, map, kProductThresholdColour, {{1, 24}, {3, 24}, {3, 300}, {10, 300}});
    expectLine(scene, map, kScoreColour, {{1, 5}, {2, 6}, {3, 7}, {4, 8}});
    EXPECT_TRUE(lineOf(scene, kScoreThresholdColour)->dashed);
    EXPECT_FALSE(lineOf(scene, kScoreColour)->dashed);
    for (PlotColour colour : {kScoreColour, kProductColour, kScoreThresholdColour, kProductThresholdColour})
        for (const PlotPoint& point : lineOf(scene, colour)->points) {
            EXPECT_GE(point.y, map.top - 1e-9);
            EXPECT_LE(point.y, map.bottom() + 1e-9);
        }
    EXPECT_GT(map.valueTop, 300);
    EXPECT_LT(map.valueTop, 400);
}

TEST(TimelineLayout, LinesAreCutAtTheEdgesOfTheShownStretch)
{
    const TimelineData data{0, 10, {sample(-2, 0, 20), sample(2, 100, 20), sample(12, 0, 40)}, {}};
    const TimelineScene scene = layoutTimeline(data, kWidth, kHeight);
    const TimelineMapping map = timelineMapping(data, kWidth, kHeight);
    expectLine(scene, map, kScoreColour, {{0, 50}, {2, 100}, {10, 20}});
    expectLine(scene, map, kScoreThresholdColour, {{0, 20}, {10, 20}});
}

TEST(TimelineLayout, SpansAreShadedOnlyWithinTheShownStretch)
{
    struct Case {
        TimelineSpan span;
        std::vector<double> shaded;  // from and to, none when nothing is
    };
    const Case cases[] = {
        {{3, 4}, {3, 4}}, {{-5, 2}, {0, 2}}, {{8, 15}, {8, 10}}, {{-1, 11}, {0, 10}},
        {{11, 12}, {}},   {{-3, 0}, {}},     {{5, 5}, {5, 5}},
    };
    for (const Case& c : cases) {
        const TimelineData data{0, 10, {sample(1, 10, 10)}, {c.span}};
        const TimelineScene scene = layoutTimeline(data, kWidth, kHeight);
        const TimelineMapping map = timelineMapping(data, kWidth, kHeight);
        const std::string what = std::to_string(c.span.from) + " to " + std::to_string(c.span.to);
        if (c.shaded.empty()) {
            EXPECT_TRUE(scene.rects.empty()) << what;
            continue;
        }
        ASSERT_EQ(scene.rects.size(), 1u) << what;
        const PlotRect& rect = scene.rects[0];
        EXPECT_NEAR(rect.x, map.xOf(c.shaded[0]), 1e-6) << what;
        // A moment is a pixel wide.
        EXPECT_NEAR(rect.x + rect.width, std::max(map.xOf(c.shaded[1]), map.xOf(c.shaded[0]) + 1), 1e-6) << what;
        EXPECT_EQ(rect.y, map.top) << what;
        EXPECT_EQ(rect.height, map.height) << what;
        EXPECT_EQ(rect.colour, kChangeShade) << what;
    }
}

TEST(TimelineLayout, NothingToShowStillGivesAFramedPlotOfFiniteCoordinates)
{
    struct Case {
        const char* what;
        TimelineData data;
        int width, height;
    };
    const Case cases[] = {
        {"no samples, no time", {}, kWidth, kHeight},
        {"all zero", {0, 10, {sample(1, 0, 0), sample(2, 0, 0)}, {{1, 2}}}, kWidth, kHeight},
        {"backwards", {10, 0, {sample(5, 7, 9)}, {{1, 2}}}, kWidth, kHeight},
        {"no room", {0, 10, {sample(1, 3, 4), sample(2, 5, 4)}, {{1, 2}}}, 10, 5},
    };
    for (const Case& c : cases) {
        const TimelineScene scene = layoutTimeline(c.data, c.width, c.height);
        EXPECT_EQ(scene.width, c.width) << c.what;
        EXPECT_NE(lineOf(scene, kPlotFrame), nullptr) << c.what;
        auto finite = [](PlotPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); };
        for (const PlotPolyline& line : scene.lines)
            for (const PlotPoint& point : line.points)
                EXPECT_TRUE(finite(point)) << c.what;
        for (const PlotRect& rect : scene.rects)
            EXPECT_TRUE(finite({rect.x, rect.y}) && finite({rect.width, rect.height})) << c.what;
        for (const PlotLabel& label : scene.labels)
            EXPECT_TRUE(finite(label.at)) << c.what;
        EXPECT_FALSE(scene.labels.empty()) << c.what;
    }
}

TEST(TimelineLayout, TimeLabelsAreRoundClockTimes)
{
    struct Case {
        double from, to;
        int most;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {0, 10, 5, {"0:00", "0:05", "0:10"}},
        {0.4, 3.6, 5, {"0:01", "0:02", "0:03"}},
        {3590, 3700, 3, {"1:00:00", "1:01:00"}},
        {-1.5, 1, 10, {"-0:01", "0:00", "0:01"}},
        {0, 30 * 86400, 4, {"0:00", "192:00:00", "384:00:00", "576:00:00"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> labels;
        for (double seconds : timeTicks(c.from, c.to, c.most))
            labels.push_back(clockText(seconds));
        EXPECT_EQ(labels, c.labels) << c.from << " to " << c.to;
    }
    EXPECT_EQ(clockText(59.6), "1:00");
}

// A day of seconds in a few hundred pixels: each column keeps its extremes,
// so that no peak is lost, and the painter gets a few points a column.
TEST(TimelineLayout, ALineOfFarMorePointsThanPixelsKeepsEveryColumnsPeak)
{
    TimelineData data{0, 86400, {}, {}};
    for (int second = 0; second < 86400; ++second)
        data.samples.push_back(sample(second, second % 997 == 0 ? 90 + second % 7 : second % 13, 40));
    const TimelineScene scene = layoutTimeline(data, kWidth, kHeight);
    const TimelineMapping map = timelineMapping(data, kWidth, kHeight);
    const PlotPolyline* score = lineOf(scene, kScoreColour);
    ASSERT_NE(score, nullptr);
    EXPECT_LE(score->points.size(), 4 * static_cast<std::size_t>(map.width) + 8);
    for (int second = 0; second < 86400; second += 997) {
        const double x = map.xOf(second);
        const double y = map.yOf(90 + second % 7);
        const bool drawn = std::any_of(score->points.begin(), score->points.end(), [&](const PlotPoint& p) {
            return std::abs(p.x - x) < 1e-6 && std::abs(p.y - y) < 1e-6;
        });
        EXPECT_TRUE(drawn) << "the peak at " << second;
    }
    for (std::size_t i = 1; i < score->points.size(); ++i)
        EXPECT_LE(score->points[i - 1].x, score->points[i].x);
}

// A day's timeline tells the time of day, whatever the day.
TEST(TimelineLayout, TimesCountFromTheClocksOrigin)
{
    const double day = 20000 * 86400.0;
    const TimelineData data{day + 10 * 3600, day + 11 * 3600, {sample(day + 10 * 3600, 5, 10)}, {}, day};
    const TimelineScene scene = layoutTimeline(data, kWidth, kHeight);
    std::vector<std::string> texts;
    for (const PlotLabel& label : scene.labels)
        texts.push_back(label.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "10:00:00"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "11:00:00"), texts.end());
}

}  // namespace
}  // namespace varnok::test
