#include "detect/ChangeFilter.h"

#include "detect/LightChange.h"
#include "detect/SmoothedGrey.h"

#include <algorithm>

namespace varnok {

void ChangeFilter::guardLight(bool on)
{
    lightGuard_ = on;
    if (!on)
        restart();
}

void ChangeFilter::requireChanges(int count)
{
    requiredChanges_ = std::max(1, count);
}

namespace {

// Nothing moved since the picture before: people walking through differ
// from one sample to the next even where they measure as no change against
// the reference. Half the thresholds: this has to be sure.
bool standsStill(const GreyPicture& before, float beforeMean, const Measurement& m, std::int32_t scoreThreshold,
                 std::int32_t productThreshold)
{
    if (before.width() != m.current.width() || before.height() != m.current.height() || before.width() == 0)
        return false;
    const ChangeMeasures since = changeMeasures(beforeMean, m.currentMean, differenceMean(m.current, before));
    return !isChange(since, scoreThreshold / 2, productThreshold / 2);
}

}  // namespace

ChangeFilter::Verdict ChangeFilter::judge(const Measurement& m, const GreyPicture& reference, float referenceMean,
                                          const IgnoreMask& ignored, std::int32_t scoreThreshold,
                                          std::int32_t productThreshold, bool settled)
{
    Verdict v;
    v.change = isChange(m.measures, scoreThreshold, productThreshold);
    v.light = v.change && lightGuard_ &&
              isLightChange(reference, referenceMean, m.current, ignored, scoreThreshold, productThreshold);
    light_ = v.light;
    // Counted no further than needed, so that weeks of change cannot overflow it.
    streak_ = v.change && !v.light ? std::min(streak_ + 1, requiredChanges_) : 0;
    v.lightBegan = v.light && !settling_;
    settling_ = settling_ || v.light;
    v.renew = settling_ && settled && (!v.change || v.light) &&
              standsStill(previous_, previousMean_, m, scoreThreshold, productThreshold);
    if (settling_ && !v.renew) {
        previous_ = m.current;
        previousMean_ = m.currentMean;
    } else {
        previous_ = {};
    }
    return v;
}

bool ChangeFilter::acts(bool change) const
{
    return change && !light_ && (requiredChanges_ <= 1 || streak_ >= requiredChanges_);
}

void ChangeFilter::renewed()
{
    settling_ = false;
    streak_ = 0;
    previous_ = {};
}

void ChangeFilter::restart()
{
    renewed();
    light_ = false;
}

}  // namespace varnok
