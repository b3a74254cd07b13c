#include <gtest/gtest.h>

#include "Platform/AdSupport/ASIdentifierManager.hpp"
#include "Platform/AppTrackingTransparency/ATTrackingManager.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "TervoNativeSDK/Source/Sessions/TervoNativeSession.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeClientReference.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEvent.hpp"
#include "TervoNativeSDK/Tests/TervoNativeEventServer.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"

using namespace tervonativesdk;
using apptrackingtransparency::ATTrackingManager;
using foundation::Value;

namespace {

const auto kAdvertisingId = foundation::UUID::create("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").value();

std::set<std::string> eventKeysOf(const Value::Dictionary& dictionary) {
    auto keys = dictionary.keys();
    return {keys.begin(), keys.end()};
}

const std::set<std::string> kFixed{"ts", "platform", "appId", "messageType"};
const std::set<std::string> kStandard{"universalId", "clientRef",    "userId",     "sdkVersion", "userAgent",
                                      "sessionId",   "sessionCount", "appVersion", "idfv"};

std::set<std::string> joined(std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// A started SDK, a logged-in user and an advertising identifier the user allows.
class TervoNativeEventTest : public tervotest::ClockedTest {
protected:
    tervotest::EventServer server;
    std::weak_ptr<TervoNativeSDK> core;

    void SetUp() override {
        core = tervotest::startSDK(server.url(""));
        TervoNative::setUserIdentifier(std::string("user-9"));
        foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{16, 0, 0});
        ATTrackingManager::setTrackingAuthorizationStatus(ATTrackingManager::AuthorizationStatus::authorized);
        adsupport::ASIdentifierManager::sharedManager().setAdvertisingIdentifier(kAdvertisingId);
    }
    void TearDown() override { EXPECT_TRUE(tervotest::stopSDK(core)); }
};

}  // namespace

TEST_F(TervoNativeEventTest, AllowedKeysFilterOnlyTheStandardFields) {
    struct Case {
        TervoNativeEvent::KeySet allowed;
        std::set<std::string> standardKept;
    };
    const Case cases[] = {
        {{}, kStandard},
        {{"idfv", "model"}, {"idfv"}},
        {{"userId", "sessionCount", "ts"}, {"userId", "sessionCount"}},
        {{"notAField"}, {}},
    };
    for (const auto& c : cases) {
        auto event = TervoNativeEvent::standardEventWithTopic("srp", Value::Dictionary{{"kvpagetype", "list"}},
                                                              c.allowed, TervoNative::applicationID());
        EXPECT_EQ(eventKeysOf(event->topLevelPayload()), joined(kFixed, c.standardKept)) << c.allowed.size();
        EXPECT_EQ(eventKeysOf(event->zba_jsonDictionary()), joined(joined(kFixed, c.standardKept), {"messageData"}));
    }
}

TEST_F(TervoNativeEventTest, TopLevelFieldsCarryTheSnapshotValues) {
    clock.advance(12.9);
    auto session = TervoNativeSession::sharedSession();
    auto event =
        TervoNativeEvent::applicationEventWithTopic("appActivated", std::nullopt, {}, TervoNative::applicationID());
    const Value wire = event->zba_jsonDictionary();

    EXPECT_EQ(wire["ts"].kind(), Value::Kind::integer);
    EXPECT_EQ(wire["ts"], Value(1700000012)) << "12.9 s after a whole second: the whole second";
    EXPECT_EQ(event->timestamp(), 1700000012);
    EXPECT_EQ(wire["platform"], Value("iOS"));
    EXPECT_EQ(wire["appId"], Value("quelmo-ios"));
    EXPECT_EQ(wire["messageType"], Value("appActivated"));
    EXPECT_TRUE(wire["messageData"].isNull());
    EXPECT_TRUE(wire.asDictionary()->contains("messageData")) << "present as JSON null";
    EXPECT_EQ(wire["universalId"], Value(kAdvertisingId.uuidString()));
    EXPECT_EQ(wire["clientRef"], Value(TervoNativeClientReference::getRef()));
    EXPECT_EQ(wire["userId"], Value("user-9"));
    EXPECT_EQ(wire["sdkVersion"], Value("1.6"));
    EXPECT_EQ(wire["userAgent"], Value("Velmar Connect"));
    EXPECT_EQ(wire["sessionId"], Value(session->identifier().uuidString()));
    EXPECT_EQ(wire["sessionId"].asString()->size(), 36u);
    EXPECT_EQ(wire["sessionCount"], Value(session->index() + 1));
    EXPECT_EQ(wire["appVersion"], Value("unknown (unknown)"));
    EXPECT_EQ(wire["idfv"], Value(uikit::UIDevice::currentDevice().identifierForVendor()->uuidString()));

    auto withPayload = TervoNativeEvent::initWithTopic("pdp", Value::Dictionary{{"id", 42}}, {}, "quelmo-ios");
    EXPECT_EQ(withPayload->zba_jsonDictionary()["messageData"], Value(Value::Dictionary{{"id", 42}}));
}

