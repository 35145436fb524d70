#pragma once

#include "host/CommandLine.h"
#include "host/ProgramFolders.h"
#include "host/QuitDeadline.h"
#include "host/SettingsFile.h"

namespace varnok {

// The part of a start that both programs share before their application
// object exists: the signals caught from the first moment, the quit's
// deadline watched, the options and the remembered settings read (so that
// --help, --version and a mistyped option need neither a display nor a
// service manager), and, at the very end, the threads let go given a moment.
// Lives in main, on the window's thread, for the whole process.
class Startup {
public:
    enum class Program { Window, Service };

    Startup(int argc, char** argv, Program program, const char* version);
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // After the monitor is gone: the broker's link says goodbye and a closed
    // camera lets go of its device, a moment for each within the deadline.
    // Ends the process at once, with `status`, when a recording's thread is
    // held by a stalled disk; otherwise returns `status` for main to return.
    int end(int status);

    QuitDeadline deadline;
    const Program program;
    const CommandLine options;
    const ProgramFolders folders;
    const FoundSettings remembered;
};

}  // namespace varnok
