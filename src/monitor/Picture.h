#pragma once

#include "capture/Frame24.h"
#include "detect/GreyPicture.h"

#include <variant>

namespace varnok {

// What an image holder keeps: nothing yet, a frame bitmap, or a grey picture.
using Picture = std::variant<std::monostate, Frame24, GreyPicture>;

}  // namespace varnok
