/*
 * Lists, sets and resets a camera's controls, opening the device node for each list or set and
 * closing it before returning. Listing walks the driver's controls in id order and keeps the kinds
 * a dialog can show, with their current values. Resetting is built on the other two, so it opens
 * the node many times and holds no state in between.
 */
#include "capture/V4l2Controls.h"

#include "capture/V4l2ControlNames.h"
#include "capture/V4l2Device.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <optional>

namespace varnok {
namespace {

// The device node, open for as long as the object lives.
class Node {
public:
    explicit Node(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}
    ~Node()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    bool open() const { return fd_ >= 0; }
    bool control(unsigned long request, void* argument) const { return v4l2Ioctl(fd_, request, argument) == 0; }

private:
    int fd_;
};

std::optional<CameraControl::Kind> kindOf(std::uint32_t type)
{
    switch (type) {
    case V4L2_CTRL_TYPE_INTEGER:
        return CameraControl::Kind::Integer;
    case V4L2_CTRL_TYPE_BOOLEAN:
        return CameraControl::Kind::Boolean;
    case V4L2_CTRL_TYPE_MENU:
        return CameraControl::Kind::Menu;
    default:
        return std::nullopt;  // buttons, strings, 64-bit and compound controls: not for a settings dialog
    }
}

// A menu may have gaps between its minimum and maximum. An index the driver refuses is left out,
// so each text is stored with its own index and its position in the list must not be used as the
// value.
void readMenu(const Node& node, CameraControl& control)
{
    for (std::int32_t index = control.minimum; index <= control.maximum; ++index) {
        v4l2_querymenu item{};
        item.id = control.id;
        item.index = static_cast<std::uint32_t>(index);
        if (node.control(VIDIOC_QUERYMENU, &item))
            control.menu.emplace_back(index, shownMenuItem(reinterpret_cast<const char*>(item.name)));
    }
}

// Gives nothing for a kind that is not shown, a disabled control or one whose value cannot be
// read; list() then moves on to the next.
std::optional<CameraControl> readControl(const Node& node, const v4l2_queryctrl& query)
{
    const auto kind = kindOf(query.type);
    if (!kind || (query.flags & V4L2_CTRL_FLAG_DISABLED))
        return std::nullopt;
    CameraControl control;
    control.id = query.id;
    control.name = shownControlName(query.id, reinterpret_cast<const char*>(query.name));
    control.kind = *kind;
    control.minimum = query.minimum;
    control.maximum = query.maximum;
    // A step of 0 or less becomes 1, so users of the control can count on a positive step.
    control.step = query.step > 0 ? query.step : 1;
    control.defaultValue = query.default_value;
    control.inactive = (query.flags & (V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED)) != 0;
    v4l2_control current{};
    current.id = query.id;
    if (!node.control(VIDIOC_G_CTRL, &current))
        return std::nullopt;
    control.value = current.value;
    if (control.kind == CameraControl::Kind::Menu)
        readMenu(node, control);
    return control;
}

}  // namespace

std::vector<CameraControl> V4l2Controls::list()
{
    std::vector<CameraControl> controls;
    const Node node(path_);
    if (!node.open())
        return controls;
    // With this flag the driver answers with the first control whose id is above the one given,
    // and fails after the last, which ends the loop.
    v4l2_queryctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (node.control(VIDIOC_QUERYCTRL, &query)) {
        if (auto control = readControl(node, query))
            controls.push_back(std::move(*control));
        // The driver has overwritten the id with the one it found, without the flag. Unless it is
        // set again, the next query would return the same control and the loop would not end.
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return controls;
}

// False covers both a node that would not open and a value the driver refused.
bool V4l2Controls::set(std::uint32_t id, std::int32_t value)
{
    const Node node(path_);
    v4l2_control control{};
    control.id = id;
    control.value = value;
    return node.open() && node.control(VIDIOC_S_CTRL, &control);
}

// Each pass calls list() afresh, so the second compares values as they stand after the first. A
// control that refuses its default does not stop the rest.
void V4l2Controls::restoreDefaults()
{
    // Automatic modes are check boxes and menus that govern plain numbers
    // (exposure time under auto exposure): the numbers go first, while the
    // driver still takes them.
    for (const bool numbers : {true, false})
        for (const CameraControl& control : list())
            if ((control.kind == CameraControl::Kind::Integer) == numbers && control.value != control.defaultValue)
                set(control.id, control.defaultValue);
}

}  // namespace varnok
