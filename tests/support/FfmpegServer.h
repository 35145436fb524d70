#pragma once

#include "support/LoopbackSocket.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace varnok::test {

// A network camera on this machine: the ffmpeg program serving a moving
// test picture as Motion-JPEG over HTTP to one client, in real time.
class FfmpegServer {
public:
    FfmpegServer() : port_(freeLoopbackPort()) {}
    ~FfmpegServer() { kill(); }
    FfmpegServer(const FfmpegServer&) = delete;
    FfmpegServer& operator=(const FfmpegServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/cam.mjpg"; }

    // Starts serving; true once the port accepts connections.
    bool start()
    {
        const std::string address = "http://127.0.0.1:" + std::to_string(port_) + "/cam.mjpg";
        std::vector<std::string> args = {"ffmpeg", "-v", "quiet", "-re", "-f", "lavfi", "-i",
                                         "testsrc2=size=320x240:rate=15", "-f", "mpjpeg", "-listen", "1", address};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
            return false;
        for (int i = 0; i < 100; ++i) {
            if (listeningOnLoopback(port_))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Gone at once, as a camera losing power.
    void kill()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    int port_;
    pid_t pid_ = 0;
};

}  // namespace varnok::test
