#include "TervoNativeSDK/Source/Trackers/TervoNativeEvent.hpp"

#include <array>
#include <utility>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "TervoNativeSDK/Source/Sessions/TervoNativeSession.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeClientReference.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeDeviceInfo.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"

namespace tervonativesdk {

using foundation::Value;

namespace {

// Which device keys each property key admits.
struct DeviceKeyGroup {
    std::string_view propertyKey;
    std::array<std::string_view, 3> deviceKeys;
};

constexpr std::array<DeviceKeyGroup, 12> kDeviceKeyGroups{{
    {"storage", {"storage_left", "storage", ""}},
    {"advertisingId", {"advertisingId", "", ""}},
    {"idfv", {"idfv", "", ""}},
    {"timezone", {"timezone", "", ""}},
    {"cores", {"cores", "", ""}},
    {"operator", {"operator", "", ""}},
    {"screenSize", {"width", "height", "density"}},
    {"package", {"package", "", ""}},
    {"model", {"deviceInfo", "", ""}},
    {"locale", {"locale", "", ""}},
    {"rooted", {"rooted", "", ""}},
    {"gaCid", {"gaCid", "", ""}},
}};

std::string bundleInfoText(std::string_view key) {
    const Value& value = foundation::Bundle::mainBundle()->objectForInfoDictionaryKey(key);
    if (const std::string* text = value.asString()) return *text;
    return "unknown";
}

}  // namespace

std::shared_ptr<TervoNativeEvent> TervoNativeEvent::initWithTopic(std::string topic,
                                                                  std::optional<Value::Dictionary> payload,
                                                                  const KeySet& allowedKeys,
                                                                  std::optional<std::string> applicationID) {
    auto event = std::make_shared<TervoNativeEvent>();
    auto session = TervoNativeSession::sharedSession();
    event->topic_ = std::move(topic);
    event->timestamp_ = static_cast<std::int64_t>(foundation::Date::now().timeIntervalSince1970());
    event->payload_ = std::move(payload);
    event->sessionIdentifier_ = session->identifier().uuidString();
    event->userIdentifier_ = session->userIdentifier();
    event->sessionIndex_ = session->index() + 1;
    event->topLevelPayload_ = event->createTopLevelPayloadWithAllowedKeys(allowedKeys, applicationID);
    return event;
}

std::shared_ptr<TervoNativeEvent> TervoNativeEvent::sessionEventWithTopic(std::string topic,
                                                                          std::optional<Value::Dictionary> payload,
                                                                          const KeySet& allowedKeys,
                                                                          std::optional<std::string> applicationID) {
    return initWithTopic(std::move(topic), std::move(payload), allowedKeys, std::move(applicationID));
}

std::shared_ptr<TervoNativeEvent> TervoNativeEvent::standardEventWithTopic(std::string topic,
                                                                           std::optional<Value::Dictionary> payload,
                                                                           const KeySet& allowedKeys,
                                                                           std::optional<std::string> applicationID) {
    return initWithTopic(std::move(topic), std::move(payload), allowedKeys, std::move(applicationID));
}

std::shared_ptr<TervoNativeEvent> TervoNativeEvent::applicationEventWithTopic(
    std::string topic, std::optional<Value::Dictionary> payload, const KeySet& allowedKeys,
    std::optional<std::string> applicationID) {
    return initWithTopic(std::move(topic), std::move(payload), allowedKeys, std::move(applicationID));
}

std::shared_ptr<TervoNativeEvent> TervoNativeEvent::deviceInfoEventWithPropertyKeys(
    const KeySet& propertyKeys, std::optional<Value::Dictionary> additionalPayload,
    std::optional<std::string> applicationID) {
    Value::Dictionary payload = TervoNativeDeviceInfo::currentDeviceInfo()->zba_jsonDictionary();
    if (auto advertisingId = TervoNative::advertisingIdentifier(); advertisingId && !advertisingId->empty())
        payload.set(std::string(TervoNativeDeviceInfoAdvertisingIdentifierKey), *advertisingId);
    filterDeviceInfoPayload(payload, propertyKeys);
    if (additionalPayload)
        for (auto& entry : *additionalPayload) payload.set(entry.key, std::move(entry.value));
    return initWithTopic("initSdk", std::move(payload), propertyKeys, std::move(applicationID));
}

void TervoNativeEvent::filterDeviceInfoPayload(Value::Dictionary& payload, const KeySet& propertyKeys) {
    if (propertyKeys.empty()) return;
    KeySet allowed;
    for (const auto& group : kDeviceKeyGroups) {
        if (!propertyKeys.count(group.propertyKey)) continue;
        for (std::string_view key : group.deviceKeys)
            if (!key.empty()) allowed.emplace(key);
    }
    for (const std::string& key : payload.keys())
        if (!allowed.count(key)) payload.remove(key);
}

std::string TervoNativeEvent::appFullVersion() {
    return bundleInfoText("CFBundleShortVersionString") + " (" + bundleInfoText("CFBundleVersion") + ")";
}

Value::Dictionary TervoNativeEvent::createTopLevelPayloadWithAllowedKeys(
    const KeySet& allowedKeys, const std::optional<std::string>& applicationID) const {
    std::optional<std::string> idfv;
    if (auto vendor = uikit::UIDevice::currentDevice().identifierForVendor()) idfv = vendor->uuidString();

    std::array<std::pair<std::string_view, std::optional<Value>>, 9> standard{{
        {"universalId", TervoNative::advertisingIdentifier()},
        {"clientRef", Value(TervoNativeClientReference::getRef())},
        {"userId", userIdentifier_},
        {"sdkVersion", Value(TervoNative::sdkVersion())},
        {"userAgent", Value(TervoNativeUserAgent)},
        {"sessionId", sessionIdentifier_},
        {"sessionCount", Value(sessionIndex_)},
        {"appVersion", Value(appFullVersion())},
        {"idfv", idfv},
    }};

    Value::Dictionary top;
    top.set("ts", timestamp_);
    top.set("platform", "iOS");
    if (applicationID) top.set("appId", *applicationID);
    top.set("messageType", topic_);
    for (auto& [key, value] : standard) {
        if (!value) continue;
        if (!allowedKeys.empty() && !allowedKeys.count(key)) continue;
        top.set(std::string(key), std::move(*value));
    }
    return top;
}

Value::Dictionary TervoNativeEvent::zba_jsonDictionary() const {
    Value::Dictionary wire = topLevelPayload_;
    wire.set("messageData", payload_ ? Value(*payload_) : Value());
    return wire;
}

void TervoNativeEvent::encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
    auto text = [](const std::optional<std::string>& s) { return s ? Value(*s) : Value(); };
    coder.encodeObject(Value(topic_), "message");
    coder.encodeObject(Value(timestamp_), "timestamp");
    coder.encodeObject(payload_ ? Value(*payload_) : Value(), "payload");
    coder.encodeObject(text(sessionIdentifier_), "sessionIdentifier");
    coder.encodeObject(text(userIdentifier_), "userIdentifier");
    coder.encodeObject(Value(sessionIndex_), "sessionIndex");
    coder.encodeObject(Value(topLevelPayload_), "topLevelPayload");
}

