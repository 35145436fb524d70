#pragma once

#include <cstdint>
#include <vector>

namespace varnok {

// How to tell a picture that decodes alone, by the stream's fccHandler.
enum class KeyRule {
    Every,  // uncompressed and Motion-JPEG: every picture stands alone
    Mpeg4,  // MPEG-4 Part 2: intra VOPs
    H264    // IDR pictures
};

KeyRule keyRuleFor(std::uint32_t handler);

// Whether the picture that starts with `start` decodes alone.
bool isKeyPicture(KeyRule rule, const std::vector<std::uint8_t>& start);

}  // namespace varnok
