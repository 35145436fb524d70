/*
 * Paints a grey mask over a shown frame. Mouse positions arrive in shown pixels and are turned
 * into frame pixels at once, so strokes and polygons go into zones_ at the frame's resolution
 * whatever the scale on screen. Each change of zones_ ends in zonesChanged(), which renews the
 * tint that paintEvent() lays over the frame. An unfinished polygon stays apart in corners_ and
 * touches zones_ when it is filled.
 */
#include "zones/ZoneCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace varnok {
namespace {

// A larger frame is shown smaller, so that the editor fits on a screen.
constexpr QSize kMostShown{960, 720};
constexpr int kIgnored = 255;
constexpr int kWatched = 0;

QColor level(int grey)
{
    return QColor(grey, grey, grey);
}

}  // namespace

ZoneCanvas::ZoneCanvas(QImage frame, QImage zones, QWidget* parent)
    : QWidget(parent), frame_(std::move(frame)), zones_(std::move(zones))
{
    // The 1.0 keeps a small frame from being enlarged. A frame of 1920 x 1080 gives the least of
    // 1, 0.5 and 0.667, so it is shown at 960 x 540. The frame must not be empty, as its sides are
    // divisors.
    scale_ = std::min({1.0, static_cast<double>(kMostShown.width()) / frame_.width(),
                       static_cast<double>(kMostShown.height()) / frame_.height()});
    setFixedSize((QSizeF(frame_.size()) * scale_).toSize());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
    zonesChanged();
}

void ZoneCanvas::setTool(Tool tool)
{
    tool_ = tool;
    dropPolygon();
}

void ZoneCanvas::dropPolygon()
{
    corners_.clear();
    update();
}

void ZoneCanvas::clear()
{
    zones_.fill(kWatched);
    zonesChanged();
}

void ZoneCanvas::invert()
{
    // Line by line, because QImage pads its lines to a multiple of four bytes.
    for (int y = 0; y < zones_.height(); ++y) {
        uchar* row = zones_.scanLine(y);
        std::transform(row, row + zones_.width(), row, [](uchar grey) { return uchar(kIgnored - grey); });
    }
    zonesChanged();
}

void ZoneCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), frame_);
    painter.drawImage(0, 0, tint_.at(size()));
    if (corners_.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::yellow, 2));
    QPolygonF shown;
    for (const QPointF& corner : corners_)
        shown << corner * scale_;
    painter.drawPolyline(shown);
    for (const QPointF& corner : shown)
        painter.drawEllipse(corner, 3, 3);
}

void ZoneCanvas::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = inFrame(event->position());
    if (event->button() == Qt::LeftButton && tool_ == Tool::Polygon) {
        corners_ << at;
        update();
        return;
    }
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    // With the polygon tool the right button still erases, since the left one alone was handled
    // above.
    const bool erasing = event->button() == Qt::RightButton || tool_ == Tool::Eraser;
    strokeLevel_ = erasing ? kWatched : kIgnored;
    strokeEnd_ = at;
    paintStroke(at, at);
}

void ZoneCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // No stroke is under way, for instance after a press that set a polygon's corner.
    if (!strokeEnd_)
        return;
    const QPointF at = inFrame(event->position());
    paintStroke(*strokeEnd_, at);
    strokeEnd_ = at;
}

void ZoneCanvas::mouseReleaseEvent(QMouseEvent*)
{
    strokeEnd_.reset();
}

void ZoneCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The double-click's first press already set its corner.
    if (event->button() == Qt::LeftButton && tool_ == Tool::Polygon)
        fillPolygon();
    else
        mousePressEvent(event);
}

void ZoneCanvas::keyPressEvent(QKeyEvent* event)
{
    const bool drawing = !corners_.isEmpty();
    if (drawing && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        fillPolygon();
    else if (drawing && event->key() == Qt::Key_Escape)
        dropPolygon();
    else
        QWidget::keyPressEvent(event);  // the dialog's keys: Return confirms, Esc cancels
}

void ZoneCanvas::paintStroke(QPointF from, QPointF to)
{
    QPainter painter(&zones_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(level(strokeLevel_));
    const double radius = brushSize_ / 2.0;
    painter.drawEllipse(to, radius, radius);
    // The flat-ended line joins two discs as wide as itself, so a fast move leaves neither gaps
    // nor square ends. Without antialiasing the pixels keep to the one level.
    if (from != to) {
        painter.setPen(QPen(level(strokeLevel_), brushSize_, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(from, to);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(from, radius, radius);
    }
    // The painter has to let go of the image before the tint reads it.
    painter.end();
    zonesChanged();
}

void ZoneCanvas::fillPolygon()
{
    // Fewer than three corners enclose nothing and are just dropped. The winding rule also fills
    // the middle of an outline that crosses itself, such as a five-pointed star.
    if (corners_.size() >= 3) {
        QPainter painter(&zones_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(level(kIgnored));
        painter.drawPolygon(corners_, Qt::WindingFill);
    }
    corners_.clear();
    zonesChanged();
}

void ZoneCanvas::zonesChanged()
{
    tint_.setZones(zones_);
    update();
}

}  // namespace varnok
