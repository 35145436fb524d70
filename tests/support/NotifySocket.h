/*
 * Receives datagrams on a Unix socket and keeps their lines, so a test can check what a service
 * reported and how often. A reader thread started by the constructor splits each message and
 * appends to a list under a mutex; the queries work on copies of that list. The service must start
 * after this object exists, as the constructor creates the socket it sends to.
 */
#pragma once

#include "support/Eventually.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnok::test {

// The service manager's end of sd_notify: a datagram socket the test owns,
// keeping every message a service sends it (READY=1, STATUS=..., WATCHDOG=1).
class NotifySocket {
public:
    explicit NotifySocket(std::filesystem::path path) : path_(std::move(path))
    {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        // Lets recv() give up after 100 ms, so that the reader sees the stop flag even when no
        // message comes.
        timeval wake{0, 100000};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wake, sizeof(wake));
        reader_ = std::thread([this] { read(); });
    }
    ~NotifySocket()
    {
        // The reader is joined before the socket closes, as it still receives from it.
        stop_ = true;
        reader_.join();
        ::close(fd_);
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    // For the service's environment.
    std::string variable() const { return "NOTIFY_SOCKET=" + path_.string(); }

    // The lines of every message so far (a message may hold several).
    std::vector<std::string> lines() const
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    std::size_t count(const std::string& line) const
    {
        std::size_t n = 0;
        for (const std::string& told : lines())
            n += told == line;
        return n;
    }
    bool toldStartingWith(const std::string& start) const
    {
        // Looks only at what has come so far, without waiting.
        for (const std::string& told : lines())
            if (told.rfind(start, 0) == 0)
                return true;
        return false;
    }
    // Waits until `line` was told `times` times in all.
    bool told(const std::string& line, std::size_t times = 1) const
    {
        // Counts from construction, not from this call: lines that came earlier are included.
        // Gives up with false after 120 seconds.
        return eventually([&] { return count(line) >= times; }, std::chrono::seconds(120));
    }

private:
    void read()
    {
        char buffer[4096];
        while (!stop_) {
            const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
            // A timeout lands here, and so does an empty message.
            if (got <= 0)
                continue;
            const std::lock_guard lock(mutex_);
            std::string message(buffer, static_cast<std::size_t>(got));
            for (std::size_t start = 0; start < message.size();) {
                // "READY=1\nSTATUS=up" has 17 characters: the first line ends at 7, the next
                // starts at 8 and, with no further newline, ends at 17. A newline at the very end
                // adds no empty line.
                const std::size_t end = std::min(message.find('\n', start), message.size());
                lines_.push_back(message.substr(start, end - start));
                start = end + 1;
            }
        }
    }

    std::filesystem::path path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    // Started in the constructor's body, when the mutex and the list declared below already exist.
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace varnok::test
