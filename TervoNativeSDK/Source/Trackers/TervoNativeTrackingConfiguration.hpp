#pragma once
// The parsed remote settings: endpoint and RPC templates, the whitelist of
// standard fields and device groups, and the batching, location and tracking
// switches. Only the first four are archived, so a restored record carries no
// switches until a fetch succeeds.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Platform/Foundation/Value.hpp"

namespace foundation {
class NSKeyedArchiver;
class NSKeyedUnarchiver;
}  // namespace foundation

namespace tervonativesdk {

inline constexpr std::string_view TervoNativeTrackingConfigurationFilename =
    "ch.velmar.data-analytics.TervoNativeSDK.configuration";

class TervoNativeTrackingConfiguration {
public:
    using Templates = std::map<std::string, std::string, std::less<>>;
    using KeySet = std::set<std::string, std::less<>>;

    /// The configuration of a decoded JSON root; null unless the root is an object.
    static std::shared_ptr<TervoNativeTrackingConfiguration> configurationWithJSONObject(const foundation::Value& root);
    /// The text-valued entries; empty unless `value` is a dictionary.
    static Templates parseTemplateEndPointsFromDictionary(const foundation::Value& value);
    /// The text elements; empty unless `value` is an array.
    static KeySet parseDevicePropertiesFromArray(const foundation::Value& value);

    const Templates& endPoints() const { return endPoints_; }
    void setEndPoints(Templates endPoints) { endPoints_ = std::move(endPoints); }
    const Templates& rpcMethods() const { return rpcMethods_; }
    void setRpcMethods(Templates rpcMethods) { rpcMethods_ = std::move(rpcMethods); }
    const KeySet& deviceProperties() const { return deviceProperties_; }
    void setDeviceProperties(KeySet deviceProperties) { deviceProperties_ = std::move(deviceProperties); }
    const std::optional<foundation::Value::Dictionary>& batchConfig() const { return batchConfig_; }
    void setBatchConfig(std::optional<foundation::Value::Dictionary> value) { batchConfig_ = std::move(value); }
    const std::optional<foundation::Value::Dictionary>& locationConfig() const { return locationConfig_; }
    void setLocationConfig(std::optional<foundation::Value::Dictionary> value) { locationConfig_ = std::move(value); }
    const std::optional<foundation::Value::Dictionary>& enabledStatusConfig() const { return enabledStatusConfig_; }
    void setEnabledStatusConfig(std::optional<foundation::Value::Dictionary> value) {
        enabledStatusConfig_ = std::move(value);
    }
    const std::optional<foundation::Value::Dictionary>& cmpConfig() const { return cmpConfig_; }
    void setCmpConfig(std::optional<foundation::Value::Dictionary> value) { cmpConfig_ = std::move(value); }

    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const;
    static std::shared_ptr<TervoNativeTrackingConfiguration> initWithCoder(foundation::NSKeyedUnarchiver& coder);

private:
    Templates endPoints_;
    Templates rpcMethods_;
    KeySet deviceProperties_;
    std::optional<foundation::Value::Dictionary> batchConfig_;
    std::optional<foundation::Value::Dictionary> locationConfig_;
    std::optional<foundation::Value::Dictionary> enabledStatusConfig_;
    std::optional<foundation::Value::Dictionary> cmpConfig_;
};

}  // namespace tervonativesdk
