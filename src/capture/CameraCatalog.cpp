/*
 * Turns a driver index into a path, and the path into a camera source or a name to list. Both
 * lookups go through pathAt and kindOf, so a name and a source for the same index come from the
 * same kind of path. Each source is wrapped in a ThreadedSource; a missing path gives null or no
 * name.
 */
#include "capture/CameraCatalog.h"

#include "capture/ConnectFailure.h"
#include "capture/DemoCamera.h"
#include "capture/FfmpegCamera.h"
#include "capture/NetworkAddress.h"
#include "capture/ThreadedSource.h"
#include "capture/V4l2Camera.h"
#include "capture/V4l2Device.h"

#include <sys/stat.h>

namespace varnok {
namespace {

enum class PathKind { Missing, Device, Network, File };

PathKind kindOf(const std::string& path)
{
    // Asked before stat, which would find no such file and call an address missing.
    if (isNetworkAddress(path))
        return PathKind::Network;
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0)
        return PathKind::Missing;
    // stat follows links, so a link to a character device counts as a device. Whatever else
    // exists, even a directory, counts as a file.
    return S_ISCHR(info.st_mode) ? PathKind::Device : PathKind::File;
}

std::string baseName(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string CameraCatalog::pathAt(int driverIndex) const
{
    // A chosen source hides /dev/video0 from index 0 only; index 2 is still /dev/video2.
    if (driverIndex == 0 && !firstSource_.empty())
        return firstSource_;
    return "/dev/video" + std::to_string(driverIndex);
}

std::unique_ptr<FrameSource> CameraCatalog::sourceAt(int driverIndex)
{
    const std::string path = pathAt(driverIndex);
    if (path == kDemo)
        return std::make_unique<ThreadedSource>(std::make_unique<DemoCamera>());
    switch (kindOf(path)) {
    case PathKind::Device:
        // Even one that cannot be opened: its open says why (permission, busy).
        return std::make_unique<ThreadedSource>(std::make_unique<V4l2Camera>(path));
    case PathKind::Network:
        return std::make_unique<ThreadedSource>(std::make_unique<FfmpegCamera>(path, FfmpegCamera::Kind::Network));
    case PathKind::File:
        return std::make_unique<ThreadedSource>(std::make_unique<FfmpegCamera>(path, FfmpegCamera::Kind::File));
    case PathKind::Missing:
        break;
    }
    return nullptr;
}

std::optional<std::string> CameraCatalog::nameAt(int driverIndex)
{
    const std::string path = pathAt(driverIndex);
    if (path == kDemo)
        return "Varnok 示範攝影機";
    switch (kindOf(path)) {
    case PathKind::Device:
        // A device that cannot be described gets no name, though sourceAt still makes a source for
        // it.
        if (const auto description = describeV4l2Device(path))
            return description->card + " (" + path + ")";
        return std::nullopt;
    case PathKind::Network:
        // The password is taken out first, because this name is shown to the operator.
        return networkCameraName(withoutPassword(path));
    case PathKind::File:
        return "影片檔 " + baseName(path);
    case PathKind::Missing:
        break;
    }
    return std::nullopt;
}

}  // namespace varnok
