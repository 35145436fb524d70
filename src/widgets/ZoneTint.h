#pragma once

#include <QImage>
#include <QSize>

namespace varnok {

// The zones to ignore as a tint to lay over the picture they were painted
// on, shown at any size: ignored pixels a light red, the rest clear. Made
// once for the zones and the size and reused until either changes, so that
// a repaint only draws it. On the window's thread.
class ZoneTint {
public:
    // 8-bit grey zones at any size; a null image for none.
    void setZones(QImage zones);
    bool empty() const { return zones_.isNull(); }
    // The tint at `size`; a null image without zones.
    const QImage& at(QSize size);

private:
    QImage zones_;
    QImage tint_;
};

}  // namespace varnok
