// The log-in entry's command line, quoted as desktop entries want.
#include "app/Autostart.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

TEST(Autostart, TheProgramIsQuotedWhateverItsPathHolds)
{
    struct Case {
        const char* program;
        RecordingMode mode;
        const char* exec;
    };
    for (const Case& c : {
             Case{"/usr/bin/varnok", RecordingMode::None, R"(Exec="/usr/bin/varnok" --monitor --minimized)"},
             Case{"/opt/my apps/varnok", RecordingMode::Clip, R"(Exec="/opt/my apps/varnok" --monitor --minimized --mode clip)"},
             Case{"/home/a$b/100%/x\"y", RecordingMode::Compressed,
                  R"(Exec="/home/a\\$b/100%%/x\\"y" --monitor --minimized --mode compressed)"},
         }) {
        const QString entry = autostartEntry(QString::fromUtf8(c.program), c.mode);
        EXPECT_TRUE(entry.contains(QLatin1Char('\n') + QString::fromUtf8(c.exec) + QLatin1Char('\n')))
            << entry.toStdString();
    }
}

}  // namespace
}  // namespace varnok::test
