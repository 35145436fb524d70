#include "controls/HandlerRunner.h"

#include <exception>

namespace varnok {

HandlerRunner::HandlerRunner(Dialogs& dialogs, std::string title, std::function<void(std::string_view)> fallback)
    : dialogs_(dialogs), title_(std::move(title)), fallback_(std::move(fallback))
{
}

void HandlerRunner::run(const std::function<void()>& handler) noexcept
{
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
}

void HandlerRunner::runToFallback(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (const QuietAbort&) {
    } catch (const std::exception& error) {
        fallback_(error.what());
    } catch (...) {
        fallback_("Unknown error");
    }
}

void HandlerRunner::tell(const std::string& message) noexcept
{
    try {
        dialogs_.noticeBox(title_, message, BoxIcon::Stop);
    } catch (...) {
        fallback_(message);
    }
}

void HandlerRunner::report(const std::string& message) noexcept
{
    try {
        if (boxOpen_) {
            fallback_(message);
            return;
        }
        boxOpen_ = true;
        dialogs_.messageBox(title_, message, BoxIcon::Stop);
        boxOpen_ = false;
    } catch (...) {
        // Showing the error failed as well; there is no one left to tell.
        boxOpen_ = false;
    }
}

}  // namespace varnok
