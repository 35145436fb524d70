/*
 * Paints a laid-out scene through Qt, back to front: background, rectangles, lines, then labels,
 * so that later parts cover earlier ones.
 */
#include "browser/TimelinePainter.h"

#include "host/QtText.h"

#include <QPolygonF>

namespace varnok {
namespace {

QColor qColour(const PlotColour& colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

void paintLine(QPainter& painter, const PlotPolyline& line)
{
    QPen pen(qColour(line.colour), line.width);
    pen.setStyle(line.dashed ? Qt::DashLine : Qt::SolidLine);
    painter.setPen(pen);
    QPolygonF points;
    points.reserve(static_cast<qsizetype>(line.points.size()));
    for (const PlotPoint& point : line.points)
        points.append({point.x, point.y});
    painter.drawPolyline(points);
}

}  // namespace

void paintTimelineScene(QPainter& painter, const TimelineScene& scene)
{
    painter.fillRect(QRectF(0, 0, scene.width, scene.height), qColour(scene.background));
    for (const PlotRect& rect : scene.rects)
        painter.fillRect(QRectF(rect.x, rect.y, rect.width, rect.height), qColour(rect.colour));
    // Turned on only after the fills, so that rectangle edges are not blended. The hint and the
    // last pen stay set on the caller's painter.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const PlotPolyline& line : scene.lines)
        paintLine(painter, line);
    for (const PlotLabel& label : scene.labels) {
        painter.setPen(qColour(label.colour));
        // The point is the left end of the text's baseline, not its top corner.
        painter.drawText(QPointF(label.at.x, label.at.y), toQString(label.text));
    }
}

}  // namespace varnok
