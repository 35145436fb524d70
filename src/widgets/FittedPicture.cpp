/*
 * Keeps one picture and paints it scaled and centred; changing or clearing it only asks for a
 * repaint.
 */
#include "widgets/FittedPicture.h"

#include <QPainter>

namespace varnok {

FittedPicture::FittedPicture(QWidget* parent) : QWidget(parent)
{
    // paintEvent() covers the whole widget, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FittedPicture::setPicture(QImage picture)
{
    picture_ = std::move(picture);
    update();
}

void FittedPicture::clearPicture()
{
    picture_ = QImage();
    update();
}

void FittedPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull())
        return;
    // A 640 x 480 picture in an 800 x 800 widget becomes 800 x 600, with 100 black rows above and
    // below.
    QRect fitted(QPoint(), picture_.size().scaled(size(), Qt::KeepAspectRatio));
    fitted.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fitted, picture_);
}

}  // namespace varnok
