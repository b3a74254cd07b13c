// Request bodies and the answers: JSON form, single-precision measures,
// fallbacks of the app, device, carrier and locale sections, strict responses.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "PLXconnect/NetworkReachability.hpp"
#include "PLXconnect/PLXSDKConfiguration.hpp"
#include "PLXconnect/PLXSDKManager.hpp"
#include "PLXconnect/RequestBodyFactory.hpp"
#include "PLXconnect/Tests/PLXTestSupport.hpp"
#include "Platform/CoreTelephony/CTTelephonyNetworkInfo.hpp"
#include "Platform/Foundation/JSONDecoder.hpp"
#include "Platform/Foundation/JSONEncoder.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/TimeZone.hpp"
#include "Platform/SystemConfiguration/SCNetworkReachability.hpp"
#include "Platform/UIKit/UIDevice.hpp"

using foundation::Value;
using plxconnect::makePayloadModel;
using plxconnect::PayloadModel;
using plxconnect::RequestBodyFactory;
using plxconnect::ResponseModel;

namespace {

// Encodes the model and parses the text again, so the tests check the JSON as written and not the
// struct. A failed encoding marks the test as failed and yields a null value; a failed parse
// yields a null value without a mark of its own, so callers have to check what they get.
Value json(const plxconnect::RequestModel& model) {
    auto data = foundation::JSONEncoder().encode(model);
    EXPECT_TRUE(data);
    if (!data) return Value();
    auto parsed = foundation::JSONSerialization::jsonObject(data.value());
    return parsed ? parsed.value() : Value();
}

// Searches depth first and stops at the first null. Scalars, empty arrays and empty dictionaries
// count as free of nulls.
bool holdsNull(const Value& value) {
    if (value.isNull()) return true;
    if (const auto* array = value.asArray()) {
        for (const auto& element : *array)
            if (holdsNull(element)) return true;
    }
    if (const auto* dictionary = value.asDictionary()) {
        for (const auto& entry : *dictionary)
            if (holdsNull(entry.value)) return true;
    }
    return false;
}

// Builds a location in which only position, time, floor and altitude vary. The fixed measures
// (12.5, 3, 271.5, 1.25) and the default altitude 408.25 are exact in binary, so narrowing them to
// float loses nothing and the tests can compare them with `==`.
corelocation::CLLocation fix(double latitude, double longitude, foundation::Date at,
                             std::optional<corelocation::CLFloor> floor = std::nullopt, double altitude = 408.25) {
    return corelocation::CLLocation({latitude, longitude}, altitude, 12.5, 3, 271.5, 1.25, at, floor);
}

// This instant falls in Zurich's standard time. The timestamp test counts back from it to reach
// summer time, so moving it changes the expected texts there.
const foundation::Date winter = foundation::Date(foundation::ManualClock::defaultStartSinceReferenceDate);

// `nullopt` stands for a device without a SIM and an empty map for one without subscriptions. The
// two are separate inputs, though the carrier tests expect the same fallbacks for both.
void setServices(std::optional<std::map<std::string, coretelephony::CTCellularService>> services) {
    coretelephony::CTTelephonyNetworkInfo::setCellularServices(std::move(services));
}

}  // namespace

