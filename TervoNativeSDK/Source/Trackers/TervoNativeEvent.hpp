#pragma once
// One piece of tracking data: a topic, the caller's payload, and a top-level
// object of standard fields captured when the event is created (time,
// identifiers, versions, session). An event never changes after creation, so
// it may travel between threads without locking. Its wire object is the
// top-level object plus "messageData", the payload.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Platform/Foundation/Value.hpp"
#include "TervoNativeSDK/Source/JSONSerialization/TervoNativeJSONObject.hpp"

namespace foundation {
class NSKeyedArchiver;
class NSKeyedUnarchiver;
}  // namespace foundation

namespace tervonativesdk {

/// The "userAgent" field of every event and the "User-Agent" header of every request.
inline constexpr std::string_view TervoNativeUserAgent = "Velmar Connect";
/// The name of the request header carrying appFullVersion.
inline constexpr std::string_view TervoNativeAppVersionKey = "appVersion";

class TervoNativeEvent final : public TervoNativeJSONObject {
public:
    using KeySet = std::set<std::string, std::less<>>;

    /// An event of `topic` now, with the current session's identity. A non-empty `allowedKeys`
    /// keeps only those of the nine standard fields; an empty one keeps all nine. `applicationID`
    /// is the sending core's ("appId", left out when none): the builder never asks the facade,
    /// which does not hold a core while that core is being constructed.
    static std::shared_ptr<TervoNativeEvent> initWithTopic(std::string topic,
                                                           std::optional<foundation::Value::Dictionary> payload,
                                                           const KeySet& allowedKeys,
                                                           std::optional<std::string> applicationID);
    /// The same event; the three names tell what the core makes them for.
    static std::shared_ptr<TervoNativeEvent> sessionEventWithTopic(std::string topic,
                                                                   std::optional<foundation::Value::Dictionary> payload,
                                                                   const KeySet& allowedKeys,
                                                                   std::optional<std::string> applicationID);
    static std::shared_ptr<TervoNativeEvent> standardEventWithTopic(
        std::string topic, std::optional<foundation::Value::Dictionary> payload, const KeySet& allowedKeys,
        std::optional<std::string> applicationID);
    static std::shared_ptr<TervoNativeEvent> applicationEventWithTopic(
        std::string topic, std::optional<foundation::Value::Dictionary> payload, const KeySet& allowedKeys,
        std::optional<std::string> applicationID);

    /// The "initSdk" event: the current device dictionary with the advertising identifier when
    /// there is one, filtered by `propertyKeys`, then the additional entries; the standard fields
    /// are filtered by the same keys.
    static std::shared_ptr<TervoNativeEvent> deviceInfoEventWithPropertyKeys(
        const KeySet& propertyKeys, std::optional<foundation::Value::Dictionary> additionalPayload,
        std::optional<std::string> applicationID);
    /// Removes, in place, every top-level device key no property key allows; an empty key set
    /// removes nothing.
    static void filterDeviceInfoPayload(foundation::Value::Dictionary& payload, const KeySet& propertyKeys);

    /// "<CFBundleShortVersionString> (<CFBundleVersion>)" of the main bundle; a missing value
    /// reads "unknown".
    static std::string appFullVersion();

    const std::string& topic() const { return topic_; }
    /// Whole seconds since 1970 of the creation, the fraction cut off.
    std::int64_t timestamp() const { return timestamp_; }
    const std::optional<foundation::Value::Dictionary>& payload() const { return payload_; }
    /// Upper-case standard UUID text.
    const std::optional<std::string>& sessionIdentifier() const { return sessionIdentifier_; }
    const std::optional<std::string>& userIdentifier() const { return userIdentifier_; }
    /// The session's index plus one.
    std::uint64_t sessionIndex() const { return sessionIndex_; }
    const foundation::Value::Dictionary& topLevelPayload() const { return topLevelPayload_; }

    /// The wire object: the top-level object and "messageData" (the payload, or null).
    foundation::Value::Dictionary zba_jsonDictionary() const override;

    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const;
    /// An archive without "topLevelPayload" gets it rebuilt, with no key filter, from its own
    /// session, user and time fields and today's values of the other standard fields; its
    /// "appId" is the running core's, and the tracker that sends it fills one in when none ran.
    static std::shared_ptr<TervoNativeEvent> initWithCoder(foundation::NSKeyedUnarchiver& coder);

    TervoNativeEvent() = default;

private:
    foundation::Value::Dictionary createTopLevelPayloadWithAllowedKeys(
        const KeySet& allowedKeys, const std::optional<std::string>& applicationID) const;

    std::string topic_;
    std::int64_t timestamp_ = 0;
    std::optional<foundation::Value::Dictionary> payload_;
    std::optional<std::string> sessionIdentifier_;
    std::optional<std::string> userIdentifier_;
    std::uint64_t sessionIndex_ = 0;
    foundation::Value::Dictionary topLevelPayload_;
};

}  // namespace tervonativesdk
