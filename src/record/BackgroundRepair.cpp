/*
 * Starts the repair when constructed and passes its list on through a future that is polled
 * without waiting.
 */
#include "record/BackgroundRepair.h"

#include <chrono>

namespace varnok {

BackgroundRepair::BackgroundRepair(std::string folder)
    : result_(std::async(std::launch::async, [folder = std::move(folder)] { return repairUnfinishedRecordings(folder); }))
{
}

std::optional<std::vector<RepairedFile>> BackgroundRepair::takeResult()
{
    if (!result_.valid() || result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return std::nullopt;
    // get() empties the future, so later calls return nothing.
    return result_.get();
}

}  // namespace varnok
