#pragma once

#include "detect/IgnoreMask.h"
#include "detect/MeasuringStep.h"

#include <cstdint>

namespace varnok {

// What the false-alarm options make of each measurement: a change that is
// the light is no event, and the response waits for a run of changes. Also
// says when the reference is due again after the light changed. Both options
// off, every change acts at once, as without the filter. Kept by whoever
// measures, on that thread.
class ChangeFilter {
public:
    struct Verdict {
        bool change = false;      // by the thresholds
        bool light = false;       // a change that is the light
        bool lightBegan = false;  // the first light change since the reference was taken
        bool renew = false;       // the reference is to be taken again from this frame
    };

    void guardLight(bool on);
    bool guardsLight() const { return lightGuard_; }
    void requireChanges(int count);
    int requiredChanges() const { return requiredChanges_; }

    // `settled`: the light has had its settle time since it began. The
    // reference is renewed from a frame that is no change or only the light,
    // so that nobody walking through becomes part of the quiet scene.
    Verdict judge(const Measurement& m, const GreyPicture& reference, float referenceMean, const IgnoreMask& ignored,
                  std::int32_t scoreThreshold, std::int32_t productThreshold, bool settled);
    // Whether the response takes `change`, judged on the latest measurement,
    // as a change.
    bool acts(bool change) const;
    // A new reference: runs and light changes start over.
    void restart();

private:
    bool lightGuard_ = false;
    int requiredChanges_ = 1;
    bool settling_ = false;  // from a light change until the reference is taken again
    bool light_ = false;     // the latest measurement was the light
    int streak_ = 0;         // changes in a row, the latest included
};

}  // namespace varnok
