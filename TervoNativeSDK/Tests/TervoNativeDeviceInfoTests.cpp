#include <gtest/gtest.h>

#include "Platform/CoreTelephony/CTTelephonyNetworkInfo.hpp"
#include "Platform/Foundation/InterfaceAddresses.hpp"
#include "Platform/Foundation/KeyedArchiver.hpp"
#include "Platform/Foundation/KeyedUnarchiver.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/Uname.hpp"
#include "Platform/SystemConfiguration/SCNetworkReachability.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeDeviceInfo.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"
#include "TervoNativeSDK/Source/SharedComponents/UIDevice+TervoNative.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEvent.hpp"
#include "TervoNativeSDK/Tests/TervoNativeEventServer.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"

using namespace tervonativesdk;
using coretelephony::CTCarrier;
using coretelephony::CTCellularService;
using coretelephony::CTTelephonyNetworkInfo;
using foundation::Value;

namespace {

std::set<std::string> keysOf(const Value::Dictionary& dictionary) {
    auto keys = dictionary.keys();
    return {keys.begin(), keys.end()};
}

void setSystemVersion(long major, long minor) {
    foundation::ProcessInfo::processInfo().setOperatingSystemVersion(
        foundation::OperatingSystemVersion{major, minor, 0});
}

}  // namespace

TEST(TervoNativeDeviceInfo, SnapshotOnThisMachineUsesTheStandInDefaults) {
    auto info = TervoNativeDeviceInfo::currentDeviceInfo();
    Value json = info->zba_jsonDictionary();

    EXPECT_EQ(keysOf(*json.asDictionary()),
              (std::set<std::string>{"storage", "storage_left", "timezone", "locale", "operator", "width", "height",
                                     "density", "rooted", "cores", "advertisingId", "idfv", "package", "gaCid",
                                     "deviceInfo"}));
    EXPECT_TRUE(json["storage"].isInteger());
    EXPECT_GE(*json["storage"].asUInt64(), *json["storage_left"].asUInt64());
    EXPECT_EQ(json["locale"], Value("en_US"));
    const std::string zone = *json["timezone"].asString();
    EXPECT_TRUE(zone.ends_with(" (Europe/Zurich)")) << zone;
    EXPECT_GT(zone.size(), std::string(" (Europe/Zurich)").size()) << "the zone's name comes first";
    EXPECT_TRUE(json["operator"].isNull()) << "no cellular service";
    EXPECT_EQ(json["width"], Value(1170.0));
    EXPECT_EQ(json["height"], Value(2532.0));
    EXPECT_EQ(json["density"], Value(3.0));
    EXPECT_EQ(json["rooted"], Value(false));
    EXPECT_EQ(json["cores"], Value(foundation::ProcessInfo::processInfo().processorCount()));
    EXPECT_TRUE(json["advertisingId"].isNull());
    EXPECT_EQ(json["idfv"], Value(uikit::UIDevice::currentDevice().identifierForVendor()->uuidString()));
    EXPECT_TRUE(json["gaCid"].isNull()) << "no core";

    const Value& device = json["deviceInfo"];
    EXPECT_EQ(device["model"], Value("iPhone"));
    EXPECT_EQ(device["hardwareModel"], Value(foundation::UnameInfo::current().machine));
    const Value& os = device["osDetails"];
    EXPECT_EQ(os["systemName"], Value("iOS"));
    EXPECT_EQ(os["systemFullName"], Value("iOS " + uikit::UIDevice::currentDevice().systemVersion()));
    EXPECT_EQ(os["systemFullVersion"], Value(foundation::ProcessInfo::processInfo().operatingSystemVersionString()));
    EXPECT_EQ(os["interfaceIdiom"], Value("iPhone"));
    EXPECT_EQ(os["batteryLevel"], Value(-1.0));
    EXPECT_EQ(os["isRetina"], Value(true));
    EXPECT_EQ(os["hasActiveWLAN"], Value(false)) << "no en0 here";
    EXPECT_EQ(os["hasActiveWWAN"], Value(false)) << "reachable, but not over a cellular network";
    EXPECT_FALSE(uikit::UIDevice::currentDevice().isBatteryMonitoringEnabled()) << "switched off after reading";
}

