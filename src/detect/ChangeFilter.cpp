#include "detect/ChangeFilter.h"

#include "detect/LightChange.h"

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

ChangeFilter::Verdict ChangeFilter::judge(const Measurement& m, const GreyPicture& reference, float referenceMean,
                                          const IgnoreMask& ignored, std::int32_t scoreThreshold,
                                          std::int32_t productThreshold, bool settled)
{
    Verdict v;
    v.change = isChange(m.measures, scoreThreshold, productThreshold);
    v.light = v.change && lightGuard_ &&
              isLightChange(reference, referenceMean, m.current, ignored, scoreThreshold, productThreshold);
    light_ = v.light;
    streak_ = v.change && !v.light ? streak_ + 1 : 0;
    v.lightBegan = v.light && !settling_;
    settling_ = settling_ || v.light;
    v.renew = settling_ && settled && (!v.change || v.light);
    return v;
}

bool ChangeFilter::acts(bool change) const
{
    return change && !light_ && (requiredChanges_ <= 1 || streak_ >= requiredChanges_);
}

void ChangeFilter::restart()
{
    settling_ = false;
    light_ = false;
    streak_ = 0;
}

}  // namespace varnok
