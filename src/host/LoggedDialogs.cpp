/*
 * Turns each box into a line of the activity log.
 */
#include "host/LoggedDialogs.h"

namespace varnok {

void LoggedDialogs::messageBox(std::string_view, std::string_view text, BoxIcon icon)
{
    // Set before the text is appended, since textAppended() uses it up and would otherwise judge
    // by the words.
    journal_.expect(icon == BoxIcon::Stop ? JournalLines::Priority::Error : JournalLines::Priority::Warning);
    if (log)
        log(text);
    else
        journal_.textAppended(text);  // before the log exists: standard error alone
}

void LoggedDialogs::noticeBox(std::string_view caption, std::string_view text, BoxIcon icon)
{
    messageBox(caption, text, icon);
}

}  // namespace varnok
