#pragma once

#include "alert/ProgramStarter.h"
#include "host/RememberedOptions.h"
#include "host/SettingsKeeper.h"
#include "support/FormFixture.h"

#include <filesystem>
#include <memory>
#include <string>

namespace varnok::test {

inline QString qPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// A window and its settings keeper, as the program has them.
struct KeptRun {
    FormFixture fx;
    ProgramStarter starter;
    SpawnMessenger messenger{starter};
    ProgramEventHook hook{starter, ""};
    std::string camera;  // what the cameras were set up with
    std::unique_ptr<SettingsKeeper> keeper;

    KeptRun(const std::filesystem::path& path, CommandLine options = {}, SettingsUse use = SettingsUse::ReadWrite)
    {
        fx.form->FormCreate();
        const FoundSettings found = findSettings(qPath(path), options.fresh, use);
        camera = cameraToOpen(options, found);
        keeper = std::make_unique<SettingsKeeper>(found, options, *fx.form, messenger, hook);
    }
};

}  // namespace varnok::test
