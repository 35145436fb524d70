#pragma once

#include "image/GreyPicture.h"

#include <QImage>

namespace varnok {

// The zones to ignore as the monitor takes them (a grey picture) and as Qt
// paints and files them (an 8-bit grey image): 255 ignored, 0 watched, any
// level from kIgnoredFrom up ignored too. Values; any thread.
QImage zoneImage(const GreyPicture& zones);  // a null image for an empty picture
GreyPicture zonePicture(const QImage& image);  // any format, taken by its grey levels

}  // namespace varnok
