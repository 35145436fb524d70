#pragma once

#include <cstdint>
#include <optional>

namespace varnok {

enum class TrayClick { Left, Right, Middle, LeftDouble };

// Tells a double click on the tray icon, with any button, from single clicks.
// Desktops report a left double click as such, but other buttons (and some
// notification hosts, the left one too) only as single clicks, so two clicks
// of one button within the double-click time count as a double click.
class TrayClickFilter {
public:
    explicit TrayClickFilter(int doubleClickMs) : doubleClickMs_(doubleClickMs) {}

    // True when this click completes a double click.
    bool isDoubleClick(TrayClick click, std::int64_t timeMs);

private:
    struct Press {
        TrayClick click;
        std::int64_t timeMs;
    };
    int doubleClickMs_;
    std::optional<Press> last_;
};

}  // namespace varnok