TEST(TervoNativeDeviceInfo, StartedCoreGivesTheAnalyticsClientID) {
    tervotest::EventServer server;
    auto core = tervotest::startSDK(server.url(""), "quelmo", false, std::string("GA1.2.345"));
    EXPECT_EQ(TervoNativeDeviceInfo::currentDeviceInfo()->zba_jsonDictionary()["gaCid"], Value("GA1.2.345"));
    // The start-up settings fetch must end before the process does.
    EXPECT_TRUE(tervotest::stopSDK(core));
}

TEST(TervoNativeDeviceInfo, IdiomNames) {
    auto& device = uikit::UIDevice::currentDevice();
    const std::pair<uikit::UIUserInterfaceIdiom, std::optional<std::string>> cases[] = {
        {uikit::UIUserInterfaceIdiom::unspecified, std::nullopt},
        {uikit::UIUserInterfaceIdiom::phone, "iPhone"},
        {uikit::UIUserInterfaceIdiom::pad, "iPad"},
        {uikit::UIUserInterfaceIdiom::tv, "Apple TV"},
        {uikit::UIUserInterfaceIdiom::carPlay, "CarPlay"},
        {uikit::UIUserInterfaceIdiom::mac, "5"},
    };
    for (const auto& [idiom, name] : cases) {
        device.setUserInterfaceIdiom(idiom);
        EXPECT_EQ(TervoNativeDeviceInfo::Reader::interfaceIdiom(), name);
    }
    device.setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::unspecified);
    EXPECT_TRUE(TervoNativeDeviceInfo::currentDeviceInfo()
                    ->zba_jsonDictionary()["deviceInfo"]["osDetails"]["interfaceIdiom"]
                    .isNull());
}

TEST(TervoNativeDeviceInfo, CarrierNamesFollowTheSystemVersion) {
    EXPECT_FALSE(TervoNativeDeviceInfo::Reader::phoneCarrier());
    CTTelephonyNetworkInfo::setCellularServices(std::map<std::string, CTCellularService>{
        {"1", {CTCarrier{"Alpine", "228", "01", "ch", true}, std::nullopt}},
        {"2", {CTCarrier{"Roam", "262", "02", "de", true}, std::nullopt}},
        {"3", {CTCarrier{"Alpine", "228", "01", "ch", true}, std::nullopt}},
        {"4", {CTCarrier{}, std::nullopt}},
    });
    setSystemVersion(16, 4);
    EXPECT_EQ(TervoNativeDeviceInfo::Reader::phoneCarrier(), "Alpine;Roam") << "distinct names of every subscription";
    setSystemVersion(11, 4);
    EXPECT_EQ(TervoNativeDeviceInfo::Reader::phoneCarrier(), "Alpine") << "the one subscription of older systems";

    CTTelephonyNetworkInfo::setCellularServices(
        std::map<std::string, CTCellularService>{{"1", {CTCarrier{}, std::nullopt}}});
    EXPECT_FALSE(TervoNativeDeviceInfo::Reader::phoneCarrier());
    setSystemVersion(16, 4);
    EXPECT_EQ(TervoNativeDeviceInfo::Reader::phoneCarrier(), "") << "a SIM without a name gives an empty text";
}

