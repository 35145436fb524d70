#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace varnok::test {

namespace fs = std::filesystem;

// A folder of its own under /tmp, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/varnok-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Byte c (0 blue, 1 green, 2 red) of pixel (x, y) in frame n.
using PixelRule = std::function<std::uint8_t(int x, int y, int n, int c)>;

// A lossless video (raw BGR in NUT) made with the ffmpeg program.
inline fs::path makeVideo(const fs::path& folder, const std::string& name, int width, int height, int fps,
                          int frames, const PixelRule& pixel)
{
    const fs::path raw = folder / (name + ".bgr");
    {
        std::ofstream out(raw, std::ios::binary);
        for (int n = 0; n < frames; ++n)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c)
                        out.put(static_cast<char>(pixel(x, y, n, c)));
    }
    const fs::path video = folder / (name + ".nut");
    const std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s " + std::to_string(width) + "x" +
                                std::to_string(height) + " -r " + std::to_string(fps) + " -i " + raw.string() +
                                " -c:v rawvideo -pix_fmt bgr24 " + video.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return video;
}

// A binary PPM picture whose pixel (x, y) is the grey level(x, y).
inline fs::path makeGreyPpm(const fs::path& file, int width, int height, const std::function<int(int, int)>& level)
{
    std::ofstream out(file, std::ios::binary);
    out << "P6 " << width << " " << height << " 255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                out.put(static_cast<char>(level(x, y)));
    return file;
}

}  // namespace varnok::test
