#include "host/JournalLines.h"

#include <array>
#include <string>

namespace varnok {
namespace {

// The words with which the log says that something went wrong.
constexpr std::array<std::string_view, 8> kTroubleWords = {"失敗", "無法", "不足", "中斷", "錯誤", "損壞", "未能", "尚未就緒"};

}  // namespace

JournalLines::Priority JournalLines::priorityOf(std::string_view line)
{
    for (std::string_view word : kTroubleWords)
        if (line.find(word) != std::string_view::npos)
            return Priority::Warning;
    return Priority::Info;
}

// journald takes a line at a time: a message of several lines keeps its
// priority on each.
void JournalLines::textAppended(std::string_view line)
{
    const Priority priority = expected_.value_or(priorityOf(line));
    expected_.reset();
    const std::string prefix = "<" + std::to_string(static_cast<int>(priority)) + ">";
    std::string out;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find('\n', start), line.size());
        std::string_view part = line.substr(start, end - start);
        if (!part.empty() && part.back() == '\r')
            part.remove_suffix(1);
        out += prefix;
        out += part;
        out += '\n';
        start = end + 1;
    }
    std::fwrite(out.data(), 1, out.size(), out_);
    std::fflush(out_);
}

}  // namespace varnok
