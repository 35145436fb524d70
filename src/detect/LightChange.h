#pragma once

#include "detect/ChangeMeasures.h"
#include "detect/IgnoreMask.h"
#include "image/GreyPicture.h"

#include <cstdint>
#include <optional>

namespace varnok {

// How long a light change is given to settle before a new reference is
// sampled.
inline constexpr int kLightSettleMs = 2000;

// A change as light, not motion: a lamp, the sun behind a cloud, the
// camera's exposure move most of the picture the same way at once. The
// light is modelled as a smooth field of gain across the picture (a lamp
// lights its side most) and, once that is divided out, a shift for each
// reference level (any brightening, darkening, gain or gamma of the whole
// picture), both fitted robustly so that a person in the picture does not
// bend them. Works on the smoothed grey pictures of the measuring step, with
// ignored pixels already covered; pure function, any thread. The pictures,
// and zones that ignore anything, have one size.

// The change measures of the current picture with the light taken out, or
// nothing when the picture did not move together: the common shift is under
// two levels, under 30 % of the watched pixels moved its way by more than the
// noise, or over 10 % moved against it (a pixel that stays at the brightest
// or darkest levels counts as moving with it).
std::optional<ChangeMeasures> measuresWithoutLight(const GreyPicture& reference, float referenceMean,
                                                   const GreyPicture& current, const IgnoreMask& ignored);

// True when the picture moved together and, with the light taken out, what
// is left is no change: motion during a light change stays a change.
bool isLightChange(const GreyPicture& reference, float referenceMean, const GreyPicture& current,
                   const IgnoreMask& ignored, std::int32_t scoreThreshold, std::int32_t productThreshold);

}  // namespace varnok
