#include "alert/MqttTopics.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace varnok {

MqttTopics::MqttTopics(std::string name) : name_(std::move(name)) {}

bool validMqttName(std::string_view name)
{
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

std::string defaultMqttName()
{
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !validMqttName(host))
        return "varnok";
    return host;
}

std::string discoveryId(std::string_view name)
{
    std::string id(name);
    std::replace_if(
        id.begin(), id.end(),
        [](char c) { return !(std::isalnum(static_cast<unsigned char>(c)) && c >= 0) && c != '_' && c != '-'; }, '_');
    return id;
}

}  // namespace varnok
