/*
 * Pulls the host out of an address with FFmpeg's URL splitter and asks the system resolver about
 * it.
 */
#include "capture/HostName.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <netdb.h>
#include <sys/socket.h>

namespace varnok {

bool hostNameUnknown(const std::string& address)
{
    char host[1024] = {};
    av_url_split(nullptr, 0, nullptr, 0, host, sizeof host, nullptr, nullptr, 0, address.c_str());
    if (!*host)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type, or each address would be listed once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int looked = getaddrinfo(host, nullptr, &hints, &found);
    if (found)
        freeaddrinfo(found);
    return looked == EAI_NONAME || looked == EAI_NODATA;
}

}  // namespace varnok
