/*
 * Paints the panel in layers: black over the whole widget, then the panel's picture if it has a
 * frame that is not empty, then the notice in white.
 */
#include "app/PanelWidget.h"

#include "app/QtText.h"

#include <QImage>
#include <QPainter>

namespace varnok {

PanelWidget::PanelWidget(const TPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel)
{
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const PanelPicture& picture = panel_.picture();
    if (const Frame24* frame = picture.frame.get(); frame && !frame->empty()) {
        const Bounds& area = picture.area;
        // Wraps the frame's bytes without copying them, so the frame must stay alive until
        // drawImage is done.
        const QImage bottomUp(frame->bits().data(), frame->width(), frame->height(), frame->stride(),
                              QImage::Format_BGR888);
        const int width = picture.scaled ? area.width : frame->width();
        const int height = picture.scaled ? area.height : frame->height();
        painter.save();
        // Cuts off an unscaled frame larger than its area.
        painter.setClipRect(area.left, area.top, area.width, area.height);
        // The buffer holds the bottom row first: draw it upside down.
        painter.translate(area.left, area.top + height);
        // With top 10 and height 240 the origin is now y = 250, and image row 0 lands just above
        // it.
        painter.scale(1, -1);
        painter.drawImage(QRect(0, 0, width, height), bottomUp);
        painter.restore();
    }
    if (!panel_.notice().empty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(0, 0, 0, -8), Qt::AlignHCenter | Qt::AlignBottom, toQString(panel_.notice()));
    }
}

}  // namespace varnok
