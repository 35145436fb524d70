#pragma once

#include "detect/ChangeMeasures.h"
#include "detect/ColumnGrid.h"
#include "detect/IgnoreMask.h"
#include "image/Frame24.h"
#include "image/GreyPicture.h"

namespace varnok {

// The reference picture of the quiet scene and its mean level.
struct Reference {
    GreyPicture picture;
    float mean = 0.0f;
};

Reference sampleReference(const Frame24& frame, ColumnGrid& grid);

// One frame compared with the reference: its smoothed grey picture, the
// difference picture in 24 bits and their means, and the change measures.
// The frame must have the reference's size, and so must zones that ignore
// anything; the ignored pixels of the current picture take the reference's
// levels before anything is measured.
struct Measurement {
    GreyPicture current;
    Frame24 difference;
    float currentMean = 0.0f;
    float diffMean = 0.0f;
    ChangeMeasures measures;
};

Measurement measureFrame(const Frame24& frame, const GreyPicture& reference, float referenceMean, ColumnGrid& grid,
                         const IgnoreMask& ignored = {});

}  // namespace varnok
