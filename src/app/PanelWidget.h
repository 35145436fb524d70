#pragma once

#include "controls/Controls.h"

#include <QWidget>

namespace varnok {

// The black preview panel; paints the picture the capture window last put
// into the panel, and a notice over it.
class PanelWidget : public QWidget {
public:
    PanelWidget(const TPanel& panel, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TPanel& panel_;
};

}  // namespace varnok
