/*
 * Looks an errno value up in a small constant table by linear search and falls back to the C
 * library for a number the table lacks.
 */
#include "record/ErrnoText.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace varnok {
namespace {

struct ErrnoWords {
    int error;
    std::string_view words;
};

// The search stops at the first match, so a number needs just one row.
constexpr ErrnoWords kWords[] = {
    {ENOENT, "檔案或資料夾不存在"},
    {EACCES, "沒有權限"},
    {EPERM, "不允許這項操作"},
    {EBUSY, "裝置正被使用中"},
    {ENOSPC, "磁碟空間不足"},
    {EDQUOT, "超過磁碟配額"},
    {EROFS, "唯讀的檔案系統"},
    {EIO, "讀寫錯誤"},
    {ENODEV, "沒有這個裝置"},
    {ENXIO, "裝置不存在或已拔除"},
    {EEXIST, "檔案已經存在"},
    {ENOTDIR, "路徑中有一段不是資料夾"},
    {EISDIR, "這是資料夾，不是檔案"},
    {ENOEXEC, "不是可以執行的程式"},
    {ENAMETOOLONG, "名稱太長"},
    {ENOMEM, "記憶體不足"},
    {EMFILE, "開啟的檔案太多"},
    {EAGAIN, "資源暫時不足，請稍後再試"},
    {ETIMEDOUT, "連線逾時"},
    {ECONNREFUSED, "對方拒絕連線"},
    {EHOSTUNREACH, "連不到這台主機"},
    {ENETUNREACH, "網路不通"},
};

}  // namespace

std::string errnoText(int error)
{
    for (const ErrnoWords& entry : kWords) {
        if (entry.error != error)
            continue;
        // The English, whatever the locale: strerror follows LC_MESSAGES.
        const char* english = strerrordesc_np(error);
        // ENOENT gives "檔案或資料夾不存在 (No such file or directory)"; a null description leaves the
        // parentheses empty.
        return std::string(entry.words) + " (" + (english ? english : "") + ")";
    }
    // Unlike the table's English, this text follows the locale.
    return std::strerror(error);
}

}  // namespace varnok
