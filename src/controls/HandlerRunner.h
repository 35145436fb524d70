#pragma once

#include "controls/Dialogs.h"

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnok {

// Ends a handler without a box or a log line, where the operator was already
// told once what goes wrong (a lost camera).
class QuietAbort : public std::exception {
public:
    const char* what() const noexcept override { return "quiet abort"; }
};

// An error told in a box that leaves the window usable: for what goes on by
// itself meanwhile (a camera reconnecting), which the operator may want to
// stop while the box is still open.
class NoticeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one door through which events from the event loop reach a handler. An
// exception ends the handler where it arose; its text goes to the fallback
// (the activity log) and is shown in a box with the stop icon and the
// application title; the program goes on. While that box is open, further
// errors go to the fallback only, not to a second box. A NoticeError's box
// does not wait.
//
// `afterEach`, when given, runs after every handler, however it ended: the
// one place that sees every change the handlers make.
class HandlerRunner {
public:
    HandlerRunner(Dialogs& dialogs, std::string title, std::function<void(std::string_view)> fallback,
                  std::function<void()> afterEach = {});

    void run(const std::function<void()>& handler) noexcept;
    // As run, for when nobody is left to close a box (the program is
    // ending): an error goes to the fallback.
    void runToFallback(const std::function<void()>& handler) noexcept;

private:
    void follow() noexcept;
    void report(const std::string& message) noexcept;
    void tell(const std::string& message) noexcept;
    void toFallback(const std::string& message) noexcept;

    Dialogs& dialogs_;
    std::string title_;
    std::function<void(std::string_view)> fallback_;
    std::function<void()> afterEach_;
    bool boxOpen_ = false;
};

}  // namespace varnok
