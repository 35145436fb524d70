/*
 * Derives the change measures from three mean levels; where and when fractions are cut decides the
 * results, so the order of the steps matters.
 */
#include "detect/ChangeMeasures.h"

#include <cmath>
#include <cstdlib>

namespace varnok {

ChangeMeasures changeMeasures(float referenceMean, float currentMean, float diffMean)
{
    ChangeMeasures m;
    // Both sums of two floats are exact in double precision.
    const double truncatedReference = std::trunc(static_cast<double>(referenceMean));
    const double currentPlusDiff = static_cast<double>(currentMean) + static_cast<double>(diffMean);
    // Cut twice, first the reference and then the difference: means 100.7 and 90 with difference
    // 12 give 100 - 102, so 2.
    m.MeanShift = std::abs(static_cast<std::int32_t>(std::trunc(truncatedReference - currentPlusDiff)));

    const long double base = static_cast<long double>(referenceMean) + static_cast<long double>(diffMean);
    if (base != 0) {
        const long double ratio = static_cast<long double>(currentMean) / base;
        const long double percent = ratio * 100.0L;
        const long double shortfall = 100.0L - percent;
        // The same means give 90 / 112.7, about 79.86 percent, so 20; the score is 22 and the
        // product 62.
        m.PercentShift = std::abs(static_cast<std::int32_t>(std::trunc(shortfall)));
    }
    m.ChangeScore = m.MeanShift + m.PercentShift;
    m.ChangeProduct = m.MeanShift * m.PercentShift + m.MeanShift + m.PercentShift;
    return m;
}

}  // namespace varnok