TEST_F(TervoNativeEventTest, AbsentValuesAreLeftOutNotSentAsNull) {
    TervoNative::logout();
    ATTrackingManager::setTrackingAuthorizationStatus(ATTrackingManager::AuthorizationStatus::denied);
    uikit::UIDevice::currentDevice().setIdentifierForVendor(std::nullopt);
    TervoNative::deInit();

    auto event = TervoNativeEvent::standardEventWithTopic("event", std::nullopt, {}, TervoNative::applicationID());
    auto keys = eventKeysOf(event->topLevelPayload());
    for (const char* absent : {"userId", "universalId", "idfv", "appId"}) EXPECT_EQ(keys.count(absent), 0u) << absent;
    EXPECT_EQ(keys.size(), 9u);
}

TEST_F(TervoNativeEventTest, DeviceInfoEventIsFilteredByThePropertyKeys) {
    auto event = TervoNativeEvent::deviceInfoEventWithPropertyKeys(
        {"gaCid", "idfv"}, Value::Dictionary{{"ConfigUrl", nullptr}, {"sdkMode", "production"}}, "quelmo-ios");
    EXPECT_EQ(event->topic(), "initSdk");
    ASSERT_TRUE(event->payload());
    EXPECT_EQ(eventKeysOf(*event->payload()), (std::set<std::string>{"gaCid", "idfv", "ConfigUrl", "sdkMode"}));
    EXPECT_TRUE((*event->payload())["gaCid"].isNull()) << "nulls inside the payload stay";
    EXPECT_EQ(eventKeysOf(event->topLevelPayload()), joined(kFixed, {"idfv"}));

    auto screen =
        TervoNativeEvent::deviceInfoEventWithPropertyKeys({"screenSize", "gaCid", "idfv"}, std::nullopt, "quelmo-ios");
    EXPECT_EQ(eventKeysOf(*screen->payload()), (std::set<std::string>{"width", "height", "density", "gaCid", "idfv"}));
}

TEST_F(TervoNativeEventTest, DeviceInfoEventCarriesTheAdvertisingIdentifierWhenAllowed) {
    auto allowed = TervoNativeEvent::deviceInfoEventWithPropertyKeys({"advertisingId"}, std::nullopt, "quelmo-ios");
    EXPECT_EQ((*allowed->payload())["advertisingId"], Value(kAdvertisingId.uuidString()));

    ATTrackingManager::setTrackingAuthorizationStatus(ATTrackingManager::AuthorizationStatus::denied);
    auto refused = TervoNativeEvent::deviceInfoEventWithPropertyKeys({"advertisingId"}, std::nullopt, "quelmo-ios");
    ASSERT_TRUE(refused->payload()->contains("advertisingId"));
    EXPECT_TRUE((*refused->payload())["advertisingId"].isNull());
}

TEST_F(TervoNativeEventTest, ArchivedEventsComeBackUnchangedNullsIncluded) {
    auto event =
        TervoNativeEvent::deviceInfoEventWithPropertyKeys({}, Value::Dictionary{{"ConfigUrl", nullptr}}, "quelmo-ios");
    TervoNativePersistentStore store("events");
    ASSERT_TRUE(store.saveObject(Value(Value::Array{Value::object(event)})));

    Value read = store.readObject();
    ASSERT_TRUE(read.isArray());
    auto copy = read[0].objectAs<TervoNativeEvent>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->topic(), event->topic());
    EXPECT_EQ(copy->timestamp(), event->timestamp());
    EXPECT_EQ(copy->payload(), event->payload());
    EXPECT_EQ(copy->sessionIdentifier(), event->sessionIdentifier());
    EXPECT_EQ(copy->userIdentifier(), event->userIdentifier());
    EXPECT_EQ(copy->sessionIndex(), event->sessionIndex());
    EXPECT_EQ(copy->zba_jsonDictionary(), event->zba_jsonDictionary());
}

