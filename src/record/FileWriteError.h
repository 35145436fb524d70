#pragma once

#include <stdexcept>
#include <string>

namespace varnok {

// A recording or snapshot file could not be written; the message names the
// file and the reason.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why a recording ended whose file was deleted, alone or with its folder.
inline std::string fileGoneText(const std::string& path)
{
    return "錄影檔或存檔資料夾不見了：" + path;
}

}  // namespace varnok
