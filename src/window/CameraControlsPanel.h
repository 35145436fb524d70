#pragma once

#include "capture/CameraControls.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>

class QFormLayout;

namespace varnok {

// A camera's settings as widgets: a slider with its value for a number, a
// check box for a switch, a list for a menu, and a button that restores the
// driver's defaults. Every change goes to the camera at once; controls the
// driver marks inactive are shown disabled.
class CameraControlsPanel : public QWidget {
public:
    CameraControlsPanel(CameraControls& controls, QWidget* parent);

private:
    struct Row {
        QWidget* editor = nullptr;
        std::function<void(const CameraControl&)> show;  // the control's value and state, without echo
    };

    void addRow(QFormLayout* layout, const CameraControl& control);
    void apply(std::uint32_t id, std::int32_t value);
    void refresh();

    CameraControls& controls_;
    std::map<std::uint32_t, Row> rows_;
};

}  // namespace varnok
