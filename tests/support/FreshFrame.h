#pragma once

#include "capture/FrameSource.h"

#include <chrono>
#include <optional>
#include <thread>

namespace varnok::test {

// The camera's first frame numbered above `after`, which then holds its
// number; nothing when none comes within the limit.
inline std::optional<Frame24> freshFrame(FrameSource& source, std::uint64_t& after,
                                         std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const NumberedFrame newest = source.newest();
        if (newest.frame && newest.number > after) {
            after = newest.number;
            return newest.frame->bitmap();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

}  // namespace varnok::test
