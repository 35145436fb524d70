#pragma once

#include "controls/LocalTime.h"

#include <filesystem>
#include <string_view>

namespace varnok {

// The activity log kept on disk, so that it outlives the window: every line,
// after its date and time, appended to the day's file "activity-YYYY-MM-DD.log"
// in the folder, written through at once.
class ActivityLogFile {
public:
    ActivityLogFile(std::filesystem::path folder, const WallClock& clock);

    // False when the line could not be written.
    bool append(std::string_view line);
    // Removes the day files of more than `days` days ago.
    void removeOlderThan(int days);
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    const WallClock& clock_;
};

}  // namespace varnok
