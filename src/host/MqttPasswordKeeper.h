#pragma once

#include "alert/MqttAddress.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace varnok {

// The MQTT password in the desktop's keyring (the Secret Service, or
// KWallet), under the service "varnok" and a key naming the user and the
// broker. Never in a file of its own: a desktop without a keyring keeps no
// password.
//
// Threads: the window's. Nothing waits for the keyring, which may be slow
// to start or ask the user to unlock it: each job answers later, on the
// window's thread; a keeper destroyed before the answer calls nothing.
class MqttPasswordKeeper : public QObject {
public:
    // What a read found: the password, or none and why; no reason when
    // none is stored.
    struct Found {
        std::optional<std::string> password;
        std::string problem;
    };
    // Why a change was not made; empty when it was.
    using Done = std::function<void(const std::string& problem)>;

    static std::string keyOf(const MqttAddress& address);

    void read(const std::string& key, std::function<void(Found)> answer);
    void store(const std::string& key, const std::string& password, Done done);
    void forget(const std::string& key, Done done);
};

}  // namespace varnok
