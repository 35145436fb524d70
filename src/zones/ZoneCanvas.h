#pragma once

#include "widgets/ZoneTint.h"

#include <QImage>
#include <QPolygonF>
#include <QWidget>

#include <optional>

namespace varnok {

// A frozen frame with the zones to ignore painted over it, light red. The
// left button paints them with a round brush (erases in the eraser's mode),
// the right button erases; with the polygon tool each click is a corner,
// and a double-click or Return fills the polygon, Esc drops it. Shown
// scaled down to fit when the frame is large; the zones keep the frame's
// size. On the window's thread.
class ZoneCanvas : public QWidget {
public:
    enum class Tool { Brush, Eraser, Polygon };

    // `zones`: 8-bit grey at the frame's size.
    ZoneCanvas(QImage frame, QImage zones, QWidget* parent = nullptr);

    void setTool(Tool tool);
    // Across, in the frame's pixels.
    void setBrushSize(int pixels) { brushSize_ = pixels; }
    void clear();
    void invert();
    // 255 ignored, 0 watched.
    const QImage& zones() const { return zones_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointF inFrame(QPointF shown) const { return shown / scale_; }
    void paintStroke(QPointF from, QPointF to);
    void fillPolygon();
    void dropPolygon();
    void zonesChanged();

    QImage frame_;
    QImage zones_;
    ZoneTint tint_;
    Tool tool_ = Tool::Brush;
    int brushSize_ = 24;
    double scale_ = 1;  // shown pixels a frame pixel
    std::optional<QPointF> strokeEnd_;  // where the stroke being painted is, in the frame's pixels
    int strokeLevel_ = 255;
    QPolygonF corners_;  // of the polygon not filled yet, in the frame's pixels
};

}  // namespace varnok
