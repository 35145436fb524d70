#include "capture/NetworkAddress.h"

namespace varnok {

bool isNetworkAddress(const std::string& source)
{
    for (const char* scheme : {"rtsp://", "rtsps://", "http://", "https://"})
        if (source.starts_with(scheme))
            return true;
    return false;
}

std::string withoutPassword(const std::string& source)
{
    const auto schemeEnd = source.find("://");
    if (schemeEnd == std::string::npos)
        return source;
    const auto authorityStart = schemeEnd + 3;
    const auto authorityEnd = source.find_first_of("/?#", authorityStart);
    const auto at = source.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd - 1);
    if (at == std::string::npos || at < authorityStart)
        return source;
    const auto colon = source.find(':', authorityStart);
    const auto userEnd = colon != std::string::npos && colon < at ? colon : at;
    return source.substr(0, userEnd) + ":***" + source.substr(at);
}

}  // namespace varnok
