#pragma once

#include "zones/ZoneCanvas.h"
#include "image/GreyPicture.h"

#include <QDialog>

namespace varnok {

// 忽略區域: the operator paints, on the camera's frame frozen, the zones
// that measuring ignores. Window-modal to its parent; what it returns is
// taken once it is accepted (確定), and nothing on 取消. On the window's
// thread.
class IgnoreZoneEditor : public QDialog {
public:
    // A null `frame`, before the camera gave one, is a grey canvas at the
    // zones' size (640 x 480 without zones) with a note saying why.
    IgnoreZoneEditor(QImage frame, const GreyPicture& zones, QWidget* parent = nullptr);

    // As painted: 255 ignored, 0 watched, at the frame's size.
    GreyPicture zones() const;

private:
    QWidget* tools();

    ZoneCanvas* canvas_;
};

}  // namespace varnok
