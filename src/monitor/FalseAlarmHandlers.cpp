#include "detect/LightChange.h"
#include "monitor/LogMessages.h"
#include "monitor/TForm1.h"

#include <utility>

namespace varnok {

void TForm1::ignoreZones(GreyPicture painted)
{
    paintedZones_ = std::move(painted);
    ignoreMask_ = {};
}

void TForm1::guardLight(bool on)
{
    filter_.guardLight(on);
    if (!on)
        restartFilter();
}

void TForm1::requireChanges(int count)
{
    filter_.requireChanges(count);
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
    Reference reference = sampleReference(frame, state.GreyGrid);
    state.ReferenceMean = reference.mean;
    Image1.picture = std::move(reference.picture);
    restartFilter();
}

void TForm1::restartFilter()
{
    filter_.restart();
    lightSettle_->stop();
    lightSettled_ = false;
}

}  // namespace varnok
