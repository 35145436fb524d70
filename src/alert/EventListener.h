#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnok {

// One event the monitor tells: a change seen, a file written, the camera
// going or coming back, with the measures that made the response act.
struct MonitorEvent {
    std::string kind;   // change, snapshot, clip-start, ..., camera-back
    std::string stamp;  // as in file names
    std::string file;   // empty when the event made none
    int score = 0;
    int product = 0;
    int scoreThreshold = 0;
    int productThreshold = 0;

    bool operator==(const MonitorEvent&) const = default;
};

using JpegBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// For an event that begins a recording, the picture that started it as a
// thumbnail, made only for a listener that asks while it is told; empty for
// other events.
using EventPicture = std::function<JpegBytes()>;

// The event's words, as an outside program is given them: the kind, the
// stamp, and the file, if any.
inline std::vector<std::string> eventWords(const MonitorEvent& event)
{
    std::vector<std::string> words{event.kind, event.stamp};
    if (!event.file.empty())
        words.push_back(event.file);
    return words;
}

// Someone the monitor tells of its events: the user's hook, the home bus,
// the window's notification area.
//
// Threads: told on the window's thread, from the form's list, which holds
// it without owning it: a listener leaves the list before it goes.
class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void eventHappened(const MonitorEvent& event, const EventPicture& picture) = 0;
};

}  // namespace varnok
