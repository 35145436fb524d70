/*
 * Picks from a stream's handler code the rule for spotting key pictures, then applies it to a
 * picture's first bytes by searching them for start codes.
 */
#include "record/KeyPictures.h"

#include <cctype>
#include <string>

namespace varnok {
namespace {

// Takes the lowest byte first: 0x34363248 gives "H264", and lower-case codes match too.
std::string upperFourCC(std::uint32_t code)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += static_cast<char>(std::toupper(static_cast<int>((code >> (8 * i)) & 0xFF)));
    return text;
}

}  // namespace

KeyRule keyRuleFor(std::uint32_t handler)
{
    const std::string name = upperFourCC(handler);
    for (const char* mpeg4 : {"FMP4", "XVID", "DIVX", "DX50", "MP4V"})
        if (name == mpeg4)
            return KeyRule::Mpeg4;
    for (const char* h264 : {"H264", "X264", "AVC1"})
        if (name == h264)
            return KeyRule::H264;
    return KeyRule::Every;
}

bool isKeyPicture(KeyRule rule, const std::vector<std::uint8_t>& start)
{
    if (rule == KeyRule::Every)
        return true;
    // The bound keeps start[i + 4] readable. A four-byte start code, 00 00 00 01, matches from its
    // second zero.
    for (std::size_t i = 0; i + 4 < start.size(); ++i) {
        if (start[i] != 0 || start[i + 1] != 0 || start[i + 2] != 1)
            continue;
        const std::uint8_t code = start[i + 3];
        if (rule == KeyRule::Mpeg4 && code == 0xB6)
            return (start[i + 4] >> 6) == 0;  // vop_coding_type I
        // 0x65 & 0x1F is 5, a key picture; 0x41 gives 1, and the search goes on.
        if (rule == KeyRule::H264 && ((code & 0x1F) == 5 || (code & 0x1F) == 7))
            return true;  // an IDR picture, or the parameter sets that lead one
    }
    return false;
}

}  // namespace varnok
