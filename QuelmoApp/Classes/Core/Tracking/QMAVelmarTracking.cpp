#include "QuelmoApp/Classes/Core/Tracking/QMAVelmarTracking.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <mutex>

#include "Platform/Foundation/Calendar.hpp"
#include "Platform/Foundation/FatalError.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"

namespace quelmoapp {

namespace {

class TervoNativeTrackingSDK final : public VelmarTrackingSDK {
public:
    void initializeSDKWithApplicationID(const std::string& applicationID, bool startWithDevelopmentURL) override {
        tervonativesdk::TervoNative::initializeSDKWithApplicationID(applicationID, startWithDevelopmentURL);
    }
    void disableLocationTracking() override { tervonativesdk::TervoNative::disableLocationTracking(); }
    void optOut() override { tervonativesdk::TervoNative::optOut(); }
    void trackEventWithTopic(const std::string& topic, const foundation::Value::Dictionary& payload) override {
        tervonativesdk::TervoNative::trackEventWithTopic(topic, payload);
    }
};

struct SharedVelmarDependencies {
    std::mutex mutex;
    bool used = false;
    std::shared_ptr<VelmarTrackingSDK> sdk;
    std::shared_ptr<QMATrackingRemoteConfig> remoteConfig;
};

SharedVelmarDependencies& sharedVelmarDependencies() {
    static auto* dependencies = new SharedVelmarDependencies();
    return *dependencies;
}

/// Day, month and calendar year of `date` in the device's calendar and zone: "30.12.2024".
std::string velmarTrackingDayMonthYear(foundation::Date date) {
    using foundation::CalendarComponent;
    const auto parts = foundation::Calendar::current().dateComponents(
        {CalendarComponent::year, CalendarComponent::month, CalendarComponent::day}, date);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld.%02ld.%04ld", parts.day.value_or(0), parts.month.value_or(0),
                  parts.year.value_or(0));
    return text;
}

}  // namespace

std::shared_ptr<VelmarTrackingSDK> tervoNativeTrackingSDK() {
    static auto* sdk = new std::shared_ptr<VelmarTrackingSDK>(std::make_shared<TervoNativeTrackingSDK>());
    return *sdk;
}

void QMAVelmarTracking::setSharedDependencies(std::shared_ptr<VelmarTrackingSDK> sdk,
                                              std::shared_ptr<QMATrackingRemoteConfig> remoteConfig) {
    auto& dependencies = sharedVelmarDependencies();
    std::lock_guard lock(dependencies.mutex);
    if (dependencies.used) foundation::fatalError("QMAVelmarTracking: the shared tracker already exists");
    dependencies.sdk = std::move(sdk);
    dependencies.remoteConfig = std::move(remoteConfig);
}

const std::shared_ptr<QMAVelmarTracking>& QMAVelmarTracking::sharedInstance() {
    static const auto* instance = [] {
        auto& dependencies = sharedVelmarDependencies();
        std::shared_ptr<VelmarTrackingSDK> sdk;
        std::shared_ptr<QMATrackingRemoteConfig> remoteConfig;
        {
            std::lock_guard lock(dependencies.mutex);
            dependencies.used = true;
            sdk = dependencies.sdk ? dependencies.sdk : tervoNativeTrackingSDK();
            remoteConfig = dependencies.remoteConfig ? dependencies.remoteConfig : defaultTrackingRemoteConfig();
        }
        return new std::shared_ptr<QMAVelmarTracking>(
            std::make_shared<QMAVelmarTracking>(std::move(sdk), std::move(remoteConfig)));
    }();
    return *instance;
}

QMAVelmarTracking::QMAVelmarTracking(std::shared_ptr<VelmarTrackingSDK> sdk,
                                     std::shared_ptr<QMATrackingRemoteConfig> remoteConfig)
    : sdk_(std::move(sdk)), remoteConfig_(std::move(remoteConfig)) {
    initQMAVelmarTrackingTracker();
}

