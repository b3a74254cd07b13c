#pragma once
// What the tracking tests share: a media-group SDK that records its calls
// (and can fail to start), remote flags a test sets, and the records an SDK
// stand-in wrote.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Foundation/Value.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingRemoteConfig.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAVelmarTracking.hpp"

namespace quelmoapptest {

class RecordingVelmarSDK final : public quelmoapp::VelmarTrackingSDK {
public:
    struct Event {
        std::string topic;
        foundation::Value::Dictionary payload;
    };

    /// The call names in order: "initialize quelmo 0", "disableLocationTracking", "optOut".
    std::vector<std::string> calls;
    std::vector<Event> events;
    bool throwOnStart = false;

    void initializeSDKWithApplicationID(const std::string& applicationID, bool startWithDevelopmentURL) override {
        calls.push_back("initialize " + applicationID + " " + (startWithDevelopmentURL ? "1" : "0"));
        if (throwOnStart) throw std::runtime_error("no storage");
    }
    void disableLocationTracking() override { calls.push_back("disableLocationTracking"); }
    void optOut() override { calls.push_back("optOut"); }
    void trackEventWithTopic(const std::string& topic, const foundation::Value::Dictionary& payload) override {
        events.push_back({topic, payload});
    }
};

class TrackingRemoteConfigStub final : public quelmoapp::QMATrackingRemoteConfig {
public:
    std::map<std::string, bool> values;
    bool velmarDisabled = false;
    bool datadogEnabled = false;
    int datadogReads = 0;

    bool remoteConfigBoolValue(const std::string& key) override {
        auto found = values.find(key);
        return found != values.end() && found->second;
    }
    bool isVelmarTrackingDisabled() override { return velmarDisabled; }
    bool datadogTrackingEnabled() override {
        ++datadogReads;
        return datadogEnabled;
    }
};

/// Every record the named SDK stand-in wrote in this process, oldest first.
inline std::vector<foundation::Value> sdkRecords(const std::string& sink) {
    auto records = sdksupport::EventSink::named(sink)->records();
    EXPECT_TRUE(records.ok());
    return records.ok() ? records.value() : std::vector<foundation::Value>{};
}

/// Makes the shared media-group tracker over a recording SDK; before anything uses it.
inline std::shared_ptr<RecordingVelmarSDK> useRecordingVelmarSDK(
    std::shared_ptr<TrackingRemoteConfigStub> remoteConfig = std::make_shared<TrackingRemoteConfigStub>()) {
    auto sdk = std::make_shared<RecordingVelmarSDK>();
    quelmoapp::QMAVelmarTracking::setSharedDependencies(sdk, std::move(remoteConfig));
    return sdk;
}

}  // namespace quelmoapptest
