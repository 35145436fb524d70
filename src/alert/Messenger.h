#pragma once

#include "alert/AlertCommand.h"

namespace varnok {

// Starts messenger commands. A start is never waited for and its outcome is
// never reported: a missing or failing messenger changes nothing.
class Messenger {
public:
    virtual ~Messenger() = default;
    virtual void start(const AlertCommand& command) = 0;
};

// Runs the command as the program "net" found on PATH, with no shell, its
// standard input, output and error on /dev/null; a background thread reaps it.
class SpawnMessenger : public Messenger {
public:
    void start(const AlertCommand& command) override;
};

}  // namespace varnok