// Looks at the body section by section before any setup call. Optional values that are unknown
// must be missing as keys, while the others carry a fixed fallback.
TEST(RequestBody, ABodyBeforeSetupCarriesTheFallbacksAndNeverNull) {
    auto body = json(RequestBodyFactory::makeRequestModel());
    ASSERT_TRUE(body.isDictionary());
    EXPECT_FALSE(holdsNull(body));
    // Compares the whole ordered key list, so it also proves that a body made without a payload
    // has no `payload` key at all, not even one holding null.
    EXPECT_EQ(body.asDictionary()->keys(), (std::vector<std::string>{"app", "device", "locale", "session_id"}));

    const Value& app = body["app"];
    EXPECT_FALSE(app.asDictionary()->contains("build_number")) << "the test program's bundle has no versions";
    EXPECT_FALSE(app.asDictionary()->contains("version_number"));
    EXPECT_FALSE(app.asDictionary()->contains("language_code")) << "no setup yet";
    EXPECT_EQ(app["app_instance_id"], Value(plxconnect::PLXSDKConfiguration::shared()->instanceId()));
    // A UUID text has 32 hexadecimal digits and 4 hyphens, which makes 36 characters.
    EXPECT_EQ(app["app_instance_id"].stringOr("").size(), 36u);
    EXPECT_EQ(app["location_permission"], Value("0"));
    EXPECT_EQ(app["manual_optout"], Value(false));
    EXPECT_EQ(app["optout_method"], Value(0));
    // Checks the kind of the number besides its value: the field has to arrive as an integer.
    EXPECT_TRUE(app["optout_method"].isInteger());
    EXPECT_EQ(app["sdk_build_number"], Value("101"));
    EXPECT_EQ(app["sdk_version_number"], Value("3.1.5"));

    const Value& device = body["device"];
    EXPECT_EQ(device["ad_id"], Value("00000000-0000-0000-0000-000000000000"));
    EXPECT_EQ(device["ad_tracking_enabled"], Value(true));
    EXPECT_EQ(device["carrier_name"], Value("ios")) << "no SIM";
    EXPECT_EQ(device["mobile_country_code"], Value("0"));
    EXPECT_EQ(device["mobile_network_code"], Value("0"));
    EXPECT_EQ(device["carrier_type"], Value("WIFI"));
    EXPECT_EQ(device["model"], Value("iPhone"));
    EXPECT_EQ(device["os"], Value("ios"));
    // Read from the simulated device instead of written out, so the check holds whatever system
    // version is set there.
    EXPECT_EQ(device["os_version"], Value(uikit::UIDevice::currentDevice().systemVersion()));
    EXPECT_EQ(device["user_interface_idiom"], Value(0));

    EXPECT_EQ(body["locale"], Value(Value::Dictionary{{"country_code", "CH"}, {"language_code", "en"}}));
    const std::string session = body["session_id"].stringOr("");
    EXPECT_EQ(session.size(), 36u);
    EXPECT_EQ(session, plxconnect::PLXSDKConfiguration::shared()->getSessionId());
    EXPECT_EQ(session.find_first_of("ABCDEF"), std::string::npos) << "the session id is lower case";
    EXPECT_EQ(app["app_instance_id"].stringOr("").find_first_of("abcdef"), std::string::npos)
        << "the instance id is upper case";
}

// Points the main bundle at a folder whose property list holds one version as a number and the
// other as text. Only the text may reach the body.
TEST(RequestBody, TheMainBundleGivesVersionsOnlyWhenTheyAreTexts) {
    const std::string folder = quelmo::test::testHome() + "/Quelmo.app";
    std::filesystem::create_directories(folder);
    // The build version is deliberately the integer 4711. It must not be turned into the text
    // "4711": `bundleVersion` gives `nullopt`, and the `build_number` key is then left out.
    Value info(Value::Dictionary{{"CFBundleIdentifier", "ch.quelmo.app"},
                                 {"CFBundleVersion", Value(std::int64_t{4711})},
                                 {"CFBundleShortVersionString", "24.3"}});
    // Asserted, not just expected, because every check below reads this file through the override
    // that follows.
    ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(info, folder + "/Info.plist",
                                                                         foundation::PropertyListFormat::xml));
    foundation::ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_MAIN_BUNDLE", folder);

    EXPECT_EQ(plxconnect::bundleVersion(), std::nullopt);
    EXPECT_EQ(plxconnect::bundleShortVersion(), "24.3");
    auto app = json(RequestBodyFactory::makeRequestModel())["app"];
    EXPECT_FALSE(app.asDictionary()->contains("build_number"));
    EXPECT_EQ(app["version_number"], Value("24.3"));
    EXPECT_EQ(app["bundle_identifier"], Value("ch.quelmo.app"));
}

// The field carries the numeric code of the status as a decimal text: always is 3 and when-in-use
// is 4. The order of the enumeration is therefore part of what the server receives.
TEST(RequestBody, LocationPermissionIsTheStatusCodeAsText) {
    corelocation::CLLocationSource::shared().setAuthorizationStatus(
        corelocation::CLAuthorizationStatus::authorizedAlways);
    EXPECT_EQ(plxconnect::makeAppModel("id").location_permission, "3");
    corelocation::CLLocationSource::shared().setAuthorizationStatus(
        corelocation::CLAuthorizationStatus::authorizedWhenInUse);
    EXPECT_EQ(plxconnect::makeAppModel("id").location_permission, "4");
}

