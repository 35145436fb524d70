#include "window/PanelWidget.h"

#include "host/QtText.h"
#include "widgets/ZonePicture.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

namespace varnok {

PanelWidget::PanelWidget(const TPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelWidget::showZones(const GreyPicture* zones)
{
    zones_.setZones(zones ? zoneImage(*zones) : QImage());
    update();
}

void PanelWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRegion background(rect());
    const PanelPicture& picture = panel_.picture();
    if (picture.frame) {
        const Bounds& area = picture.area;
        const QImage& shown = preview(picture);
        const QRect drawn =
            QRect(QPoint(area.left, area.top), shown.size()) & QRect(area.left, area.top, area.width, area.height);
        painter.save();
        painter.setClipRect(drawn);
        painter.drawImage(drawn.topLeft(), shown);
        if (!zones_.empty())
            painter.drawImage(drawn.topLeft(), zones_.at(shown.size()));
        painter.restore();
        background -= drawn;
    }
    // Only what the picture leaves uncovered: blacking out all of it first
    // would cost each frame a second pass over the panel.
    for (const QRect& part : background)
        painter.fillRect(part, Qt::black);
    if (!panel_.notice().empty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(0, 0, 0, -8), Qt::AlignHCenter | Qt::AlignBottom, toQString(panel_.notice()));
    }
}

// The frame drawn once at the size it is shown, top row first, in the
// format the window paints fastest: painting it is a plain copy.
const QImage& PanelWidget::preview(const PanelPicture& picture)
{
    const FrameSize size = picture.frame->size();
    const QSize shown =
        picture.scaled ? QSize(picture.area.width, picture.area.height) : QSize(size.width, size.height);
    if (picture.frame == drawn_ && image_.size() == shown)
        return image_;
    if (image_.size() != shown)
        image_ = QImage(shown, QImage::Format_RGB32);
    if (!shown.isEmpty() && size.width > 0 && size.height > 0)
        picture.frame->drawScaled(image_.bits(), shown.width(), shown.height(),
                                  static_cast<int>(image_.bytesPerLine()));
    drawn_ = picture.frame;
    return image_;
}

}  // namespace varnok
