#pragma once

#include "support/ChildProcess.h"
#include "support/Command.h"
#include "support/VideoFixture.h"

#include <sys/statfs.h>

#include <fstream>
#include <memory>
#include <string>

namespace varnok::test {

// A folder on a disk that stalls when the test says: the FUSE file system of
// tests/doubles/stall over a real folder, whose writes wait while it is
// stalled. Where FUSE cannot be mounted (no /dev/fuse in a container),
// mounted() is false and whyNot() says why.
class StallingDisk {
public:
    StallingDisk() : disk_(folder_.path() / "disk"), mounted_(folder_.path() / "mounted"), stall_(folder_.path() / "stall")
    {
        fs::create_directories(disk_);
        fs::create_directories(mounted_);
        if (!fs::exists("/dev/fuse")) {
            whyNot_ = "/dev/fuse is missing";
            return;
        }
        daemon_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{VARNOK_STALLING_DISK, disk_.string(), mounted_.string(), stall_.string()},
            std::vector<std::string>{}, folder_.path() / "daemon");
        if (!eventually([this] { return isFuse() || daemon_->ended(); }) || !isFuse())
            whyNot_ = "mounting failed: " + daemon_->errors();
    }
    ~StallingDisk()
    {
        resume();
        if (!daemon_)
            return;
        commandOutput("fusermount3 -u -z '" + mounted_.string() + "' 2>&1");
        daemon_->endedWithin(std::chrono::seconds(10));
    }
    StallingDisk(const StallingDisk&) = delete;
    StallingDisk& operator=(const StallingDisk&) = delete;

    bool mounted() const { return whyNot_.empty(); }
    const std::string& whyNot() const { return whyNot_; }
    // The folder on the disk.
    const fs::path& path() const { return mounted_; }
    // Writes wait from now on, those under way too, until resume().
    void stall() const { std::ofstream(stall_.string()); }
    void resume() const { fs::remove(stall_); }

private:
    bool isFuse() const
    {
        constexpr long kFuseMagic = 0x65735546;
        struct statfs about = {};
        return ::statfs(mounted_.c_str(), &about) == 0 && about.f_type == kFuseMagic;
    }

    TempFolder folder_;
    fs::path disk_;
    fs::path mounted_;
    fs::path stall_;
    std::unique_ptr<ChildProcess> daemon_;
    std::string whyNot_;
};

#define SKIP_WITHOUT_STALLING_DISK(disk)                                                                             \
    if (!(disk).mounted())                                                                                         \
    GTEST_SKIP() << "a FUSE file system cannot be mounted here (" << (disk).whyNot() << "); a disk that stalls "   \
                 << "is not checked"

}  // namespace varnok::test
