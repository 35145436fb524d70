#pragma once

#include "image/GreyPicture.h"

#include <QString>

#include <optional>

namespace varnok {

// The zones to ignore on disk: an 8-bit grey PNG, 255 ignored, 0 watched,
// at the size of the frame they were painted on. Small enough (a few KB)
// to read and write on the window's thread.

// ignore-zones.png in the settings file's folder, by default
// ~/.config/varnok/ignore-zones.png.
QString zonesPathBeside(const QString& settingsPath);
// An empty picture when there is no file; nothing when there is one that is
// not a picture.
std::optional<GreyPicture> readZones(const QString& path);
// Writes the zones whole or not at all; zones that ignore nothing remove the
// file. False when the file could not be written or removed.
bool writeZones(const QString& path, const GreyPicture& zones);

}  // namespace varnok
