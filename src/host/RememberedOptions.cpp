#include "host/RememberedOptions.h"

#include "host/StoredSettings.h"
#include "host/QtText.h"
#include "capture/CameraCatalog.h"

#include <QDir>

namespace varnok {
namespace {

void rememberGiven(const std::optional<std::string>& given, const char* key, SettingsValues& values)
{
    if (given)
        values[key] = *given;
}

void rememberGiven(const std::optional<int>& given, const char* key, SettingsValues& values)
{
    if (given)
        values[key] = std::to_string(*given);
}

void rememberGiven(const std::optional<bool>& given, const char* key, SettingsValues& values)
{
    if (given)
        values[key] = *given ? "true" : "false";
}

void rememberGiven(const std::optional<double>& given, const char* key, SettingsValues& values)
{
    if (given)
        values[key] = decimalText(*given);
}

}  // namespace

void rememberOptions(const CommandLine& options, SettingsValues& values)
{
    if (!options.firstCamera.empty() && options.firstCamera != CameraCatalog::kDemo)
        values[settingskey::kCameraSource] = options.firstCamera;
    rememberGiven(options.saveFolder, settingskey::kSaveFolder, values);
    rememberGiven(options.messenger, settingskey::kMessenger, values);
    rememberGiven(options.onEvent, settingskey::kOnEvent, values);
    rememberGiven(options.keepDays, settingskey::kKeepDays, values);
    rememberGiven(options.keepGiB, settingskey::kKeepGiB, values);
    if (options.diskReserve)
        values[settingskey::kReserveMiB] = std::to_string(*options.diskReserve >> 20);
    rememberGiven(options.preRoll, settingskey::kPreRoll, values);
    rememberGiven(options.keepScreenOn, settingskey::kKeepScreenOn, values);
    rememberGiven(options.lightGuard, settingskey::kLightGuard, values);
    rememberGiven(options.requiredChanges, settingskey::kRequiredChanges, values);
    rememberGiven(options.mqtt, settingskey::kMqttUrl, values);
    rememberGiven(options.mqttName, settingskey::kMqttName, values);
    rememberGiven(options.mqttPasswordFile, settingskey::kMqttPasswordFile, values);
    rememberGiven(options.alertCooldown, settingskey::kAlertCooldown, values);
}

std::string saveFolderToUse(const CommandLine& options, const FoundSettings& found, const std::string& otherwise)
{
    if (options.saveFolder)
        return *options.saveFolder;
    const auto remembered = found.values.find(settingskey::kSaveFolder);
    if (remembered != found.values.end() && !remembered->second.empty())
        return remembered->second;
    return otherwise.empty() ? toUtf8(QDir::homePath()) : otherwise;
}

std::string cameraToOpen(const CommandLine& options, const FoundSettings& found)
{
    if (!options.firstCamera.empty())
        return options.firstCamera;
    const auto remembered = found.values.find(settingskey::kCameraSource);
    return remembered == found.values.end() ? std::string() : remembered->second;
}

// The demo stands in for a camera not attached yet (run.sh starts it so):
// remembered, it would hide the real one once attached.
std::string cameraToRemember(const CommandLine& options, const FoundSettings& found)
{
    return cameraToOpen(options.firstCamera == CameraCatalog::kDemo ? CommandLine{} : options, found);
}

}  // namespace varnok
