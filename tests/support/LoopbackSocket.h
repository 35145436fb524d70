#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace varnok::test {

// A TCP socket bound to 127.0.0.1 at a port the kernel picks free, which
// stays ours while the socket is open; listening when asked to.
struct LoopbackSocket {
    int fd = -1;
    int port = 0;
};

inline LoopbackSocket bindLoopback(bool listening)
{
    LoopbackSocket bound;
    bound.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(bound.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (listening)
        listen(bound.fd, 8);
    socklen_t length = sizeof address;
    getsockname(bound.fd, reinterpret_cast<sockaddr*>(&address), &length);
    bound.port = ntohs(address.sin_port);
    return bound;
}

// A port free now, for a server the test starts.
inline int freeLoopbackPort()
{
    const LoopbackSocket bound = bindLoopback(false);
    close(bound.fd);
    return bound.port;
}

// Whether something listens on 127.0.0.1 at the port. A probe connection
// would be a server's one client: the kernel's table of listening sockets
// tells without one.
inline bool listeningOnLoopback(int port)
{
    char hex[8];
    snprintf(hex, sizeof hex, ":%04X", port);
    FILE* table = fopen("/proc/net/tcp", "r");
    if (!table)
        return false;
    char line[512];
    bool found = false;
    while (!found && fgets(line, sizeof line, table)) {
        const std::string row = line;
        found = row.find(std::string("0100007F") + hex) != std::string::npos && row.find(" 0A ") != std::string::npos;
    }
    fclose(table);
    return found;
}

}  // namespace varnok::test
