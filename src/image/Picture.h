#pragma once

#include "image/Frame24.h"
#include "image/GreyPicture.h"

#include <variant>

namespace varnok {

// What an image holder keeps: nothing yet, a frame bitmap, or a grey picture.
using Picture = std::variant<std::monostate, Frame24, GreyPicture>;

}  // namespace varnok
