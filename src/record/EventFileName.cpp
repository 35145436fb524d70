/*
 * Parses a name into its sort key with one regular expression that has to match the whole name.
 */
#include "record/EventFileName.h"

#include <regex>

namespace varnok {

std::optional<EventFileKey> eventFileKey(const std::string& fileName)
{
    // At most nine digits, so that std::stoul cannot overflow.
    static const std::regex pattern(R"((\d{4}-\d{2}-\d{2}\(\d{2}-\d{2}-\d{2}\))(?:-(\d{1,9}))?\.(?:jpg|avi))");
    std::smatch parts;
    if (!std::regex_match(fileName, parts, pattern))
        return std::nullopt;
    return EventFileKey{parts[1].str(), parts[2].matched ? std::stoul(parts[2].str()) : 0};
}

}  // namespace varnok
