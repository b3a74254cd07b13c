#pragma once
// The media-group tracker: starts the media-group SDK once (location tracking
// off, opted out when the remote configuration asks for it), turns a stored
// listing into the detail-page payload of topic "pdp" and sends topic events.
// Every send is dropped while the remote switch-off flag is on or after the
// start failed.

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Foundation/ClassRegistry.hpp"
#include "Platform/Foundation/Value.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingRemoteConfig.hpp"

namespace quelmodal {
class QMDEItem;
}

namespace quelmoapp {

/// The four class operations of the media-group SDK the tracker calls. A start
/// may throw; the tracker catches it.
class VelmarTrackingSDK {
public:
    virtual ~VelmarTrackingSDK() = default;
    virtual void initializeSDKWithApplicationID(const std::string& applicationID, bool startWithDevelopmentURL) = 0;
    virtual void disableLocationTracking() = 0;
    virtual void optOut() = 0;
    virtual void trackEventWithTopic(const std::string& topic, const foundation::Value::Dictionary& payload) = 0;
};

/// The media-group SDK of the process.
std::shared_ptr<VelmarTrackingSDK> tervoNativeTrackingSDK();

inline constexpr std::string_view kVelmarTrackingApplicationID = "quelmo";
inline constexpr std::string_view kVelmarTrackingSwitchOffFlag = "QMAVelmarTrackingSwitchOffFlag";
inline constexpr std::string_view kVelmarTrackingDetailpageTopic = "pdp";
inline constexpr std::array<std::string_view, 16> kVelmarTrackingEquipmentDetailpageArray{
    "kvwheelchair", "kvchildfriendly", "kvlift",    "kvswimmingpool", "kvcabletv", "kvbuiltnew",
    "kvbuiltold",   "kvparking",       "kvminergy", "kvfireplace",    "kvbalcony", "kvisdn",
    "kvhighfloor",  "kvgarage",        "kvanimal",  "kvfiberglass"};

class QMAVelmarTracking : public foundation::NSObject {
public:
    /// The one adapter, made (and the SDK started) on first use; any thread.
    static const std::shared_ptr<QMAVelmarTracking>& sharedInstance();
    /// What the shared adapter is made with (the process's SDK and remote configuration when
    /// never called). Only before its first use: a later call stops the program.
    static void setSharedDependencies(std::shared_ptr<VelmarTrackingSDK> sdk,
                                      std::shared_ptr<QMATrackingRemoteConfig> remoteConfig);

    /// Runs the start at once.
    QMAVelmarTracking(std::shared_ptr<VelmarTrackingSDK> sdk, std::shared_ptr<QMATrackingRemoteConfig> remoteConfig);

    /// Unless sending is off, passes topic and payload unchanged to the SDK.
    void velmarTrackingTrackEventWithTopic(const std::string& topic, const foundation::Value::Dictionary& payload);
    /// Unless sending is off, sends the listing's detail-page payload under "pdp"; none sends nothing.
    void velmarTrackingTrackDetailpageForItem(const std::shared_ptr<const quelmodal::QMDEItem>& item);
    /// True while the remote switch-off flag is on (read at each call) or after a failed start.
    bool velmarTrackingOffFlag();
    /// The one call of the SDK's event operation.
    void trackEventWithTopicFireEvent(const std::string& topic, const foundation::Value::Dictionary& payload);

    /// The detail-page payload: fifteen keys in order, then the sixteen equipment keys "false".
    static foundation::Value::Dictionary detailpageMappingWithItem(const quelmodal::QMDEItem& item);
    /// "" when missing or when the integer part is 0 or less, else the shortest decimal text.
    static std::string velmarTrackingNumberAsString(std::optional<double> number);
    /// "" when missing or empty, else the text.
    static std::string velmarTrackingString(const std::optional<std::string>& text);

    bool silenceQMAVelmarTracking() const { return silence_.load(); }
    void setSilenceQMAVelmarTracking(bool value) { silence_.store(value); }
    bool velmarTrackingInitializationErrorFlag() const { return initializationError_.load(); }
    void setVelmarTrackingInitializationErrorFlag(bool value) { initializationError_.store(value); }

private:
    void initQMAVelmarTrackingTracker();

    std::shared_ptr<VelmarTrackingSDK> sdk_;
    std::shared_ptr<QMATrackingRemoteConfig> remoteConfig_;
    std::atomic<bool> silence_{false};
    std::atomic<bool> initializationError_{false};
};

}  // namespace quelmoapp