TEST(TervoNativeDeviceInfo, WiFiAddressIsThatOfEn0AndCellularNeedsTheWWANFlag) {
    using foundation::InterfaceAddress;
    auto setInterfaces = [](std::vector<InterfaceAddress> list) {
        InterfaceAddress::setOverride(std::optional<std::vector<InterfaceAddress>>(std::move(list)));
    };
    setInterfaces(
        {{"lo0", "127.0.0.1", true, true}, {"en0", std::nullopt, true, false}, {"en0", "10.0.0.7", true, false}});
    EXPECT_EQ(localWiFiAddress(), "10.0.0.7");
    EXPECT_TRUE(hasActiveWLAN());
    setInterfaces({{"en0", "127.0.0.1", true, true}, {"en1", "10.0.0.8", true, false}});
    EXPECT_FALSE(localWiFiAddress()) << "loopback and other interfaces do not count";
    InterfaceAddress::setOverride(std::optional<std::vector<InterfaceAddress>>(std::nullopt));
    EXPECT_FALSE(hasActiveWLAN()) << "an unreadable list";

    namespace sc = systemconfiguration;
    sc::SCNetworkReachabilitySetFlags(sc::kSCNetworkReachabilityFlagsReachable | sc::kSCNetworkReachabilityFlagsIsWWAN);
    EXPECT_TRUE(isNetworkAvailable());
    EXPECT_TRUE(hasActiveWWAN());
    EXPECT_FALSE(hasActiveWLAN()) << "cellular up, still no Wi-Fi";
    sc::SCNetworkReachabilitySetFlags(sc::kSCNetworkReachabilityFlagsReachable |
                                      sc::kSCNetworkReachabilityFlagsConnectionRequired);
    EXPECT_FALSE(isNetworkAvailable());
    sc::SCNetworkReachabilitySetFlags(sc::kSCNetworkReachabilityFlagsReachable | sc::kSCNetworkReachabilityFlagsIsWWAN);
    updateReachabilityFlags();
    sc::SCNetworkReachabilitySetFlags(std::nullopt);
    EXPECT_TRUE(hasActiveWWAN()) << "unreadable flags keep the ones read last";
}

TEST(TervoNativeDeviceInfo, FilterKeepsTheGroupsOfThePropertyKeys) {
    const Value::Dictionary full = TervoNativeDeviceInfo::currentDeviceInfo()->zba_jsonDictionary();
    struct Case {
        TervoNativeEvent::KeySet propertyKeys;
        std::set<std::string> kept;
    };
    const Case cases[] = {
        {{}, keysOf(full)},
        {{"screenSize"}, {"width", "height", "density"}},
        {{"model"}, {"deviceInfo"}},
        {{"storage", "notADeviceKey"}, {"storage", "storage_left"}},
        {{"gaCid", "idfv"}, {"gaCid", "idfv"}},
        {{"advertisingId", "timezone", "cores", "operator", "package", "locale", "rooted"},
         {"advertisingId", "timezone", "cores", "operator", "package", "locale", "rooted"}},
        {{"notADeviceKey"}, {}},
    };
    for (const auto& c : cases) {
        Value::Dictionary payload = full;
        TervoNativeEvent::filterDeviceInfoPayload(payload, c.propertyKeys);
        EXPECT_EQ(keysOf(payload), c.kept) << c.propertyKeys.size();
        for (const auto& key : payload.keys()) EXPECT_EQ(payload[key], full[key]) << "kept whole: " << key;
    }
}

TEST(TervoNativeDeviceInfo, ArchiveKeepsTheStoredFields) {
    auto info = TervoNativeDeviceInfo::currentDeviceInfo();
    info->phoneCarrier = "Alpine";
    info->batteryLevel = 0.25f;
    info->isJailbroken = true;
    info->gaClientID = "GA1";
    tervoNativeRecordClasses();
    auto data = foundation::NSKeyedArchiver::archivedData(Value::object(info), true);
    ASSERT_TRUE(data);
    auto read = foundation::NSKeyedUnarchiver::unarchivedObjectOfClass<TervoNativeDeviceInfo>(data.value());
    ASSERT_TRUE(read && read.value());
    const auto& copy = *read.value();
    EXPECT_EQ(copy.diskStorage, info->diskStorage);
    EXPECT_EQ(copy.phoneCarrier, "Alpine");
    EXPECT_EQ(copy.batteryLevel, 0.25f);
    EXPECT_EQ(copy.screenWidth, info->screenWidth);
    EXPECT_EQ(copy.numberOfCPUCores, info->numberOfCPUCores);
    EXPECT_EQ(copy.isRetina, info->isRetina);
    EXPECT_EQ(copy.idfv, info->idfv);
    EXPECT_EQ(copy.timeZone, info->timeZone);
    EXPECT_EQ(copy.systemFullVersion, "") << "not stored";
    EXPECT_EQ(copy.screenScale, 0);
    EXPECT_FALSE(copy.isJailbroken);
    EXPECT_FALSE(copy.gaClientID);
}
