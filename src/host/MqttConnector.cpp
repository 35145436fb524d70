/*
 * Turns the chosen MQTT settings into a link that the form uses. follow() parses the address and
 * settles where the password comes from, then start() makes the link, at once or when the keyring
 * answers. Raising asks_ makes a keyring read still under way stale. Every change of link goes
 * through replaceLink(), which destroys the old one on a detached thread, counted so that the end
 * of the program can wait for it.
 */
#include "host/MqttConnector.h"

#include "alert/MqttLink.h"
#include "alert/MqttTopics.h"
#include "alert/PasswordFile.h"
#include "controls/ThreadCount.h"
#include "monitor/LogMessages.h"

#include <stdexcept>
#include <thread>

namespace varnok {
namespace {

// The links saying goodbye, each on a thread a broker may hold.
ThreadCount& goodbyesUnderWay()
{
    // Never deleted, because a detached thread may still count itself out while the program's
    // statics are being destroyed.
    static ThreadCount* goodbyes = new ThreadCount;
    return *goodbyes;
}

std::optional<MqttAddress> addressIn(const std::string& url, TForm1& form)
{
    if (url.empty())
        return std::nullopt;
    try {
        return parseMqttAddress(url);
    } catch (const std::invalid_argument& error) {
        form.log(std::string("MQTT 伺服器位址無法使用 (") + error.what() + ")");
        return std::nullopt;
    }
}

}  // namespace

std::unique_ptr<HomeBus> MqttConnector::makeMqttLink(MqttSettings settings, BusWaiting waiting)
{
    return std::make_unique<MqttLink>(std::move(settings), std::move(waiting));
}

MqttConnector::MqttConnector(TForm1& form, std::string version, LinkMaker makeLink)
    : form_(form), version_(std::move(version)), makeLink_(std::move(makeLink))
{
}

MqttConnector::~MqttConnector()
{
    stop();
}

void MqttConnector::stop()
{
    // Without this a keyring answer arriving after the stop would start a new link.
    ++asks_;
    replaceLink(nullptr);
}

void MqttConnector::follow(const MqttChoice& choice)
{
    if (choice == choice_)
        return;
    choice_ = choice;
    // Raised for every new choice, even one without MQTT, so that an answer for the previous
    // address cannot start a link to this one.
    ++asks_;
    address_ = addressIn(choice.url, form_);
    if (!address_) {
        placePassword(PasswordPlace::None);
        replaceLink(nullptr);
    } else if (address_->user.empty()) {
        // A password without a user would be dropped by the client without a word.
        if (!choice.passwordFile.empty())
            form_.log(logtext::mqttAnonymousLogin(address_->shown()));
        placePassword(PasswordPlace::NoUser);
        start({});
    } else if (!choice.passwordFile.empty()) {
        placePassword(PasswordPlace::File);
        start(passwordFromFile());
    } else {
        // The previous link, if there is one, stays with the form until the answer comes and
        // start() replaces it.
        askKeyring();
    }
}

// The file is read at each connection, so that a password changed there is
// taken without a restart.
std::string MqttConnector::passwordFromFile()
{
    try {
        return readPasswordFile(choice_.passwordFile);
    } catch (const std::runtime_error& error) {
        form_.log(std::string("無法使用 MQTT 密碼檔，不用密碼登入 (") + error.what() + ")");
        return {};
    }
}

void MqttConnector::askKeyring()
{
    placePassword(PasswordPlace::Asking);
    keyring_.read(MqttPasswordKeeper::keyOf(*address_), [this, ask = asks_](MqttPasswordKeeper::Found found) {
        // If choice A asked as 1 and choice B then raised the count to 2, A's answer still carries
        // 1 and is dropped here.
        if (ask != asks_)
            return;
        if (!found.problem.empty())
            form_.log("無法讀取金鑰圈中的 MQTT 密碼，不用密碼登入 (" + found.problem + ")");
        // A password that is merely not stored comes without a problem: nothing is logged, and the
        // link starts with an empty one.
        placePassword(found.password ? PasswordPlace::Keyring : PasswordPlace::None);
        start(found.password.value_or(std::string()));
    });
}

void MqttConnector::storePassword(const std::string& password)
{
    if (!address_ || address_->user.empty())
        return;
    // A read still under way would otherwise answer later and restart the link with the older
    // password.
    ++asks_;
    keyring_.store(MqttPasswordKeeper::keyOf(*address_), password, [this](const std::string& problem) {
        if (!problem.empty())
            form_.log("無法把 MQTT 密碼存入金鑰圈 (" + problem + ")");
    });
    // While a password file is in use the keyring is changed but the running link is left alone,
    // as the file wins.
    if (place_ != PasswordPlace::File) {
        placePassword(PasswordPlace::Keyring);
        start(password);
    }
}

void MqttConnector::forgetPassword()
{
    if (!address_ || address_->user.empty())
        return;
    ++asks_;
    keyring_.forget(MqttPasswordKeeper::keyOf(*address_), [this](const std::string& problem) {
        if (!problem.empty())
            form_.log("無法從金鑰圈刪除 MQTT 密碼 (" + problem + ")");
    });
    if (place_ != PasswordPlace::File) {
        placePassword(PasswordPlace::None);
        start({});
    }
}

// Needs address_ to be set; each caller has checked it or was reached through a check.
void MqttConnector::start(std::string password)
{
    replaceLink(makeLink_({address_->tls, address_->host, address_->port, address_->user, std::move(password),
                           choice_.name.empty() ? defaultMqttName() : choice_.name, version_},
                          form_.busWaiting()));
}

// The form takes the new link first, so that it never holds one that is
// gone; the old one says goodbye as it goes.
void MqttConnector::replaceLink(std::unique_ptr<HomeBus> link)
{
    form_.useHomeBus(link.get());
    // After the swap `link` holds the old link, or null when there was none and nothing has to say
    // goodbye.
    link_.swap(link);
    if (!link)
        return;
    // Counted here and not in the thread, so that a wait beginning right after this cannot miss a
    // goodbye whose thread has not run yet.
    goodbyesUnderWay().started();
    std::thread([link = std::move(link)]() mutable {
        // Destroyed before the count goes down, so a wait that ends has seen the whole goodbye.
        link.reset();
        goodbyesUnderWay().ended();
    }).detach();
}

bool MqttConnector::waitForGoodbyes(std::chrono::milliseconds limit)
{
    return goodbyesUnderWay().waitUntilNone(limit);
}

void MqttConnector::placePassword(PasswordPlace place)
{
    // Set before the callback, which may read passwordPlace(); it is told even when the place is
    // the same as before.
    place_ = place;
    if (passwordPlaceChanged)
        passwordPlaceChanged();
}

}  // namespace varnok