TEST(RequestBody, TheLocaleSectionFallsBackToTheFirstPreferredLanguageAndAlwaysSaysCH) {
    // The region FR of this locale has no effect: the language becomes "fr" while the country
    // stays "CH".
    foundation::Locale::setCurrent(foundation::Locale("fr_FR"));
    EXPECT_EQ(plxconnect::makeLocaleModel().language_code, "fr");
    EXPECT_EQ(plxconnect::makeLocaleModel().country_code, "CH");

    // A default-made locale names no language, which brings the preferred languages into play. The
    // first entry is taken whole, so "zh-Hans-CN" is not shortened to "zh" as "fr_FR" was to "fr".
    foundation::Locale::setCurrent(foundation::Locale());
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"zh-Hans-CN", "de-CH"});
    EXPECT_EQ(plxconnect::makeLocaleModel().language_code, "zh-Hans-CN");
    // With neither a locale language nor a preferred one the member is empty, and the key
    // disappears from the JSON instead of becoming null.
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{});
    EXPECT_EQ(plxconnect::makeLocaleModel().language_code, std::nullopt);
    EXPECT_FALSE(json(RequestBodyFactory::makeRequestModel())["locale"].asDictionary()->contains("language_code"));
}

// Each field has its own fallback: a carrier with codes but no name yields "ios" together with its
// real 228 and 01, not three fallbacks.
TEST(RequestBody, TheCarrierFieldsFallBackEachOnItsOwn) {
    struct Case {
        const char* name;
        std::optional<std::map<std::string, coretelephony::CTCellularService>> services;
        const char *carrier, *country, *network;
    };
    coretelephony::CTCarrier unnamed;
    unnamed.mobileCountryCode = "228";
    unnamed.mobileNetworkCode = "01";
    // A copy that differs from `unnamed` in the name alone, so the last two cases isolate the
    // effect of the name.
    coretelephony::CTCarrier named = unnamed;
    named.carrierName = "Swisscom";
    const Case cases[] = {
        {"no SIM", std::nullopt, "ios", "0", "0"},
        {"no subscriptions", std::map<std::string, coretelephony::CTCellularService>{}, "ios", "0", "0"},
        {"a carrier without name", std::map<std::string, coretelephony::CTCellularService>{{"0", {unnamed, {}}}}, "ios",
         "228", "01"},
        {"a named carrier", std::map<std::string, coretelephony::CTCellularService>{{"0", {named, {}}}}, "Swisscom",
         "228", "01"},
    };
    // iOS 12 introduced the telephony interface with one entry per service, so these versions lie
    // on either side of that change. The expected values are the same for both.
    for (const char* version : {"17.2", "11.4"}) {
        uikit::UIDevice::currentDevice().setSystemVersion(std::string(version));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(version) + ": " + c.name);
            setServices(c.services);
            auto device = plxconnect::makeDeviceModel();
            EXPECT_EQ(device.carrier_name, c.carrier);
            EXPECT_EQ(device.mobile_country_code, c.country);
            EXPECT_EQ(device.mobile_network_code, c.network);
        }
    }
}

