#pragma once

#include <cstdint>

namespace varnok {

struct ChangeMeasures {
    std::int32_t MeanShift = 0;     // grows when parts of the picture get brighter
    std::int32_t PercentShift = 0;  // grows when parts of it get darker, 0 to 100
    std::int32_t ChangeScore = 0;   // MeanShift + PercentShift
    std::int32_t ChangeProduct = 0; // MeanShift x PercentShift + MeanShift + PercentShift
    bool operator==(const ChangeMeasures&) const = default;
};

// The measures from the three mean grey levels. PercentShift is worked out
// in extended precision (long double), step by step; it is 0 when both
// pictures are entirely black.
ChangeMeasures changeMeasures(float referenceMean, float currentMean, float diffMean);

// A change: both measures reach their thresholds (equality counts).
inline bool isChange(const ChangeMeasures& m, std::int32_t scoreThreshold, std::int32_t productThreshold)
{
    return m.ChangeScore >= scoreThreshold && m.ChangeProduct >= productThreshold;
}

}  // namespace varnok
