#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace varnok {

// One setting of a camera's driver: brightness, exposure, white balance,
// power-line frequency, ...
struct CameraControl {
    enum class Kind { Integer, Boolean, Menu };

    std::uint32_t id = 0;
    std::string name;
    Kind kind = Kind::Integer;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t step = 1;
    std::int32_t defaultValue = 0;
    std::int32_t value = 0;
    bool inactive = false;  // follows another control now (exposure under auto exposure)
    std::vector<std::pair<std::int32_t, std::string>> menu;  // value and name of each item
};

// The settings of one camera, applied at once while its stream runs.
class CameraControls {
public:
    virtual ~CameraControls() = default;
    // Read afresh: setting one control can make another inactive.
    virtual std::vector<CameraControl> list() = 0;
    // False when the driver refuses the value.
    virtual bool set(std::uint32_t id, std::int32_t value) = 0;
    // Every control back to the driver's default.
    virtual void restoreDefaults() = 0;
};

}  // namespace varnok
