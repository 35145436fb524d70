#pragma once

#include "alert/HomeBus.h"
#include "alert/MqttAddress.h"
#include "alert/MqttSettings.h"
#include "host/MqttPasswordKeeper.h"
#include "host/Preferences.h"
#include "monitor/TForm1.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varnok {

// The monitor's link to a home-automation system, as the preferences ask:
// finds the password, makes the link and hands it to the form. A changed
// choice makes a new link, which the form takes before the old one says
// goodbye.
//
// The password file wins over the keyring; the keyring is asked only for an
// address with a user, and the link starts once it answers. A file or a
// keyring that cannot give the password is one line in the activity log,
// and the link logs in without one. An address without a user logs in
// anonymously: a password file beside it is not read, and the log says so.
//
// Threads: the window's. Owns the link, which runs a thread of its own, and
// lets go of it on another, where it says goodbye. The link's thread tells
// the form of commands through the form's busWaiting(), which is safe
// however long that thread outlives the link, the connector or the form;
// the form's bus is always a link the connector still owns.
class MqttConnector {
public:
    // A link for these settings, telling `waiting` of what comes in.
    using LinkMaker = std::function<std::unique_ptr<HomeBus>(MqttSettings, BusWaiting waiting)>;
    // Where the password comes from, for the preferences to tell.
    enum class PasswordPlace {
        None,     // no broker, or none stored for this one
        NoUser,   // an anonymous login takes none
        File,
        Keyring,
        Asking,   // the keyring has not answered yet
    };

    static std::unique_ptr<HomeBus> makeMqttLink(MqttSettings settings, BusWaiting waiting);

    // `version` is the program's, for the home-automation device.
    MqttConnector(TForm1& form, std::string version, LinkMaker makeLink = makeMqttLink);
    // The form lets go of the link before it goes.
    ~MqttConnector();
    MqttConnector(const MqttConnector&) = delete;
    MqttConnector& operator=(const MqttConnector&) = delete;

    // Connects as `choice` asks, or not at all without an address; the
    // choice in effect again changes nothing.
    void follow(const MqttChoice& choice);
    // A password the operator typed: kept in the keyring for this broker
    // and user, and used at once (for this run even when the keyring fails).
    void storePassword(const std::string& password);
    void forgetPassword();
    PasswordPlace passwordPlace() const { return place_; }
    // Told whenever passwordPlace() may have changed.
    std::function<void()> passwordPlaceChanged;
    // At quit, before the form goes: the link says goodbye.
    void stop();
    // A link let go says its goodbye, and waits for the broker to take it,
    // on a thread of its own. For a program about to end: false when some
    // still had not after `limit`.
    static bool waitForGoodbyes(std::chrono::milliseconds limit);

private:
    void askKeyring();
    void start(std::string password);
    void replaceLink(std::unique_ptr<HomeBus> link);
    void placePassword(PasswordPlace place);
    std::string passwordFromFile();

    TForm1& form_;
    const std::string version_;
    LinkMaker makeLink_;
    MqttPasswordKeeper keyring_;
    MqttChoice choice_;
    std::optional<MqttAddress> address_;  // of choice_; none for no MQTT
    PasswordPlace place_ = PasswordPlace::None;
    unsigned asks_ = 0;  // answers to an earlier ask are for a choice no longer in effect
    std::unique_ptr<HomeBus> link_;
};

}  // namespace varnok
