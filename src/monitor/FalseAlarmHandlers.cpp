/*
 * Passes each measurement through the change filter and acts on its verdict: a light change starts
 * the settle timer, and a renewal makes the judged frame the new reference. Renewing, restarting
 * the filter or turning the light guard off ends the settling.
 */
#include "detect/LightChange.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"

#include <utility>


namespace varnok {

void TForm1::ignoreZones(GreyPicture painted)
{
    paintedZones_ = std::move(painted);
    // ignoreMaskFor compares sizes only, so without this a new painting would keep the old mask
    // while the frame size stays the same.
    ignoreMask_ = {};
}

void TForm1::guardLight(bool on)
{
    filter_.guardLight(on);  // off, it starts over
    if (!on)
        stopLightSettle();
}

void TForm1::requireChanges(int count)
{
    filter_.requireChanges(count);
}

// The mask is built once per frame size and reused; with nothing painted it is empty. The
// reference returned is to the member, which a later call may replace.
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
    const ChangeFilter::Verdict v = filter_.judge(m, reference, state.ReferenceMean, ignored, state.ScoreThreshold,
                                                  state.ProductThreshold, lightSettled_);
    if (v.lightBegan) {
        log(logtext::kLightChanged);
        lightSettle_->start(kLightSettleMs);
    }
    if (v.renew)
        renewReference(frame);
}

void TForm1::renewReference(const Frame24& frame)
{
    useReference(frame);
    // The measures of this frame, against the old reference, still wait for
    // the response: they stay the light's.
    filter_.renewed();
    stopLightSettle();
}

void TForm1::restartFilter()
{
    filter_.restart();
    stopLightSettle();
}

void TForm1::stopLightSettle()
{
    // Timer and flag go together, so that a light settled earlier does not count for the next
    // change.
    lightSettle_->stop();
    lightSettled_ = false;
}

}  // namespace varnok
