/*
 * Checks what was typed into the preferences and answers with the text of the problem, or an empty
 * string when there is none. An empty address, name or program counts as no problem. Addresses go
 * through the same parser that MqttConnector uses, so both refuse the same ones.
 */
#include "host/PreferenceProblems.h"

#include "alert/MqttAddress.h"
#include "alert/MqttTopics.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace varnok {
namespace {

std::string_view faultText(MqttAddressFault fault)
{
    switch (fault) {
    case MqttAddressFault::Scheme:
        return "位址須以 mqtt:// 或 mqtts:// 開頭";
    case MqttAddressFault::Path:
        return "主機之後不可再接路徑";
    case MqttAddressFault::Password:
        return "位址中不可含密碼，否則別人也看得到；密碼請填在「密碼」欄";
    case MqttAddressFault::EmptyUser:
        return "「@」前的使用者名稱是空的";
    case MqttAddressFault::Port:
        return "連接埠須為 1 到 65535 的數字";
    case MqttAddressFault::OpenBracket:
        return "IPv6 位址少了結尾的「]」";
    case MqttAddressFault::AfterBracket:
        return "IPv6 位址之後只能接「:連接埠」";
    case MqttAddressFault::BareIpv6:
        return "IPv6 位址須放在方括號內：[位址]:連接埠";
    case MqttAddressFault::NoHost:
        // Shares the return below the switch, which also answers for a value outside the
        // enumeration.
        break;
    }
    return "位址中沒有主機名稱";
}

bool startable(const std::filesystem::path& path)
{
    // With the error code a path that cannot be examined gives false instead of an exception. The
    // file type is checked too, since X_OK on a folder only means it may be entered.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

bool onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        // "/usr/bin::/bin" gives "/usr/bin", then an empty entry, which stands for the current
        // folder, then "/bin".
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        if (startable(std::filesystem::path(folder.empty() ? "." : folder) / name))
            return true;
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
    }
    return false;
}

}  // namespace

std::string mqttAddressProblem(const std::string& url)
{
    if (url.empty())
        return {};
    try {
        parseMqttAddress(url);
        return {};
    } catch (const MqttAddressError& refusal) {
        return std::string(faultText(refusal.fault));
    }
}

std::string mqttNameProblem(const std::string& name)
{
    return name.empty() || validMqttName(name) ? std::string() : "名稱不可含 / + # 或控制字元";
}

std::string programProblem(const std::string& program)
{
    if (program.empty())
        return {};
    if (program.find('/') == std::string::npos)
        return onPath(program) ? std::string() : "PATH 的目錄中沒有這個程式";
    // A relative path such as "tools/run" is refused even if it exists, since its meaning depends
    // on the working folder.
    if (program.front() != '/')
        return "請填完整路徑（以 / 開頭）或 PATH 中的程式名稱";
    return startable(program) ? std::string() : "這個程式不存在或不可執行";
}

std::string reserveProblem(int mib, std::optional<std::uint64_t> diskBytes)
{
    // An unknown disk size passes. The cast comes before the shift because 2048 MiB is already
    // 2^31 bytes, too many for a 32-bit int.
    if (!diskBytes || (static_cast<std::uint64_t>(mib) << 20) <= *diskBytes)
        return {};
    return "不可大於儲存路徑所在的磁碟（共 " + std::to_string(*diskBytes >> 20) + " MiB）";
}

std::string passwordHidden(const std::string& url)
{
    const std::size_t start = url.find("://");
    // The last "@" is taken, so a password that itself contains one is hidden whole.
    const std::size_t at = url.rfind('@');
    if (start == std::string::npos || at == std::string::npos || at < start)
        return url;
    const std::size_t colon = url.find(':', start + 3);
    if (colon == std::string::npos || colon > at)
        return url;
    return url.substr(0, colon + 1) + "***" + url.substr(at);
}

}  // namespace varnok
