/*
 * Draws the camera icon at any pixel size from shapes laid out on a 32 x 32 grid.
 */
#include "widgets/CameraPicture.h"

#include <QPainter>

namespace varnok {

QImage cameraPicture(int size)
{
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 16 a grid unit is half a pixel, so the 24 x 16 body comes out 12 x 8.
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 60, 90));
    painter.drawRoundedRect(QRectF(2, 9, 24, 16), 3, 3);
    painter.drawPolygon(QPolygonF({QPointF(25, 14), QPointF(31, 10), QPointF(31, 24), QPointF(25, 20)}));
    painter.setBrush(QColor(120, 200, 255));
    painter.drawEllipse(QPointF(13, 17), 5.5, 5.5);
    painter.setBrush(QColor(220, 40, 40));
    painter.drawEllipse(QPointF(6, 12.5), 1.8, 1.8);
    return picture;
}

}  // namespace varnok
