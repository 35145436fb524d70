/*
 * Stamps log lines with local time and appends them to a file named after the day, and deletes
 * such files once they are too old. Each append opens and closes the file, so the first line after
 * midnight starts a new one with no rollover step. Clean-up takes a file's age from its name, so
 * the names append builds must stay readable to dayOfFile.
 */
#include "monitor/ActivityLogFile.h"

#include "record/WriteAll.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace varnok {
namespace {

constexpr std::string_view kPrefix = "activity-";
constexpr std::string_view kSuffix = ".log";

std::string twoDigits(int value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

std::string dayText(const LocalTime& t)
{
    return std::to_string(t.year) + "-" + twoDigits(t.month) + "-" + twoDigits(t.day);
}

std::chrono::year_month_day dayOf(int year, int month, int day)
{
    return {std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
            std::chrono::day(static_cast<unsigned>(day))};
}

// The day a file of ours is for, when the name is one of ours.
bool dayOfFile(const std::string& name, std::chrono::sys_days& day)
{
    int year = 0;
    int month = 0;
    int date = 0;
    char tail[8] = {};
    // The tail takes up to seven characters, so "activity-2024-05-01.log.gz" leaves ".log.gz" and
    // is refused.
    if (std::sscanf(name.c_str(), "activity-%4d-%2d-%2d%7s", &year, &month, &date, tail) != 4 ||
        std::string_view(tail) != kSuffix)
        return false;
    const std::chrono::year_month_day ymd = dayOf(year, month, date);
    // Month 13 or 30 February scans well but is no day to compare.
    if (!ymd.ok())
        return false;
    day = ymd;
    return true;
}

}  // namespace

// The clock is held by reference and must outlive this object.
ActivityLogFile::ActivityLogFile(std::filesystem::path folder, const WallClock& clock)
    : folder_(std::move(folder)), clock_(clock)
{
}

bool ActivityLogFile::append(std::string_view line)
{
    const LocalTime now = clock_.localNow();
    // A message of several lines gives several lines, each with the time.
    const std::string stamp = dayText(now) + " " + twoDigits(now.hour) + ":" + twoDigits(now.minute) + ":" +
                              twoDigits(now.second) + " ";
    std::string text = stamp;
    for (char c : line) {
        if (c == '\n')
            text += "\n" + stamp;
        else if (c != '\r')
            text += c;
    }
    text += '\n';
    // A folder that can't be made shows up as the failed open below.
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    const std::string path = (folder_ / (std::string(kPrefix) + dayText(now) + std::string(kSuffix))).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    int error = 0;
    const bool written = writeAll(fd, text.data(), text.size(), &error) == text.size();
    // Close comes first in the test so that a failed write still releases the descriptor.
    return ::close(fd) == 0 && written;
}

void ActivityLogFile::removeOlderThan(int days)
{
    const LocalTime now = clock_.localNow();
    // With 30 days on 31 March this is 1 March, whose file stays.
    const std::chrono::sys_days oldest = std::chrono::sys_days(dayOf(now.year, now.month, now.day)) - std::chrono::days(days);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        std::chrono::sys_days day;
        if (dayOfFile(entry.path().filename().string(), day) && day < oldest)
            std::filesystem::remove(entry.path(), error);
    }
}

}  // namespace varnok
