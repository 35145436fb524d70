/*
 * Names the settings file's keys as constants and lists them again in one array, for code that
 * must go through them all. The text before the slash is the group: in an INI file written by
 * QSettings, "window/host" is the entry host under [window]. The SettingsValues alias is the same
 * as in SettingTable.h, which the language allows, so both headers can be included together.
 */
#pragma once

#include <array>
#include <map>
#include <string>

namespace varnok {

// The settings file's values by key, in UTF-8.
using SettingsValues = std::map<std::string, std::string>;

// Every key the settings file may hold; a file with none of them is not one.
namespace settingskey {
// The text is what a saved file is matched by: after a change to it, values stored under the old
// key are no longer found. These are pointers, so compare their text, not the pointers with ==.
inline constexpr const char* kSaveFolder = "window/saveFolder";
inline constexpr const char* kHost = "window/host";
inline constexpr const char* kMessage = "window/message";
inline constexpr const char* kRecordingSeconds = "window/recordingSeconds";
inline constexpr const char* kSnapshotMs = "window/snapshotMs";
inline constexpr const char* kPreviewRate = "window/previewRate";
inline constexpr const char* kDetectRate = "window/detectRate";
inline constexpr const char* kSensitivity = "window/sensitivity";
// The same text as kCameraSourceKey in SettingTable.h; the two must stay equal.
inline constexpr const char* kCameraSource = "camera/source";
inline constexpr const char* kDriverIndex = "camera/driverIndex";
inline constexpr const char* kWidth = "camera/width";
inline constexpr const char* kHeight = "camera/height";
inline constexpr const char* kCompressor = "camera/compressor";
inline constexpr const char* kQuality = "camera/quality";
inline constexpr const char* kMessenger = "programs/messenger";
inline constexpr const char* kOnEvent = "programs/onEvent";
inline constexpr const char* kKeepDays = "retention/keepDays";
inline constexpr const char* kKeepGiB = "retention/keepGiB";
inline constexpr const char* kReserveMiB = "disk/reserveMiB";
inline constexpr const char* kPreRoll = "recording/preRollSeconds";
inline constexpr const char* kKeepScreenOn = "display/keepScreenOn";
inline constexpr const char* kLightGuard = "detection/lightGuard";
inline constexpr const char* kRequiredChanges = "detection/minChanges";
inline constexpr const char* kMqttUrl = "mqtt/url";
inline constexpr const char* kMqttName = "mqtt/name";
inline constexpr const char* kMqttPasswordFile = "mqtt/passwordFile";
inline constexpr const char* kAlertCooldown = "alerts/cooldownSeconds";
}  // namespace settingskey

// The size is deduced from the list, but a new constant above does not join by itself: it must be
// added here too.
inline constexpr std::array kSettingsKeys{
    settingskey::kSaveFolder,   settingskey::kHost,       settingskey::kMessage,    settingskey::kRecordingSeconds,
    settingskey::kSnapshotMs,   settingskey::kPreviewRate, settingskey::kDetectRate, settingskey::kSensitivity,
    settingskey::kCameraSource, settingskey::kDriverIndex, settingskey::kWidth,      settingskey::kHeight,
    settingskey::kCompressor,   settingskey::kQuality,    settingskey::kMessenger,  settingskey::kOnEvent,
    settingskey::kKeepDays,     settingskey::kKeepGiB,    settingskey::kReserveMiB, settingskey::kPreRoll,
    settingskey::kKeepScreenOn, settingskey::kLightGuard, settingskey::kRequiredChanges, settingskey::kMqttUrl,
    settingskey::kMqttName,     settingskey::kMqttPasswordFile, settingskey::kAlertCooldown,
};

}  // namespace varnok