// The route decides first: without the reachable flag there is no internet, and reachable without
// the cellular flag is Wi-Fi. The radio technology matters only when both flags are set.
TEST(RequestBody, TheConnectionTypeFollowsTheRouteAndTheRadioTechnology) {
    namespace sc = systemconfiguration;
    using Services = std::map<std::string, coretelephony::CTCellularService>;
    coretelephony::CTCarrier carrier;
    carrier.carrierName = "Salt";
    // Describes one subscription under the key "0", copying the shared carrier into it. Passing
    // `nullopt` gives a SIM that is present but reports no radio technology.
    auto attached = [&](std::optional<std::string> technology) {
        return std::optional<Services>(Services{{"0", {carrier, std::move(technology)}}});
    };
    const auto cellular = sc::kSCNetworkReachabilityFlagsReachable | sc::kSCNetworkReachabilityFlagsIsWWAN;
    struct Case {
        const char* name;
        std::optional<sc::SCNetworkReachabilityFlags> flags;
        std::optional<Services> services;
        const char* expected;
    };
    // The first three cases keep an LTE SIM attached to show that it cannot override the route.
    // The cellular cases then map the full technology name to a label: the match respects case, so
    // a name ending in "lte" gives "UNKNOWN", as does any name outside the table.
    const Case cases[] = {
        {"flags cannot be read", std::nullopt, attached("CTRadioAccessTechnologyLTE"), "NO INTERNET"},
        {"not reachable", sc::kSCNetworkReachabilityFlagsIsWWAN, attached("CTRadioAccessTechnologyLTE"), "NO INTERNET"},
        {"reachable, not cellular, with a SIM", sc::kSCNetworkReachabilityFlagsReachable,
         attached("CTRadioAccessTechnologyLTE"), "WIFI"},
        {"cellular LTE", cellular, attached("CTRadioAccessTechnologyLTE"), "LTE"},
        {"cellular Edge keeps its case", cellular, attached("CTRadioAccessTechnologyEdge"), "Edge"},
        {"cellular eHRPD", cellular, attached("CTRadioAccessTechnologyeHRPD"), "eHRPD"},
        {"a newer radio generation", cellular, attached("CTRadioAccessTechnologyNR"), "UNKNOWN"},
        {"a key in another case", cellular, attached("CTRadioAccessTechnologylte"), "UNKNOWN"},
        {"no technology", cellular, attached(std::nullopt), "UNKNOWN"},
        {"no subscription", cellular, std::nullopt, "UNKNOWN"},
    };
    // Pins the size of the label table. A technology added there changes this count, and adding NR
    // would also change the "UNKNOWN" expected above.
    EXPECT_EQ(plxconnect::radioTechnologyLabels().size(), 11u);
    for (const char* version : {"17.2", "11.4"}) {
        uikit::UIDevice::currentDevice().setSystemVersion(std::string(version));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(version) + ": " + c.name);
            // Both settings have to be in place before the call, since `connectionType` combines
            // them. Each case sets both, so nothing carries over from the case before.
            sc::SCNetworkReachabilitySetFlags(c.flags);
            setServices(c.services);
            EXPECT_EQ(plxconnect::NetworkReachability().connectionType(), c.expected);
        }
    }
    sc::SCNetworkReachabilitySetFlags(sc::kSCNetworkReachabilityFlagsReachable);
    setServices(attached("CTRadioAccessTechnologyLTE"));
    EXPECT_EQ(plxconnect::makeDeviceModel().carrier_name, "Salt") << "over Wi-Fi the name still comes from the SIM";
}

TEST(PayloadModel, MeasuresAreNarrowedToSinglePrecisionAndLongitudeIsWrittenLast) {
    // Has more digits than a float can hold, so the narrowing really changes the value. A number
    // that is exact in single precision would let a missing conversion pass unnoticed.
    const double latitude = 47.37688671234567;
    auto payload = makePayloadModel(fix(latitude, 8.541694123456, winter, corelocation::CLFloor{3}));
    EXPECT_EQ(payload.latitude, static_cast<float>(latitude));
    EXPECT_EQ(payload.floor, 3);
    EXPECT_EQ(payload.horizontal_accuracy, 12.5f);
    EXPECT_EQ(payload.speed, 1.25f);

    plxconnect::RequestModel model = RequestBodyFactory::makeRequestModel(payload);
    auto body = json(model);
    const Value& written = body["payload"];
    // The list fixes the order in which the members are written as well as their names, so
    // reordering the encoding breaks this test even if no value changes.
    EXPECT_EQ(written.asDictionary()->keys(),
              (std::vector<std::string>{"altitude", "horizontal_accuracy", "vertical_accuracy", "latitude", "course",
                                        "floor", "speed", "timestamp", "longitude"}));
    // The JSON number is parsed as a double, so it is narrowed before the comparison. The text may
    // show fewer or more digits as long as it leads back to the same float.
    EXPECT_EQ(static_cast<float>(*written["latitude"].asDouble()), payload.latitude)
        << "the number reads back to the same single-precision value";
    EXPECT_EQ(static_cast<float>(*written["longitude"].asDouble()), payload.longitude);
    EXPECT_TRUE(written["floor"].isInteger());
    EXPECT_EQ(body.asDictionary()->keys().back(), "session_id");

    // A missing floor and floor 0 both give 0, so a reader of the payload cannot tell them apart.
    EXPECT_EQ(makePayloadModel(fix(1, 2, winter)).floor, 0) << "no floor information";
    EXPECT_EQ(makePayloadModel(fix(1, 2, winter, corelocation::CLFloor{0})).floor, 0);
}

