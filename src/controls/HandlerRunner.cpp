/*
 * Runs handlers so that their exceptions end here: the catches sort them by type, and the
 * reporting steps swallow their own failures, since an exception leaving a noexcept method ends
 * the program. An error goes to the fallback before a box is tried, so a failing box does not lose
 * its text. The after-each step comes last, once a modal box has closed.
 */
#include "controls/HandlerRunner.h"

#include <exception>

namespace varnok {

HandlerRunner::HandlerRunner(Dialogs& dialogs, std::string title, std::function<void(std::string_view)> fallback,
                             std::function<void()> afterEach)
    : dialogs_(dialogs), title_(std::move(title)), fallback_(std::move(fallback)), afterEach_(std::move(afterEach))
{
}

void HandlerRunner::run(const std::function<void()>& handler) noexcept
{
    // QuietAbort and NoticeError derive from std::exception, so their catches must stand before
    // the general one.
    try {
        handler();
    } catch (const QuietAbort&) {
    } catch (const NoticeError& notice) {
        tell(notice.what());
    } catch (const std::exception& error) {
        report(error.what());
    } catch (...) {
        report("Unknown error");
    }
    follow();
}

void HandlerRunner::runToFallback(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const QuietAbort&) {
    } catch (const std::exception& error) {
        toFallback(error.what());
    } catch (...) {
        toFallback("Unknown error");
    }
    follow();
}

void HandlerRunner::follow() noexcept
{
    if (!afterEach_)
        return;
    try {
        afterEach_();
    } catch (const std::exception& error) {
        toFallback(error.what());
    } catch (...) {
        toFallback("Unknown error");
    }
}

void HandlerRunner::toFallback(const std::string& message) noexcept
{
    try {
        fallback_(message);
    } catch (...) {
        // The log cannot take it; a box, where there is one, still shows it.
    }
}

void HandlerRunner::tell(const std::string& message) noexcept
{
    toFallback(message);
    try {
        dialogs_.noticeBox(title_, message, BoxIcon::Stop);
    } catch (...) {
        // The log has it.
    }
}

void HandlerRunner::report(const std::string& message) noexcept
{
    toFallback(message);
    if (boxOpen_)
        return;
    // The box runs a nested event loop, so run() can be entered again before messageBox returns;
    // the flag is therefore set beforehand.
    boxOpen_ = true;
    try {
        dialogs_.messageBox(title_, message, BoxIcon::Stop);
    } catch (...) {
        // The log has it.
    }
    boxOpen_ = false;
}

}  // namespace varnok
