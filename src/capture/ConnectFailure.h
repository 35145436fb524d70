#pragma once

#include <string>

namespace varnok {

// Why a camera could not be opened, in words for the
// operator rather than FFmpeg's English. Each takes the address as it may be
// shown (withoutPassword), never the one with the password in it.

enum class ConnectSource { NetworkCamera, File };

// For an FFmpeg error code from opening the input or looking into its
// streams.
std::string connectFailure(ConnectSource source, const std::string& shownAddress, int code);

// The camera, by the name it is shown under ("網路攝影機 ADDR"), let a wait
// of `seconds` pass without a word.
std::string noAnswerWithin(const std::string& shownName, int seconds);

// A network camera by the name it is shown under.
std::string networkCameraName(const std::string& shownAddress);

// The host name in the address is not known to the name servers.
std::string unknownHost(const std::string& shownAddress);

// It opened, but holds no video stream that can be decoded.
std::string notAVideo(ConnectSource source, const std::string& shownAddress);

}  // namespace varnok