std::shared_ptr<TervoNativeEvent> TervoNativeEvent::initWithCoder(foundation::NSKeyedUnarchiver& coder) {
    auto topic = coder.decodeStringForKey("message");
    if (!topic) return nullptr;
    auto event = std::make_shared<TervoNativeEvent>();
    event->topic_ = std::move(*topic);
    event->timestamp_ =
        coder.decodeObjectOfClasses({foundation::ArchiveClass::NSNumber()}, "timestamp").asInt64().value_or(0);
    Value payload = coder.decodeObjectOfClasses(tervoNativeJSONValueClasses(), "payload");
    if (const Value::Dictionary* dictionary = payload.asDictionary()) event->payload_ = *dictionary;
    event->sessionIdentifier_ = coder.decodeStringForKey("sessionIdentifier");
    event->userIdentifier_ = coder.decodeStringForKey("userIdentifier");
    event->sessionIndex_ =
        coder.decodeObjectOfClasses({foundation::ArchiveClass::NSNumber()}, "sessionIndex").asUInt64().value_or(0);
    Value top = coder.decodeObjectOfClasses(tervoNativeJSONValueClasses(), "topLevelPayload");
    if (const Value::Dictionary* dictionary = top.asDictionary())
        event->topLevelPayload_ = *dictionary;
    else
        event->topLevelPayload_ = event->createTopLevelPayloadWithAllowedKeys({}, TervoNative::applicationID());
    return event;
}

}  // namespace tervonativesdk
