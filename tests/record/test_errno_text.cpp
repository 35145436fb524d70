// Why a system call failed, as the window and the log say it.
#include "record/ErrnoText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace varnok::test {
namespace {

TEST(ErrnoText, CommonErrorsInChineseWithTheEnglishToSearchFor)
{
    struct Case {
        int error;
        const char* text;
    };
    for (const Case& c : {Case{ENOENT, "檔案或資料夾不存在 (No such file or directory)"},
                          Case{ENOSPC, "磁碟空間不足 (No space left on device)"},
                          Case{EROFS, "唯讀的檔案系統 (Read-only file system)"},
                          Case{EBUSY, "裝置正被使用中 (Device or resource busy)"},
                          Case{ECONNREFUSED, "對方拒絕連線 (Connection refused)"},
                          Case{ETIMEDOUT, "連線逾時 (Connection timed out)"}})
        EXPECT_EQ(errnoText(c.error), c.text) << c.error;
}

TEST(ErrnoText, AnUncommonErrorKeepsTheCLibrarysText)
{
    for (const int error : {ENOTSOCK, EXDEV, 100000}) {
        // Copied at once: the C library reuses the text of an unknown error.
        const std::string own = std::strerror(error);
        EXPECT_EQ(errnoText(error), own) << error;
    }
}

}  // namespace
}  // namespace varnok::test
