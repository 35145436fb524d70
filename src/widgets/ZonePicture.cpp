/*
 * Copies zone levels between GreyPicture and QImage, one byte a pixel.
 */
#include "widgets/ZonePicture.h"

#include <cstring>

namespace varnok {

QImage zoneImage(const GreyPicture& zones)
{
    if (zones.width() <= 0 || zones.height() <= 0)
        return {};
    QImage image(zones.width(), zones.height(), QImage::Format_Grayscale8);
    // Row by row, since QImage pads its lines to four bytes: a width of 10 takes 12.
    for (int y = 0; y < zones.height(); ++y)
        std::memcpy(image.scanLine(y), zones.scanLine(y), static_cast<std::size_t>(zones.width()));
    return image;
}

GreyPicture zonePicture(const QImage& image)
{
    if (image.isNull())
        return {};
    // Converted first because the copy below relies on one byte a pixel.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    GreyPicture zones(grey.width(), grey.height(), Unwritten{});
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(zones.scanLine(y), grey.constScanLine(y), static_cast<std::size_t>(grey.width()));
    return zones;
}

}  // namespace varnok
