#include "capture/NetworkAddress.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace varnok {
namespace {

constexpr std::string_view kMask = "***";

// Parts of parameter names that cheap cameras and services use for
// credentials: pwd, psw, passwd, password, pass, loginpas, key, apikey,
// api_key, token, access_token, auth, secret, sig, signature, credential;
// and names too short to look for inside others, taken whole.
constexpr std::string_view kSecretParts[] = {"pas", "pwd", "psw", "key", "token", "auth", "secret", "sig", "cred"};
constexpr std::string_view kSecretNames[] = {"p", "pw"};

bool namesASecret(std::string_view name)
{
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::any_of(std::begin(kSecretParts), std::end(kSecretParts),
                       [&](std::string_view part) { return lower.find(part) != std::string::npos; }) ||
           std::any_of(std::begin(kSecretNames), std::end(kSecretNames),
                       [&](std::string_view whole) { return lower == whole; });
}

// A password may hold '/', '?', '#' and even '@' unescaped, so no parser
// finds where it ends for sure: everything up to the address's last '@' is
// masked. That may hide more than the credentials (an '@' in a path), never
// less.
std::string maskUserInfo(const std::string& source)
{
    const auto schemeEnd = source.find("://");
    if (schemeEnd == std::string::npos)
        return source;
    const auto userStart = schemeEnd + 3;
    const auto at = source.rfind('@');
    if (at == std::string::npos || at < userStart)
        return source;
    return source.substr(0, userStart) + std::string(kMask) + source.substr(at);
}

std::string maskQuerySecrets(const std::string& address)
{
    const auto queryStart = address.find('?');
    if (queryStart == std::string::npos)
        return address;
    const auto queryEnd = std::min(address.find('#', queryStart), address.size());
    std::string masked = address.substr(0, queryStart + 1);
    std::size_t at = queryStart + 1;
    while (at <= queryEnd) {
        const auto end = std::min(address.find_first_of("&;", at), queryEnd);
        const std::string_view parameter(address.data() + at, end - at);
        const auto equals = parameter.find('=');
        if (equals != std::string_view::npos && namesASecret(parameter.substr(0, equals)))
            masked.append(parameter.substr(0, equals + 1)).append(kMask);
        else
            masked.append(parameter);
        if (end < queryEnd)
            masked += address[end];
        at = end + 1;
    }
    return masked + address.substr(queryEnd);
}

}  // namespace

bool isNetworkAddress(const std::string& source)
{
    for (const char* scheme : {"rtsp://", "rtsps://", "http://", "https://"})
        if (source.starts_with(scheme))
            return true;
    return false;
}

std::string withoutPassword(const std::string& source)
{
    return maskQuerySecrets(maskUserInfo(source));
}

}  // namespace varnok
