/*
 * Turns a 24-bit frame into smoothed grey and, for a measurement, derives its means, difference
 * picture and change measures against a reference sampled the same way.
 */
#include "detect/MeasuringStep.h"

#include "detect/SmoothedGrey.h"

#include <utility>

namespace varnok {

Reference sampleReference(const Frame24& frame, ColumnGrid& grid)
{
    Reference reference;
    reference.picture = MakeSmoothedGrey(frame, grid);
    reference.mean = PictureMean(reference.picture);
    return reference;
}

Measurement measureFrame(const Frame24& frame, const GreyPicture& reference, float referenceMean, ColumnGrid& grid,
                         const IgnoreMask& ignored)
{
    Measurement m;
    m.current = MakeSmoothedGrey(frame, grid);
    // Must precede both the mean and the difference: covered pixels then differ by 0 yet still
    // count in the number divided by.
    if (!ignored.empty())
        ignored.cover(m.current, reference);
    m.currentMean = PictureMean(m.current);
    Difference difference = differenceOf(m.current, reference);
    m.difference = std::move(difference.shown);
    m.diffMean = difference.mean;
    m.measures = changeMeasures(referenceMean, m.currentMean, m.diffMean);
    return m;
}

}  // namespace varnok
