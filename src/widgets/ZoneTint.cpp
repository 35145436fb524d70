#include "widgets/ZoneTint.h"

#include "detect/IgnoreMask.h"

namespace varnok {
namespace {

// Light enough to see what lies under it.
constexpr QRgb kIgnoredTint = qPremultiply(qRgba(255, 0, 0, 96));

}  // namespace

void ZoneTint::setZones(QImage zones)
{
    zones_ = std::move(zones);
    tint_ = {};
}

const QImage& ZoneTint::at(QSize size)
{
    if (zones_.isNull() || tint_.size() == size)
        return tint_;
    // The nearest painted pixel, as measuring scales the zones.
    const QImage scaled = zones_.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    tint_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* levels = scaled.constScanLine(y);
        auto* tinted = reinterpret_cast<QRgb*>(tint_.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            tinted[x] = levels[x] >= kIgnoredFrom ? kIgnoredTint : 0;
    }
    return tint_;
}

}  // namespace varnok
