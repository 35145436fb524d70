#pragma once

#include <QImage>

namespace varnok {

// The program's picture, a small camera with its red light, size x size
// pixels on a transparent ground. data/varnok.svg draws the same shapes.
QImage cameraPicture(int size);

}  // namespace varnok
