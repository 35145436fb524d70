#pragma once

#include "support/ChildProcess.h"
#include "support/Command.h"
#include "support/VideoFixture.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace varnok::test {

// A user's home for the program: its settings, log and runtime folders.
struct ProgramHome {
    TempFolder home;
    std::string display;  // empty: off screen
    std::vector<std::string> environment;  // more variables, as NAME=VALUE, or NAME to leave one out
    std::string program = VARNOK_PROGRAM;  // or the service

    ProgramHome() { chmod(home.path().c_str(), 0700); }  // as a runtime folder must be

    std::unique_ptr<ChildProcess> start(std::vector<std::string> arguments, const std::string& name = "varnok") const
    {
        arguments.insert(arguments.begin(), program);
        const fs::path& h = home.path();
        std::vector<std::string> variables = environment;
        variables.insert(variables.end(), {"HOME=" + h.string(), "XDG_STATE_HOME=" + (h / "state").string(),
                                           "XDG_CONFIG_HOME=" + (h / "config").string(),
                                           "XDG_RUNTIME_DIR=" + h.string()});
        if (program != VARNOK_PROGRAM)
            variables.insert(variables.end(), {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        else if (display.empty())
            variables.push_back("QT_QPA_PLATFORM=offscreen");
        else
            variables.insert(variables.end(), {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display});
        return std::make_unique<ChildProcess>(arguments, variables, h / name);
    }
    std::string log() const
    {
        std::string text;
        if (fs::exists(home.path() / "state/varnok"))
            for (const auto& file : fs::directory_iterator(home.path() / "state/varnok"))
                text += fileText(file.path());
        return text;
    }
    bool logged(const std::string& line, std::size_t times = 1) const
    {
        return eventually([&] { return countOf(log(), line) >= times; }, std::chrono::seconds(90));
    }
    // Another start for the camera, once one listens: it ends at once when
    // that one answers.
    bool answersAnotherStart(const std::string& camera = "demo") const
    {
        const auto listening = [this] {
            for (const auto& file : fs::directory_iterator(home.path()))
                if (file.path().extension() == ".socket")
                    return true;
            return false;
        };
        if (!eventually(listening))
            return false;
        const auto other = start({"--camera", camera}, "other");
        const std::optional<int> status = other->endedWithin(std::chrono::seconds(60));
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0 &&
               other->errors().find("already watched") != std::string::npos;
    }
};

}  // namespace varnok::test
