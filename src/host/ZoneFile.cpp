/*
 * Keeps a grey picture of zones in a PNG next to the settings file, converting in memory through
 * libpng's simplified API and leaving file access to Qt. Reading tells a missing file, which gives
 * an empty picture, from one that cannot be opened or decoded, which gives nothing. Writing first
 * looks for an ignored pixel: without one, the file's absence is what records the choice.
 */
#include "host/ZoneFile.h"

#include "detect/IgnoreMask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <png.h>

#include <algorithm>
#include <vector>

namespace varnok {
namespace {

// Far beyond any camera's frame: a damaged header must not ask for gigabytes.
constexpr png_uint_32 kLargestSide = 16384;

bool ignoresAnything(const GreyPicture& zones)
{
    const PictureBytes& pixels = zones.pixels();
    return std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t level) { return level >= kIgnoredFrom; });
}

// libpng's simplified reader turns any colour type and depth into 8-bit grey.
std::optional<GreyPicture> decodeGreyPng(const QByteArray& bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return std::nullopt;
    // Only the header has been read so far, so the sides are checked before the picture's memory
    // is allocated from them.
    if (image.width == 0 || image.height == 0 || image.width > kLargestSide || image.height > kLargestSide) {
        // Finishing the read releases libpng's state, even when it fails; leaving before that has
        // to release it here.
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_GRAY;
    GreyPicture zones(static_cast<int>(image.width), static_cast<int>(image.height));
    // The row stride is the width, since a grey picture has one byte a pixel and no padding.
    if (!png_image_finish_read(&image, nullptr, zones.scanLine(0), static_cast<png_int_32>(image.width), nullptr))
        return std::nullopt;
    return zones;
}

std::vector<std::uint8_t> encodeGreyPng(const GreyPicture& zones)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(zones.width());
    image.height = static_cast<png_uint_32>(zones.height());
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only works out the size the PNG needs; the second call writes
    // into a buffer of that size.
    if (!png_image_write_get_memory_size(image, size, 0, zones.scanLine(0), zones.width(), nullptr))
        return {};
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, zones.scanLine(0), zones.width(), nullptr))
        return {};
    bytes.resize(size);
    return bytes;
}

}  // namespace

QString zonesPathBeside(const QString& settingsPath)
{
    return QFileInfo(settingsPath).dir().filePath(QStringLiteral("ignore-zones.png"));
}

std::optional<GreyPicture> readZones(const QString& path)
{
    if (!QFileInfo::exists(path))
        return GreyPicture();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeGreyPng(file.readAll());
}

bool writeZones(const QString& path, const GreyPicture& zones)
{
    // An empty picture has no pixels and so ends here too, never reaching the encoder. A file
    // already absent counts as success.
    if (!ignoresAnything(zones))
        return !QFileInfo::exists(path) || QFile::remove(path);
    const std::vector<std::uint8_t> png = encodeGreyPng(zones);
    if (png.empty())
        return false;
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile writes to a temporary file and replaces the old one only at commit, so a failed or
    // short write leaves the earlier zones in place.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(png.data()), static_cast<qint64>(png.size())) ==
               static_cast<qint64>(png.size()) &&
           file.commit();
}

}  // namespace varnok
