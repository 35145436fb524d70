#pragma once

#include "controls/Controls.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace varnok {

// The activity log's lines on standard error, each behind a syslog priority
// (<3> error, <4> warning, <6> information) so that journald keeps their
// level. A line saying something failed or is missing is a warning; a box
// that a program without a window could not show says its own. Observes the
// log memo, on the window's thread.
class JournalLines : public ControlObserver {
public:
    enum class Priority { Error = 3, Warning = 4, Info = 6 };

    explicit JournalLines(std::FILE* out = stderr) : out_(out) {}

    // The next line appended is this one's.
    void expect(Priority priority) { expected_ = priority; }

    void controlChanged() override {}
    void textAppended(std::string_view line) override;

    static Priority priorityOf(std::string_view line);

private:
    std::FILE* out_;
    std::optional<Priority> expected_;
};

}  // namespace varnok
