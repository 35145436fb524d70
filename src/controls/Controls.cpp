#include "controls/Controls.h"

namespace varnok {
namespace {

// A monitor left alone for months logs without end: the memo keeps the
// newest messages, whole, of at most this much; the log file keeps them all.
// Past it, the oldest quarter goes at once, so that trimming is rare.
constexpr std::size_t kMemoKeptBytes = std::size_t{1} << 20;
constexpr std::size_t kMemoTrimmedTo = kMemoKeptBytes / 4 * 3;

}  // namespace

void TMemo::append(std::string_view message)
{
    text_.append(message);
    text_.append("\r\n\n");
    if (text_.size() > kMemoKeptBytes) {
        const std::size_t firstKept = text_.find("\r\n\n", text_.size() - kMemoTrimmedTo) + 3;
        if (firstKept < text_.size())  // one message larger than all stays whole
            text_.erase(0, firstKept);
    }
    if (observer())
        observer()->textAppended(message);
}

}  // namespace varnok
