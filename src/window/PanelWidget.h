#pragma once

#include "widgets/ZoneTint.h"
#include "controls/Controls.h"
#include "image/GreyPicture.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace varnok {

// The black preview panel; paints the picture the capture window last put
// into the panel, the zones to ignore over it when asked to, and a notice.
class PanelWidget : public QWidget {
public:
    PanelWidget(const TPanel& panel, QWidget* parent);

    // The zones, lightly tinted at the size the picture is drawn; nullptr
    // for none.
    void showZones(const GreyPicture* zones);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& preview(const PanelPicture& picture);

    const TPanel& panel_;
    // The last frame drawn, at the size it was drawn: repaints of the same
    // frame reuse it.
    std::shared_ptr<const CameraFrame> drawn_;
    QImage image_;
    ZoneTint zones_;
};

}  // namespace varnok
