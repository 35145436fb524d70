#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace varnok::test {

// A filesystem of a few hundred kilobytes that fills up for real: a tmpfs
// mounted for the test, where this machine permits mounting.
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes)
    {
        char pattern[] = "/tmp/varnok-disk-XXXXXX";
        path_ = mkdtemp(pattern);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            whyNot_ = std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
        std::filesystem::remove_all(path_);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::filesystem::path& path() const { return path_; }

    // Fills the disk with a file named "filler" until no more than `room`
    // bytes stay free.
    void fillLeaving(std::uintmax_t room) const
    {
        std::ofstream filler(path_ / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (std::filesystem::space(path_).available > room && filler.write(block.data(), block.size()).flush())
            ;
    }

private:
    std::filesystem::path path_;
    bool mounted_ = false;
    std::string whyNot_;
};

// The descriptors this process holds open.
inline std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

}  // namespace varnok::test

#define SKIP_WITHOUT_SMALL_DISK(disk)                                                                              \
    if (!(disk).mounted())                                                                                         \
    GTEST_SKIP() << "a small filesystem cannot be mounted here (" << (disk).whyNot() << "); the full-disk case "   \
                 << "is not checked"
