/*
 * Settles what wins between the command line, the remembered settings and a default: what the
 * command line gives comes first.
 */
#include "host/RememberedOptions.h"

#include "capture/CameraCatalog.h"

namespace varnok {

void rememberOptions(const CommandLine& options, SettingsValues& values)
{
    if (!options.firstCamera.empty() && options.firstCamera != CameraCatalog::kDemo)
        values[kCameraSourceKey] = options.firstCamera;
    for (const auto& [key, value] : options.given)
        values[key] = value;
}

std::string saveFolderToUse(const CommandLine& options, const FoundSettings& found, const std::string& otherwise)
{
    const char* const key = settingWithOption("save-folder").key;
    // An empty folder counts as not given, in either place, so the search goes on to the next one
    // and at last to the default.
    for (const SettingsValues* values : {&options.given, &found.values})
        if (const auto folder = values->find(key); folder != values->end() && !folder->second.empty())
            return folder->second;
    return otherwise;
}

std::string cameraToOpen(const CommandLine& options, const FoundSettings& found)
{
    if (!options.firstCamera.empty())
        return options.firstCamera;
    const auto remembered = found.values.find(kCameraSourceKey);
    return remembered == found.values.end() ? std::string() : remembered->second;
}

// The demo stands in for a camera not attached yet (run.sh starts it so):
// remembered, it would hide the real one once attached.
std::string cameraToRemember(const CommandLine& options, const FoundSettings& found)
{
    // With the demo given, a blank command line takes its place, so the remembered source is kept
    // as it was, or stays empty when there is none.
    return cameraToOpen(options.firstCamera == CameraCatalog::kDemo ? CommandLine{} : options, found);
}

}  // namespace varnok
