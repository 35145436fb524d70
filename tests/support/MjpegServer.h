/*
 * Streams generated grey JPEGs to the HTTP clients that connect, so that capture code meets a
 * slow, silent or stalling source. The constructor starts an accepting thread, which gives each
 * connection a thread running serve(): read the request, wait as the behaviour says, then send a
 * picture each period. These threads read the behaviour, fixed at construction, and atomic flags
 * which they look at between short waits. The destructor sets the stop flag first and then joins
 * them.
 */
#pragma once

#include "support/LoopbackSocket.h"

#include <poll.h>

#include <cstdio>
#include <jpeglib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnok::test {

// A network camera of the test's own on this machine: Motion-JPEG over HTTP,
// as cheap cameras and Motion serve it, without a word of its rate. It can
// answer late or never, and stall (keep the connection, send nothing).
class MjpegServer {
public:
    struct Behaviour {
        // Must be above zero, since serve() divides by it.
        int framesPerSecond = 10;
        std::chrono::milliseconds answerAfter{0};
        bool neverAnswers = false;
    };

    explicit MjpegServer(Behaviour behaviour) : behaviour_(behaviour)
    {
        // The socket listens already, so a client can connect as soon as the constructor returns,
        // even before the accepting thread first runs.
        const LoopbackSocket listener = bindLoopback(true);
        listener_ = listener.fd;
        port_ = listener.port;
        accepter_ = std::thread([this] { acceptClients(); });
    }
    ~MjpegServer()
    {
        // The flag comes first, or the joins would never return. The accepting thread is joined
        // before the clients, so that clients_ cannot grow during the loop.
        stop_ = true;
        accepter_.join();
        std::lock_guard lock(clientsMutex_);
        for (std::thread& client : clients_)
            client.join();
        ::close(listener_);
    }
    MjpegServer(const MjpegServer&) = delete;
    MjpegServer& operator=(const MjpegServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/video.mjpg"; }
    // Frames stop (or go on), the connection stays.
    void stall(bool stalled) { stalled_ = stalled; }
    // Connections accepted so far, ended ones included: a client that comes back raises the
    // number.
    int connections() const { return connections_; }

private:
    // A hang-up counts as readable too, so the recv() that follows sees the end. A timeout and a
    // failed poll both give false.
    bool waitReadable(int fd, int ms) const
    {
        pollfd ready{fd, POLLIN, 0};
        return poll(&ready, 1, ms) > 0;
    }
    void acceptClients()
    {
        while (!stop_) {
            if (!waitReadable(listener_, 20))
                continue;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++connections_;
            std::lock_guard lock(clientsMutex_);
            // A finished thread stays in the list until the destructor joins it.
            clients_.emplace_back([this, client] {
                serve(client);
                ::close(client);
            });
        }
    }
    // Sleeps in short steps; false when the server stops meanwhile.
    bool pause(std::chrono::milliseconds time) const
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            if (stop_)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return !stop_;
    }
    bool send(int fd, const std::string& bytes) const
    {
        // Without MSG_NOSIGNAL, a client that has closed its end would kill the whole test process
        // with SIGPIPE.
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    void serve(int client)
    {
        std::string request;
        char chunk[1024];
        // The blank line ending the request may be split between two reads, so the search runs
        // over all that has come. The request is not looked at otherwise: any path gets the video.
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (stop_)
                return;
            if (!waitReadable(client, 20))
                continue;
            const ssize_t got = recv(client, chunk, sizeof chunk, 0);
            if (got <= 0)
                return;
            request.append(chunk, static_cast<std::size_t>(got));
        }
        if (behaviour_.neverAnswers) {
            // Holds the connection open and discards what comes, until the client closes it or the
            // server stops.
            while (!stop_ && !(waitReadable(client, 20) && recv(client, chunk, sizeof chunk, 0) <= 0)) {
            }
            return;
        }
        if (!pause(behaviour_.answerAfter) ||
            !send(client, "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=frame\r\n\r\n"))
            return;
        const auto period = std::chrono::microseconds(1000000 / behaviour_.framesPerSecond);
        // Due times add up from the start, so the time spent sending does not slow the rate: at 10
        // frames a second they lie 100000 microseconds apart. After a late send, frames follow
        // without a pause until the schedule is caught up.
        auto due = std::chrono::steady_clock::now();
        // Counts periods, not frames sent: it runs on through a stall, and starts at 0 for each
        // client.
        for (int n = 0; !stop_; ++n) {
            if (!stalled_) {
                const std::string jpeg = picture(n);
                if (!send(client, "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) +
                                      "\r\n\r\n" + jpeg + "\r\n"))
                    return;
            }
            due += period;
            std::this_thread::sleep_until(due);
        }
    }
    // A 160 x 120 grey picture whose level follows the frame number.
    static std::string picture(int n)
    {
        jpeg_compress_struct info{};
        jpeg_error_mgr error{};
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        unsigned char* bytes = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &bytes, &size);
        info.image_width = 160;
        info.image_height = 120;
        info.input_components = 1;
        info.in_color_space = JCS_GRAYSCALE;
        jpeg_set_defaults(&info);
        jpeg_start_compress(&info, TRUE);
        // Levels run from 40 (n = 0) to 220 (n = 9) and start again at 40 for n = 10, so
        // neighbouring frames always differ. One row serves for the whole height.
        std::vector<unsigned char> row(160, static_cast<unsigned char>(40 + (n % 10) * 20));
        while (info.next_scanline < info.image_height) {
            JSAMPROW rows[] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        // The buffer came from jpeg_mem_dest() and is the caller's to free, hence the copy first.
        std::string jpeg(reinterpret_cast<const char*>(bytes), size);
        free(bytes);
        return jpeg;
    }

    Behaviour behaviour_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<int> connections_{0};
    std::thread accepter_;
    std::mutex clientsMutex_;
    std::vector<std::thread> clients_;
};

}  // namespace varnok::test