namespace {

// An event record of a release whose events had no top-level object yet.
struct LegacyEventRecord {
    std::string sessionIdentifier;
    static bool supportsSecureCoding() { return true; }
    void encodeWithCoder(foundation::NSKeyedArchiver& coder) const {
        coder.encodeObject(Value("pdp"), "message");
        coder.encodeObject(Value(std::int64_t{1600000000}), "timestamp");
        coder.encodeObject(Value(Value::Dictionary{{"id", 7}}), "payload");
        coder.encodeObject(Value(sessionIdentifier), "sessionIdentifier");
        coder.encodeObject(Value("old-user"), "userIdentifier");
        coder.encodeObject(Value(std::uint64_t{3}), "sessionIndex");
    }
    static std::shared_ptr<LegacyEventRecord> initWithCoder(foundation::NSKeyedUnarchiver&) { return nullptr; }
};

}  // namespace

TEST_F(TervoNativeEventTest, LegacyArchiveWithoutTopLevelObjectIsRebuiltFromItsOwnFields) {
    tervoNativeRecordClasses();
    foundation::registerArchivableClass<LegacyEventRecord>("Tests.LegacyEventRecord");
    foundation::NSKeyedArchiver::setClassName("TervoNativeEvent", typeid(LegacyEventRecord));
    const std::string oldSession = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    TervoNativePersistentStore store("legacy");
    ASSERT_TRUE(store.saveObject(std::make_shared<LegacyEventRecord>(LegacyEventRecord{oldSession})));

    auto event = store.readObject().objectAs<TervoNativeEvent>();
    ASSERT_TRUE(event);
    const Value wire = event->zba_jsonDictionary();
    EXPECT_EQ(eventKeysOf(*wire.asDictionary()), joined(joined(kFixed, kStandard), {"messageData"}))
        << "every standard field, as with no allowed keys";
    EXPECT_EQ(wire["ts"], Value(1600000000));
    EXPECT_EQ(wire["messageType"], Value("pdp"));
    EXPECT_EQ(wire["sessionId"], Value(oldSession));
    EXPECT_EQ(wire["userId"], Value("old-user"));
    EXPECT_EQ(wire["sessionCount"], Value(3));
    EXPECT_EQ(wire["appId"], Value("quelmo-ios")) << "today's values for the rest";
    EXPECT_EQ(wire["messageData"], Value(Value::Dictionary{{"id", 7}}));
}

TEST(TervoNativeEventVersion, AppFullVersionComesFromTheMainBundle) {
    const std::string bundle = quelmo::test::testHome() + "/App.bundle";
    ASSERT_TRUE(foundation::FileManager::defaultManager().createDirectory(bundle, true).ok());
    ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(
                    Value::Dictionary{{"CFBundleShortVersionString", "4.2"}, {"CFBundleVersion", "417"}},
                    bundle + "/Info.plist", foundation::PropertyListFormat::xml)
                    .ok());
    foundation::ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_MAIN_BUNDLE", bundle);
    EXPECT_EQ(TervoNativeEvent::appFullVersion(), "4.2 (417)");
}

TEST(TervoNativeAdvertisingIdentifier, SystemVersionDecidesWhichPermissionCounts) {
    auto& process = foundation::ProcessInfo::processInfo();
    auto& manager = adsupport::ASIdentifierManager::sharedManager();
    manager.setAdvertisingIdentifier(kAdvertisingId);
    using Status = ATTrackingManager::AuthorizationStatus;
    struct Case {
        long major, minor;
        Status status;
        bool adTrackingEnabled;
        bool given;
    };
    const Case cases[] = {
        {16, 0, Status::authorized, false, true},    {14, 5, Status::denied, true, false},
        {14, 5, Status::notDetermined, true, false}, {14, 4, Status::denied, false, true},
        {13, 7, Status::authorized, false, false},   {13, 7, Status::denied, true, true},
    };
    for (const auto& c : cases) {
        process.setOperatingSystemVersion(foundation::OperatingSystemVersion{c.major, c.minor, 0});
        ATTrackingManager::setTrackingAuthorizationStatus(c.status);
        manager.setAdvertisingTrackingEnabled(c.adTrackingEnabled);
        EXPECT_EQ(TervoNative::advertisingIdentifier(),
                  c.given ? std::optional<std::string>(kAdvertisingId.uuidString()) : std::nullopt)
            << c.major << "." << c.minor;
    }
}