// Covers both offsets of Zurich and the zero offset, which is written as "Z" and not as "+00:00".
TEST(PayloadModel, TheTimestampIsTheFixTimeWithTheZoneOffsetOrZ) {
    // 2023-11-14T22:13:20Z: an hour ahead in Zurich's winter.
    EXPECT_EQ(makePayloadModel(fix(1, 2, winter)).timestamp, "2023-11-14T23:13:20+01:00");
    // 150 days before 14 November is 17 June, still at 22:13:20 UTC. The summer offset of two
    // hours carries it past midnight to 00:13:20 on 18 June.
    const foundation::Date summer(winter.timeIntervalSinceReferenceDate - 150 * 86400.0);
    EXPECT_EQ(makePayloadModel(fix(1, 2, summer)).timestamp, "2023-06-18T00:13:20+02:00");
    foundation::TimeZone::setCurrent(foundation::TimeZone::gmt());
    // The fraction is cut off, not rounded: 20.75 seconds are written as 20.
    EXPECT_EQ(makePayloadModel(fix(1, 2, winter.addingTimeInterval(0.75))).timestamp, "2023-11-14T22:13:20Z");
    foundation::TimeZone::setCurrent(std::nullopt);
}

// Two payloads are equal when their measures match as floats, so the same position reported at a
// later time counts as the same payload.
TEST(PayloadModel, EqualityIgnoresTheTimestampAndComparesTheNarrowedValues) {
    const PayloadModel base = makePayloadModel(fix(47.3769, 8.5417, winter));
    struct Case {
        const char* name;
        PayloadModel other;
        bool equal;
    };
    // Near 47 neighbouring floats lie about 0.000004 apart, so adding 1e-9 vanishes in the
    // narrowing. Near 8.5 the spacing is about 0.000001, so a longitude step of 0.0001 survives.
    // The base has no floor and thus 0, which differs from 1.
    const Case cases[] = {
        {"another timestamp", makePayloadModel(fix(47.3769, 8.5417, winter.addingTimeInterval(90))), true},
        {"a latitude that narrows to the same value", makePayloadModel(fix(47.3769 + 1e-9, 8.5417, winter)), true},
        {"another floor", makePayloadModel(fix(47.3769, 8.5417, winter, corelocation::CLFloor{1})), false},
        {"another longitude", makePayloadModel(fix(47.3769, 8.5418, winter)), false},
        {"another altitude", makePayloadModel(fix(47.3769, 8.5417, winter, std::nullopt, 409)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base == c.other, c.equal);
    }
    PayloadModel nan = base;
    nan.speed = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(nan == nan) << "a NaN measure is unequal even to itself";
}

namespace {
// Needs a suite name of its own, because GoogleTest does not allow `TEST` and `TEST_F` in one
// suite and `RequestBody` already uses `TEST`.
class RequestBodyAfterSetup : public plxtest::PLXTest {};
}  // namespace

// The stored flag counts only under the manual method. With the system method or none, the section
// reports method 0 and no manual opt-out even though the flag was set to true.
TEST_F(RequestBodyAfterSetup, TheAppSectionFollowsTheOptoutMethod) {
    struct Case {
        std::optional<plxconnect::OptoutMethod> method;
        bool storedFlag;
        std::int64_t optoutMethod;
        bool manualOptout;
    };
    const Case cases[] = {
        {std::nullopt, true, 0, false},
        {plxconnect::OptoutMethod::system, true, 0, false},
        {plxconnect::OptoutMethod::manual, false, 1, false},
        {plxconnect::OptoutMethod::manual, true, 1, true},
    };
    const auto& sdk = plxconnect::PLXSDKManager::shared();
    for (const auto& c : cases) {
        sdk->setup("token", "de", c.method);
        drainNetwork();
        // Written anew for each case, after its setup, because the loop works on one shared
        // manager and a flag from the case before would otherwise decide the result.
        sdk->setManualOptout(c.storedFlag);
        auto app = plxconnect::makeAppModel("instance");
        EXPECT_EQ(app.optout_method, c.optoutMethod);
        EXPECT_EQ(app.manual_optout, c.manualOptout);
        EXPECT_EQ(app.language_code, "de");
    }
}

// Checks the round trip first, then a handwritten body with the optional parts missing, and last
// one whose sections lack their required members.
TEST(RequestBody, ABodyReadsBackFromItsJsonAndRequiredMembersMustBePresent) {
    auto model = RequestBodyFactory::makeRequestModel(makePayloadModel(fix(47.3769, 8.5417, winter)));
    auto text = foundation::JSONEncoder().encode(model).value();
    auto decoded = foundation::JSONDecoder().decode<plxconnect::RequestModel>(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value(), model);
    // Compared separately because payload equality leaves the timestamp out, so the check of the
    // whole model would not notice a lost or altered one.
    EXPECT_EQ(decoded.value().payload->timestamp, model.payload->timestamp);

    // The adjacent literals join into one JSON text. It mixes the tolerated forms: `build_number`
    // and `payload` are null, the locale section is empty, and `unknown` belongs to no member.
    const char* withNulls =
        R"({"app":{"app_instance_id":"X","location_permission":"0","manual_optout":false,)"
        R"("optout_method":0,"build_number":null},"device":{"carrier_type":"WIFI","model":"iPhone",)"
        R"("os":"ios","os_version":"17.2","ad_tracking_enabled":true,"user_interface_idiom":0},)"
        R"("locale":{},"payload":null,"session_id":"s","unknown":1})";
    auto lenient = foundation::JSONDecoder().decode<plxconnect::RequestModel>(std::string_view(withNulls));
    ASSERT_TRUE(lenient) << "optional members may be missing or null, unknown ones are ignored";
    EXPECT_EQ(lenient.value().app.build_number, std::nullopt);
    EXPECT_EQ(lenient.value().payload, std::nullopt);
    // All sections are there, yet decoding fails. The empty locale was accepted above, so it is
    // the empty app and device sections that lack required members.
    EXPECT_FALSE(foundation::JSONDecoder().decode<plxconnect::RequestModel>(
        std::string_view(R"({"app":{},"device":{},"locale":{},"session_id":"s"})")));
}

// Absent or null top-level members are fine, but a member that is present must have the right
// shape throughout; one bad part makes the whole answer fail.
TEST(ResponseModel, DecodingIsStrictAboutWhatIsPresent) {
    struct Case {
        const char* json;
        bool decodes;
    };
    // A configuration needs both `gps` and `keyword`, each complete. Types are not converted: 1 is
    // no boolean. A delay may be written 2.0, since that is a whole number, but 1.5 is refused.
    // Repeated and empty keywords pass, and unknown members are ignored at each level.
    const Case cases[] = {
        {R"({})", true},
        {R"({"keywords":null,"configuration":null})", true},
        {R"({"keywords":["a","a",""],"other":{"x":1}})", true},
        {R"({"configuration":{"gps":{"enabled":false,"x":1},"keyword":{"delays":[]},"y":2}})", true},
        {R"({"configuration":{"gps":{"enabled":true},"keyword":{"delays":[2.0]}}})", true},
        {R"([])", false},
        {R"({"keywords":"a"})", false},
        {R"({"keywords":["a",1]})", false},
        {R"({"configuration":{"gps":{"enabled":true}}})", false},
        {R"({"configuration":{"gps":null,"keyword":{"delays":[]}}})", false},
        {R"({"configuration":{"gps":{},"keyword":{"delays":[]}}})", false},
        {R"({"configuration":{"gps":{"enabled":1},"keyword":{"delays":[]}}})", false},
        {R"({"configuration":{"gps":{"enabled":true},"keyword":{"delays":[1.5]}}})", false},
        {R"({"configuration":{"gps":{"enabled":true},"keyword":{}}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(static_cast<bool>(foundation::JSONDecoder().decode<ResponseModel>(std::string_view(c.json))),
                  c.decodes);
    }
}

TEST(ResponseModel, EncodingWritesOnlyThePresentMembers) {
    ResponseModel answer;
    EXPECT_EQ(foundation::JSONEncoder().encode(answer).value().toString(), "{}");
    // The inner braces fill the two nested sections in order: GPS enabled, then the keyword delays
    // 500 and 2500.
    answer.configuration = plxconnect::ConfigurationModel{{true}, {{500, 2500}}};
    answer.keywords = std::vector<std::string>{"haus"};
    auto text = foundation::JSONEncoder().encode(answer).value();
    EXPECT_EQ(foundation::JSONDecoder().decode<ResponseModel>(text).value(), answer);
}
