#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// A messenger command: "net send", the recipient, and the message, all as
// code page 950 bytes. The recipient and the message are one argument each,
// whatever blanks, quotes or shell signs they hold.
struct AlertCommand {
    std::string host;
    std::string message;

    // The command as one line, as the messenger's users know it.
    std::string commandLine() const { return "net send " + host + " " + message; }
    std::vector<std::string> arguments() const { return {"net", "send", host, message}; }
};

// UTF-8 text as code page 950 (Big5); a character it cannot hold becomes '?'.
std::string toCodePage950(std::string_view utf8);

// The warning: "自訂警告訊息如下", 0x14 0x14, the operator's text, 0x14 0x14,
// "此訊息由Varnok程式送出".
AlertCommand warningAlert(std::string_view host, std::string_view text);

// The end of a compressed recording: "此訊息由Varnok程式發出".
AlertCommand recordingEndAlert(std::string_view host);

}  // namespace varnok
