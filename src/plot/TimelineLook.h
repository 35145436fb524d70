#pragma once

#include "plot/TimelineScene.h"

namespace varnok {

// The timeline's fixed colours and sizes, shared by its layout, its painters
// and whoever checks a picture of it. Constants only: any thread.

inline constexpr PlotColour kPlotBackground{255, 255, 255};
inline constexpr PlotColour kPlotFrame{96, 96, 96};
inline constexpr PlotColour kPlotText{48, 48, 48};
inline constexpr PlotColour kScoreColour{31, 119, 230};
inline constexpr PlotColour kScoreThresholdColour{10, 40, 120};
inline constexpr PlotColour kProductColour{40, 170, 60};
inline constexpr PlotColour kProductThresholdColour{15, 90, 25};
inline constexpr PlotColour kChangeShade{255, 214, 160};

inline constexpr double kMeasureWidth = 2;
inline constexpr double kThresholdWidth = 2;
inline constexpr double kFrameWidth = 1;

// A dashed line is on for kDashOn pixels, then off for kDashOff, along its
// length from its first point.
inline constexpr double kDashOn = 8;
inline constexpr double kDashOff = 6;

// The labels are laid out for characters this wide (advance) and this high
// above the baseline; the raster's built-in font is exactly that.
inline constexpr double kLabelAdvance = 8;
inline constexpr double kLabelHeight = 10;

}  // namespace varnok
