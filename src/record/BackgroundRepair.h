#pragma once

#include "record/AviRepair.h"

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

// Repairs a folder's unfinished recordings (repairUnfinishedRecordings) on a
// thread of its own: a repair reads every byte of a file, which must not
// hold a window. Construct, poll and destroy on one thread; the thread owns
// nothing of the caller's.
class BackgroundRepair {
public:
    explicit BackgroundRepair(std::string folder);
    // Waits for the file being repaired, if any, so that none is left half done.
    ~BackgroundRepair() = default;
    BackgroundRepair(const BackgroundRepair&) = delete;
    BackgroundRepair& operator=(const BackgroundRepair&) = delete;

    // The files repaired or removed, once, when the repair is over.
    std::optional<std::vector<RepairedFile>> takeResult();

private:
    std::future<std::vector<RepairedFile>> result_;
};

}  // namespace varnok
