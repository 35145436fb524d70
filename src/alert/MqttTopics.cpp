/*
 * Checks and derives the names that MQTT topics and Home Assistant ids are built from.
 */
#include "alert/MqttTopics.h"

#include "alert/JsonText.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

namespace varnok {

MqttTopics::MqttTopics(std::string name) : name_(std::move(name)) {}

bool validMqttName(std::string_view name)
{
    // Going byte by byte is enough: in UTF-8 a byte below 0x80 is never part of a longer
    // character.
    return !name.empty() && validUtf8(name) && std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

std::string defaultMqttName()
{
    char host[HOST_NAME_MAX + 1] = {};
    // The last byte of the buffer stays zero, so a cut-off name still ends.
    if (gethostname(host, sizeof host - 1) != 0 || !validMqttName(host))
        return "varnok";
    return host;
}

std::string discoveryId(std::string_view name)
{
    std::string id;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            // 門口 and 後院 must stay two devices: the bytes, in hex.
            char hex[3];
            // 門 is e9 96 80 in UTF-8 and becomes "e99680".
            std::snprintf(hex, sizeof hex, "%02x", byte);
            id += hex;
        } else {
            id += std::isalnum(byte) || c == '-' ? c : '_';
        }
    }
    return id;
}

}  // namespace varnok
