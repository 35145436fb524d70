/*
 * Supplies the window's pictures: a camera icon drawn in code, so that no image file is needed,
 * and button icons taken from the desktop style.
 */
#include "app/Icons.h"

#include "monitor/WindowTexts.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <map>
#include <string>

namespace varnok {
namespace {

QPixmap cameraPixmap(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below are given on a 32 by 32 grid; at size 16 the scale is 0.5 and the 24 wide
    // body takes 12 pixels.
    painter.scale(size / 32.0, size / 32.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 60, 90));
    painter.drawRoundedRect(QRectF(2, 9, 24, 16), 3, 3);
    painter.drawPolygon(QPolygonF({QPointF(25, 14), QPointF(31, 10), QPointF(31, 24), QPointF(25, 20)}));
    painter.setBrush(QColor(120, 200, 255));
    painter.drawEllipse(QPointF(13, 17), 5.5, 5.5);
    painter.setBrush(QColor(220, 40, 40));
    painter.drawEllipse(QPointF(6, 12.5), 1.8, 1.8);
    return pixmap;
}

}  // namespace

QIcon monitorIcon()
{
    QIcon icon;
    // Each size is drawn on its own, which keeps it sharper than scaling one picture.
    for (int size : {16, 32, 48})
        icon.addPixmap(cameraPixmap(size));
    return icon;
}

QIcon buttonIcon(std::string_view buttonName, std::string_view caption)
{
    // Must come before the table, which knows this button only by its name and would give the play
    // picture.
    if (buttonName == "BitBtn5" && caption == kStopCaption)
        return QApplication::style()->standardIcon(QStyle::SP_MediaStop);
    static const std::map<std::string, QStyle::StandardPixmap, std::less<>> pictures = {
        {"BitBtn1", QStyle::SP_DirOpenIcon},            // save folder
        {"BitBtn2", QStyle::SP_ComputerIcon},           // video source
        {"BitBtn3", QStyle::SP_FileDialogDetailedView}, // video format
        {"BitBtn4", QStyle::SP_DriveHDIcon},            // compressor
        {"BitBtn5", QStyle::SP_MediaPlay},              // start and stop
    };
    const auto picture = pictures.find(buttonName);
    // A button without an entry gets a null icon.
    if (picture == pictures.end())
        return {};
    return QApplication::style()->standardIcon(picture->second);
}

}  // namespace varnok
