#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace varnok {

// Why a program could not be started: its name and the errno.
struct StartFailure {
    std::string program;
    int error = 0;

    bool operator==(const StartFailure&) const = default;
};

// Something that befell a started program away from the thread that
// started it, for the activity log.
struct ProgramNote {
    enum class Kind {
        NotStarted,     // a waiting event's hook could not be started; number: the errno
        TookTooLong,    // stopped for running too long; number: the seconds it had
        EventsDropped,  // the hook falls behind and older waiting events were left out
    };
    Kind kind = Kind::NotStarted;
    std::string program;
    int number = 0;

    bool operator==(const ProgramNote&) const = default;
};

// Notes kept until the window's thread takes them: any thread adds, the
// window's thread takes; neither waits on anything but the short lock.
class ProgramNotes {
public:
    void add(ProgramNote note);
    std::vector<ProgramNote> take();

private:
    std::mutex mutex_;
    std::vector<ProgramNote> notes_;
};

}  // namespace varnok
