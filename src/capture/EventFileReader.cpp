#include "capture/EventFileReader.h"

#include <fstream>

namespace varnok {
namespace {

// Snapshots are JPEG files, which start with a start-of-image marker; clips
// and recordings are RIFF files.
bool startsAsJpeg(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char start[3] = {};
    return file.read(start, sizeof start) && start[0] == '\xFF' && start[1] == '\xD8' && start[2] == '\xFF';
}

}  // namespace

std::unique_ptr<EventFileReader> EventFileReader::open(const std::string& path, const std::atomic<bool>& stop,
                                                       std::string* error)
{
    const bool still = startsAsJpeg(path);
    auto input = FfmpegInput::open(path, FfmpegInput::Kind::File, stop, error);
    if (!input)
        return nullptr;
    return std::unique_ptr<EventFileReader>(new EventFileReader(std::move(input), still));
}

}  // namespace varnok
