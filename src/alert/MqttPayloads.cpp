/*
 * Builds the JSON the monitor publishes: one object per event, and the discovery messages that
 * make Home Assistant set up its entities. Small helpers each give a "name":value piece without
 * braces or outer commas, and the callers join the pieces into objects. Topics come from
 * MqttTopics, so that the discovery messages name the same ones the link publishes on.
 */
#include "alert/MqttPayloads.h"

#include "alert/JsonText.h"

namespace varnok {
namespace {

// How long the motion sensor stays on after the last change event, seconds.
// Other events render nothing, which Home Assistant passes over.
constexpr int kMotionHoldSeconds = 30;

std::string field(const char* name, const std::string& jsonValue)
{
    // Only the name is escaped here; the value must already be JSON, which lets objects, arrays
    // and null pass through.
    return jsonString(name) + ":" + jsonValue;
}

std::string text(const char* name, const std::string& value)
{
    return field(name, jsonString(value));
}

std::string number(const char* name, int value)
{
    return field(name, std::to_string(value));
}

// The parts every entity of the monitor shares: its device and availability.
std::string shared(const MqttTopics& topics, const std::string& version)
{
    // The same identifier in each entity's device block is what makes Home Assistant group them as
    // one device.
    const std::string id = "varnok_" + discoveryId(topics.name());
    const std::string device = "{" + field("identifiers", "[" + jsonString(id) + "]") + "," +
                               text("name", "Varnok " + topics.name()) + "," + text("manufacturer", "Varnok") + "," +
                               text("model", "Varnok") + "," + text("sw_version", version) + "}";
    return text("availability_topic", topics.availability()) + "," + text("payload_available", kOnline) + "," +
           text("payload_not_available", kOffline) + "," + field("device", device);
}

DiscoveryMessage entity(const MqttTopics& topics, const std::string& version, const char* component,
                        const std::string& object, const std::string& name, const std::string& ownFields)
{
    const std::string id = "varnok_" + discoveryId(topics.name());
    // With an id of varnok_x the camera's topic is homeassistant/camera/varnok_x/snapshot/config.
    // `ownFields` must not be empty, or two commas would meet and break the JSON.
    return {"homeassistant/" + std::string(component) + "/" + id + "/" + object + "/config",
            "{" + text("name", name) + "," + text("unique_id", id + "_" + object) + "," + ownFields + "," +
                shared(topics, version) + "}"};
}

}  // namespace

std::string eventJson(const MonitorEvent& event)
{
    // An event without a file carries null, not an empty string.
    return "{" + text("kind", event.kind) + "," + text("stamp", event.stamp) + "," +
           field("file", event.file.empty() ? "null" : jsonString(event.file)) + "," + number("score", event.score) +
           "," + number("product", event.product) + "," + number("scoreThreshold", event.scoreThreshold) + "," +
           number("productThreshold", event.productThreshold) + "}";
}

std::vector<DiscoveryMessage> discoveryMessages(const MqttTopics& topics, const std::string& version)
{
    // The template never renders "quiet", so the sensor goes off only through off_delay, 30
    // seconds after the last change.
    const std::string motion =
        text("device_class", "motion") + "," + text("state_topic", topics.event()) + "," +
        text("value_template", "{% if value_json.kind == 'change' %}change{% endif %}") + "," +
        text("payload_on", "change") + "," + text("payload_off", "quiet") + "," +
        number("off_delay", kMotionHoldSeconds);
    const std::string camera = text("topic", topics.snapshot());
    // The state topic carries a word such as "monitoring", not on or off, so the template
    // translates it into what state_on and state_off expect.
    const std::string monitoring =
        text("command_topic", topics.setMonitoring()) + "," + text("payload_on", "on") + "," +
        text("payload_off", "off") + "," + text("state_topic", topics.state()) + "," +
        text("value_template", "{{ 'on' if value == 'monitoring' else 'off' }}") + "," + text("state_on", "on") + "," +
        text("state_off", "off");
    // The object names go into both the topic and unique_id; renaming one makes a new entity, and
    // the broker still holds the old retained message.
    return {entity(topics, version, "binary_sensor", "motion", "Motion", motion),
            entity(topics, version, "camera", "snapshot", "Snapshot", camera),
            entity(topics, version, "switch", "monitoring", "Monitoring", monitoring)};
}

}  // namespace varnok
