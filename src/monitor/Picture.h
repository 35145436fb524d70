#pragma once

#include "capture/Frame24.h"

#include <variant>

namespace varnok {

// What an image holder keeps: nothing yet, or a frame bitmap.
using Picture = std::variant<std::monostate, Frame24>;

}  // namespace varnok