void QMAVelmarTracking::initQMAVelmarTrackingTracker() {
    if (remoteConfig_->remoteConfigBoolValue(std::string(kVelmarTrackingSwitchOffFlag))) return;
    try {
        sdk_->initializeSDKWithApplicationID(std::string(kVelmarTrackingApplicationID), false);
        sdk_->disableLocationTracking();
        if (remoteConfig_->isVelmarTrackingDisabled()) sdk_->optOut();
    } catch (const std::exception& exception) {
        initializationError_.store(true);
        qmcore::logWarning(std::string("The media-group tracker did not start: ") + exception.what());
    } catch (...) {
        initializationError_.store(true);
        qmcore::logWarning("The media-group tracker did not start");
    }
}

bool QMAVelmarTracking::velmarTrackingOffFlag() {
    return remoteConfig_->remoteConfigBoolValue(std::string(kVelmarTrackingSwitchOffFlag)) ||
           initializationError_.load();
}

void QMAVelmarTracking::velmarTrackingTrackEventWithTopic(const std::string& topic,
                                                          const foundation::Value::Dictionary& payload) {
    if (velmarTrackingOffFlag()) return;
    trackEventWithTopicFireEvent(topic, payload);
}

void QMAVelmarTracking::velmarTrackingTrackDetailpageForItem(const std::shared_ptr<const quelmodal::QMDEItem>& item) {
    if (!item || velmarTrackingOffFlag()) return;
    trackEventWithTopicFireEvent(std::string(kVelmarTrackingDetailpageTopic), detailpageMappingWithItem(*item));
}

void QMAVelmarTracking::trackEventWithTopicFireEvent(const std::string& topic,
                                                     const foundation::Value::Dictionary& payload) {
    sdk_->trackEventWithTopic(topic, payload);
}

std::string QMAVelmarTracking::velmarTrackingNumberAsString(std::optional<double> number) {
    if (!number || !std::isfinite(*number) || std::trunc(*number) <= 0) return "";
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, *number, std::chars_format::fixed);
    if (result.ec != std::errc()) return "";
    return std::string(text, result.ptr);
}

std::string QMAVelmarTracking::velmarTrackingString(const std::optional<std::string>& text) {
    return text.value_or("");
}

foundation::Value::Dictionary QMAVelmarTracking::detailpageMappingWithItem(const quelmodal::QMDEItem& item) {
    const bool rent = item.offerType() == quelmodal::ListingOfferType::rent;
    auto wholeNumber = [](std::optional<std::int64_t> value) {
        return value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt;
    };
    const auto price = velmarTrackingNumberAsString(wholeNumber(item.sellingPrice()));
    const auto category = item.objectCategory().value_or("");

    foundation::Value::Dictionary payload;
    if (auto id = item.advID()) payload.set("kvressourceId", *id);
    payload.set("kvpagetype", std::string(kVelmarTrackingDetailpageTopic));
    payload.set("kvnav1", rent ? "rent" : "buy");
    payload.set("kvrentalprice", rent ? price : std::string());
    payload.set("kvpurchaseprice", rent ? std::string() : price);
    payload.set("kvnav2", "search");
    payload.set("kvobjecttype", category.empty() ? std::string() : category + ",");
    payload.set("kvroom", velmarTrackingNumberAsString(item.numberRooms()));
    if (auto street = item.propertyStreet()) payload.set("kvstreet", velmarTrackingString(street));
    if (auto zip = item.propertyZIP()) payload.set("kvzip", velmarTrackingString(zip));
    if (auto place = item.propertyCityname()) payload.set("kvplace", velmarTrackingString(place));
    payload.set("kvcanton", "");
    payload.set("kvsurfaceliving", velmarTrackingNumberAsString(item.surfaceLiving()));
    const auto available = item.availableFrom();
    payload.set("kvavailablefrom", available ? velmarTrackingDayMonthYear(*available) : std::string());
    payload.set("kvyearbuilt", velmarTrackingNumberAsString(wholeNumber(item.yearBuilt())));
    for (auto key : kVelmarTrackingEquipmentDetailpageArray) payload.set(std::string(key), "false");
    return payload;
}

}  // namespace quelmoapp
