#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

}  // namespace varnok::test
