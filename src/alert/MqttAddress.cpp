/*
 * Takes a broker's address apart from the outside in: the scheme, one trailing slash, the user,
 * then host and port. Each step cuts its part off the view, and the first fault found ends the
 * parse with an MqttAddressError. The scheme is read first because the default port depends on it.
 */
#include "alert/MqttAddress.h"

#include <charconv>
#include <stdexcept>

namespace varnok {
namespace {

constexpr std::string_view kPlain = "mqtt://";
constexpr std::string_view kTls = "mqtts://";

[[noreturn]] void refuse(MqttAddressFault fault, const std::string& why)
{
    throw MqttAddressError(fault, why);
}

int portNumber(std::string_view text)
{
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars stops at the first character that is no digit, so "1883x" is caught by `end`.
    // "-5" parses and falls to the range check, and a number too big for an int sets `error`.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || port < 1 || port > 65535)
        refuse(MqttAddressFault::Port, "the port must be a number from 1 to 65535");
    return port;
}

// host, host:port, [v6], [v6]:port
void readHostAndPort(std::string_view hostPort, MqttAddress& address)
{
    std::string_view host = hostPort;
    std::string_view port;
    if (hostPort.starts_with('[')) {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos)
            refuse(MqttAddressFault::OpenBracket, "an IPv6 address must end with ']'");
        host = hostPort.substr(1, close - 1);
        // For "[::1]:8883" the host is "::1", `rest` is ":8883" and the port "8883".
        const std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            refuse(MqttAddressFault::AfterBracket, "only a port may follow the address");
        port = rest.empty() ? rest : rest.substr(1);
        if (!rest.empty() && port.empty())
            refuse(MqttAddressFault::Port, "the port must be a number from 1 to 65535");
    } else if (hostPort.find(':') != hostPort.rfind(':')) {
        // First and last colon differ only when there are two or more, which no host:port has.
        // Without brackets the port could not be told from the address's last group.
        refuse(MqttAddressFault::BareIpv6, "an IPv6 address must be in brackets: [address]:port");
    } else if (const std::size_t colon = hostPort.rfind(':'); colon != std::string_view::npos) {
        host = hostPort.substr(0, colon);
        port = hostPort.substr(colon + 1);
        // A colon with nothing after it is refused here, since further down an empty port means
        // that none was given and the default applies.
        if (port.empty())
            refuse(MqttAddressFault::Port, "the port must be a number from 1 to 65535");
    }
    if (host.empty())
        refuse(MqttAddressFault::NoHost, "the address names no host");
    address.host = std::string(host);
    address.port = port.empty() ? (address.tls ? kMqttTlsPort : kMqttPort) : portNumber(port);
}

}  // namespace

std::string MqttAddress::shown() const
{
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(tls ? kTls : kPlain) + (user.empty() ? "" : user + "@") + (v6 ? "[" + host + "]" : host) +
           ":" + std::to_string(port);
}

MqttAddress parseMqttAddress(std::string_view url)
{
    MqttAddress address;
    if (url.starts_with(kTls)) {
        address.tls = true;
        url.remove_prefix(kTls.size());
    } else if (url.starts_with(kPlain)) {
        url.remove_prefix(kPlain.size());
    } else {
        refuse(MqttAddressFault::Scheme, "the address must begin with mqtt:// or mqtts://");
    }
    if (url.ends_with('/'))
        url.remove_suffix(1);
    // Runs before the user is split off, so these characters are refused in a user name too.
    if (url.find_first_of("/?#") != std::string_view::npos)
        refuse(MqttAddressFault::Path, "the address takes no path");
    // The last '@' divides, so a user name may itself contain one: a@b@hub gives the user "a@b".
    if (const std::size_t at = url.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = url.substr(0, at);
        if (user.find(':') != std::string_view::npos)
            refuse(MqttAddressFault::Password,
                   "a password in the address would be seen by others: give it in a password file");
        if (user.empty())
            refuse(MqttAddressFault::EmptyUser, "the user name before '@' is empty");
        address.user = std::string(user);
        url.remove_prefix(at + 1);
    }
    readHostAndPort(url, address);
    return address;
}

}  // namespace varnok
