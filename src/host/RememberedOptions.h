#pragma once

#include "host/CommandLine.h"
#include "host/SettingsFile.h"

#include <string>

namespace varnok {

// The options the settings remember, where the command line gives them,
// put over `values`.
void rememberOptions(const CommandLine& options, SettingsValues& values);

// The folder recordings go to: the one given with --save-folder, else the
// remembered one, else the program's default (ProgramFolders).
std::string saveFolderToUse(const CommandLine& options, const FoundSettings& found, const std::string& otherwise);

// The source at driver index 0: the one given with --camera, else the
// remembered one.
std::string cameraToOpen(const CommandLine& options, const FoundSettings& found);
// The source the settings keep: as cameraToOpen, but the demo is never kept.
std::string cameraToRemember(const CommandLine& options, const FoundSettings& found);

}  // namespace varnok
