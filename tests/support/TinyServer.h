#pragma once

#include "support/LoopbackSocket.h"

#include <fcntl.h>
#include <poll.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace varnok::test {

// A server on 127.0.0.1 that answers each request with a canned reply, one
// connection at a time: a camera that refuses, or something that is no
// camera at all.
class TinyServer {
public:
    // What to send for a request (its head, through the blank line). Nothing
    // sends nothing and holds the connection until the client leaves.
    using Reply = std::function<std::optional<std::string>(const std::string& request)>;
    // HTTP is answered once per connection; RTSP asks again on the same one.
    enum class Connection { CloseAfterReply, KeepOpen };

    explicit TinyServer(Reply reply, Connection connection = Connection::CloseAfterReply)
        : reply_(std::move(reply)), connection_(connection)
    {
        const LoopbackSocket listener = bindLoopback(true);
        listener_ = listener.fd;
        port_ = listener.port;
        if (pipe2(wake_, O_CLOEXEC) != 0)
            wake_[0] = wake_[1] = -1;
        thread_ = std::thread([this] { serve(); });
    }
    ~TinyServer()
    {
        if (wake_[1] >= 0)
            (void)write(wake_[1], "x", 1);
        thread_.join();
        close(listener_);
        close(wake_[0]);
        close(wake_[1]);
    }
    TinyServer(const TinyServer&) = delete;
    TinyServer& operator=(const TinyServer&) = delete;

    int port() const { return port_; }

private:
    // Waits for `fd` to be readable; false once the server is closing.
    bool readable(int fd) const
    {
        pollfd fds[] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        while (poll(fds, 2, -1) < 0) {
        }
        return !(fds[1].revents & POLLIN);
    }

    void serve()
    {
        while (readable(listener_)) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            answer(client);
            close(client);
        }
    }

    void answer(int client)
    {
        std::string received;
        char buffer[4096];
        while (readable(client)) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;  // the client left
            received.append(buffer, static_cast<std::size_t>(got));
            const auto end = received.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            const std::optional<std::string> reply = reply_(received.substr(0, end + 4));
            received.erase(0, end + 4);
            if (!reply)
                continue;  // silent: the next read sees the client leave
            send(client, reply->data(), reply->size(), MSG_NOSIGNAL);
            if (connection_ == Connection::CloseAfterReply) {
                // Ours is said: let the client read it to the end before it
                // closes, so that nothing it sent is left unread to reset
                // the connection under the reply.
                shutdown(client, SHUT_WR);
                while (readable(client) && recv(client, buffer, sizeof buffer, 0) > 0) {
                }
                return;
            }
        }
    }

    Reply reply_;
    Connection connection_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// A port on 127.0.0.1 held by nobody's listening socket: connections to it
// are refused, and no other program can take it meanwhile.
class ClosedPort {
public:
    ClosedPort()
    {
        const LoopbackSocket bound = bindLoopback(false);
        fd_ = bound.fd;
        port_ = bound.port;
    }
    ~ClosedPort() { close(fd_); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The request's CSeq header, which an RTSP reply must carry back.
inline std::string cseqLine(const std::string& request)
{
    const auto start = request.find("CSeq:");
    if (start == std::string::npos)
        return "";
    return request.substr(start, request.find("\r\n", start) - start + 2);
}

}  // namespace varnok::test
