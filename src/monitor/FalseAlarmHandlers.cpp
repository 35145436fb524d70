#include "detect/LightChange.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"

#include <algorithm>
#include <utility>

namespace varnok {

void TForm1::ignoreZones(GreyPicture painted)
{
    paintedZones_ = std::move(painted);
    ignoreMask_ = {};
}

void TForm1::guardLight(bool on)
{
    lightGuard_ = on;
    if (!on)
        stopLightSettle();
}

void TForm1::requireChanges(int count)
{
    requiredChanges_ = std::max(1, count);
}

const IgnoreMask& TForm1::ignoreMaskFor(int width, int height)
{
    if (paintedZones_.pixels().empty())
        ignoreMask_ = {};
    else if (ignoreMask_.width() != width || ignoreMask_.height() != height)
        ignoreMask_ = IgnoreMask(paintedZones_, width, height);
    return ignoreMask_;
}

void TForm1::judgeMeasurement(const Measurement& m, const GreyPicture& reference, const IgnoreMask& ignored,
                              const Frame24& frame)
{
    const bool change = isChange(m.measures, state.ScoreThreshold, state.ProductThreshold);
    state.LightChange = change && lightGuard_ &&
                        isLightChange(reference, state.ReferenceMean, m.current, ignored, state.ScoreThreshold,
                                      state.ProductThreshold);
    state.ChangeStreak = change && !state.LightChange ? state.ChangeStreak + 1 : 0;
    if (state.LightChange)
        lightSeen();
    else if (referenceDue_ && !change)
        renewReference(frame);
}

// Said once a light change; the light is given time to settle before the
// reference is taken again, so that it is not taken halfway.
void TForm1::lightSeen()
{
    if (lightSettling_)
        return;
    lightSettling_ = true;
    log(logtext::kLightChanged);
    lightSettle_->start(kLightSettleMs);
}

// Taken from a frame that is no change, so that nobody walking through is
// made part of the quiet scene.
void TForm1::renewReference(const Frame24& frame)
{
    Reference reference = sampleReference(frame, state.GreyGrid);
    state.ReferenceMean = reference.mean;
    Image1.picture = std::move(reference.picture);
    stopLightSettle();
}

void TForm1::stopLightSettle()
{
    lightSettle_->stop();
    lightSettling_ = false;
    referenceDue_ = false;
}

bool TForm1::actsOnChange(bool change) const
{
    return change && !state.LightChange && (requiredChanges_ <= 1 || state.ChangeStreak >= requiredChanges_);
}

}  // namespace varnok
