#pragma once

#include "controls/Controls.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace varnok {

// The black preview panel; paints the picture the capture window last put
// into the panel, and a notice over it.
class PanelWidget : public QWidget {
public:
    PanelWidget(const TPanel& panel, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& preview(const PanelPicture& picture);

    const TPanel& panel_;
    // The last frame drawn, at the size it was drawn: repaints of the same
    // frame reuse it.
    std::shared_ptr<const CameraFrame> drawn_;
    QImage image_;
};

}  // namespace varnok
