#pragma once

#include "capture/CameraControls.h"

#include <string>

namespace varnok {

// The controls of a V4L2 device node, through a descriptor of its own (a
// device may be opened again while another descriptor streams), named as
// the window shows them.
class V4l2Controls : public CameraControls {
public:
    explicit V4l2Controls(std::string path) : path_(std::move(path)) {}

    std::vector<CameraControl> list() override;
    bool set(std::uint32_t id, std::int32_t value) override;
    void restoreDefaults() override;

private:
    std::string path_;
};

}  // namespace varnok
