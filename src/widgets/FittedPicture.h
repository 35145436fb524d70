#pragma once

#include <QImage>
#include <QWidget>

namespace varnok {

// A picture scaled to fit the widget, keeping its shape, centred on black.
// On the window's thread only.
class FittedPicture : public QWidget {
public:
    explicit FittedPicture(QWidget* parent = nullptr);

    void setPicture(QImage picture);
    void clearPicture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

}  // namespace varnok
