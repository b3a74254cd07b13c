/*
 * Pins down the default request headers, from the one-time token up to a filled request. A moment
 * becomes a counter of 60-second steps, and that counter together with the user agent and the
 * version field becomes the X-App-Id token; the two texts are also sent as headers of their own.
 * The tests feed in device, uname, bundle and clock values through shared overrides, so those must
 * be in place before the generators read them. The version field is formed once, so the bundle
 * fixture has to come before the first request for it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Modules/QMNetwork/Sources/QMNetwork/HttpHeadersGenerator.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/OTPGenerator.hpp"
#include "Modules/QMNetwork/Sources/QMNetwork/UserAgentGenerator.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Date.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/Foundation/Uname.hpp"
#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "TestSupport/Harness.hpp"

namespace {

namespace fs = std::filesystem;
using foundation::Date;
using foundation::Value;
using qmnetwork::HttpHeadersGenerator;
using qmnetwork::OTPGenerator;
using qmnetwork::UserAgentGenerator;
using uikit::UIUserInterfaceIdiom;

// Vectors computed apart from this code (Python's hmac module) for the key below.
constexpr std::string_view testKey = "test-key-of-21-bytes!";
constexpr std::string_view testAgent = "Agent/1.0";
constexpr std::string_view testVersion = "Quelmo/1.0/iPhone/iOS/7";

TEST(OTPGenerator, CounterRoundsUpToTheNextStep) {
    const struct {
        double secondsSince1970;
        std::uint64_t counter;
    } cases[] = {
        {0, 0},   {0.001, 1}, {60, 1},   {60.5, 2},   {119.999, 2},
        {120, 2}, {120.5, 3}, {-120, 2}, {-120.5, 3}, {1'700'000'000, 28'333'334},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OTPGenerator::counter(Date::withTimeIntervalSince1970(c.secondsSince1970), 60), c.counter)
            << c.secondsSince1970;
    }
}

// The counter is passed in directly, so these vectors depend neither on a clock nor on the
// rounding. Tokens are compared as decimal text, whose length runs from 6 to 10 digits over the
// four counters.
TEST(OTPGenerator, TokenIsTheTruncatedHmacOfAgentVersionAndCounter) {
    const struct {
        std::uint64_t counter;
        const char* token;
    } vectors[] = {
        {0, "256971053"},
        {1, "1999170711"},
        {2, "86863392"},
        // Few digits are sent as they are, never padded.
        {28'333'333, "943130"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(OTPGenerator::token(testKey, testAgent, testVersion, v.counter), v.token) << v.counter;
    }
}

TEST(OTPGenerator, TokenOfADateUsesTheBuildKeyAndItsCounterStep) {
    // Only the length of the seed is checked, and the expected tokens below are made from the seed
    // itself, so they hold for whichever key the build carries.
    const std::string key = OTPGenerator::seed();
    EXPECT_EQ(key.size(), 21u);
    const OTPGenerator generator("UA", "V");
    EXPECT_EQ(generator.newTokenGenerationIntervalInSeconds(), 60);
    // 7200 seconds are exactly 120 steps, so this moment still has counter 120. Half a second more
    // rounds up to 121, and 1 and 59 seconds past the step share counter 121 and therefore one
    // token.
    const Date onStep = Date::withTimeIntervalSince1970(120 * 60);
    EXPECT_EQ(generator.generateToken(onStep), OTPGenerator::token(key, "UA", "V", 120));
    EXPECT_EQ(generator.generateToken(onStep.addingTimeInterval(0.5)), OTPGenerator::token(key, "UA", "V", 121));
    EXPECT_EQ(generator.generateToken(onStep.addingTimeInterval(59)),
              generator.generateToken(onStep.addingTimeInterval(1)));
    // Before 1970 the absolute number of seconds counts.
    EXPECT_EQ(generator.generateToken(Date::withTimeIntervalSince1970(-120 * 60)), generator.generateToken(onStep));
}

// The cipher is made with the same XOR that decode applies, so the second pass restores the key.
// The first byte, 't' (0x74), becomes 0x2E under 0x5A, and 0x2E under 0x5A is 0x74 again; byte 3
// starts over at the first pad byte.
TEST(OTPGenerator, DecodeXorsWithThePadCyclically) {
    const std::vector<std::uint8_t> pad{0x5A, 0x01, 0xFF};
    std::vector<std::uint8_t> cipher;
    for (std::size_t i = 0; i < testKey.size(); ++i) {
        cipher.push_back(static_cast<std::uint8_t>(testKey[i]) ^ pad[i % pad.size()]);
    }
    EXPECT_EQ(OTPGenerator::decode(cipher, pad), testKey);
    // An empty pad has no byte to XOR with, and the input comes back unchanged.
    EXPECT_EQ(OTPGenerator::decode(std::vector<std::uint8_t>{'a', 'b'}, {}), "ab");
    // Bytes that are no UTF-8 become the replacement character.
    EXPECT_EQ(OTPGenerator::decode(std::vector<std::uint8_t>{'a', 0xFF, 0xC3, 0xBC, 0xC3}, {}),
              "a\xEF\xBF\xBD\xC3\xBC\xEF\xBF\xBD");
    EXPECT_EQ(OTPGenerator::salt().size(), 32u);
    // Equal addresses show that salt returns a reference to one stored object and does not build a
    // new one for the second call.
    EXPECT_EQ(&OTPGenerator::salt(), &OTPGenerator::salt());
}

// Of the idioms tried here only phone gives iPhone, and the rest, carPlay and unspecified
// included, give iPad. A missing version or build leaves a dash in its place, so the field keeps
// its five parts.
TEST(VersionField, ComposesBundleValuesAndDeviceKind) {
    const Value::Dictionary full{{"CFBundleShortVersionString", Value("7.4.1")}, {"CFBundleVersion", Value("1234")}};
    const Value::Dictionary noBuild{{"CFBundleShortVersionString", Value("7.4.1")}};
    // The integer 7 and the boolean are present but are not text; they count as missing and are
    // not converted.
    const Value::Dictionary notText{{"CFBundleShortVersionString", Value(std::int64_t{7})},
                                    {"CFBundleVersion", Value(true)}};
    const struct {
        const Value::Dictionary* info;
        UIUserInterfaceIdiom idiom;
        const char* expected;
    } cases[] = {
        {&full, UIUserInterfaceIdiom::phone, "Quelmo/7.4.1/iPhone/iOS/1234"},
        {&full, UIUserInterfaceIdiom::pad, "Quelmo/7.4.1/iPad/iOS/1234"},
        {&full, UIUserInterfaceIdiom::tv, "Quelmo/7.4.1/iPad/iOS/1234"},
        {&full, UIUserInterfaceIdiom::mac, "Quelmo/7.4.1/iPad/iOS/1234"},
        {&full, UIUserInterfaceIdiom::unspecified, "Quelmo/7.4.1/iPad/iOS/1234"},
        {&noBuild, UIUserInterfaceIdiom::phone, "Quelmo/7.4.1/iPhone/iOS/-"},
        {&notText, UIUserInterfaceIdiom::phone, "Quelmo/-/iPhone/iOS/-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HttpHeadersGenerator::makeVersionField(*c.info, c.idiom), c.expected);
    }
    EXPECT_EQ(HttpHeadersGenerator::makeVersionField({}, UIUserInterfaceIdiom::carPlay), "Quelmo/-/iPad/iOS/-");
}

// Trailing NULs, tabs and line ends are dropped while a leading space stays. Text with a non-ASCII
// character turns into a dash as a whole, but an empty field stays empty.
TEST(UserAgent, DecodesUnameFields) {
    using namespace std::string_literals;
    // The s suffix keeps the three NULs inside the string. Passed as a plain literal, the text
    // would end at the first NUL and there would be nothing to strip.
    EXPECT_EQ(UserAgentGenerator::decodeUnameField("iPhone14,2\0\0\0"s), "iPhone14,2");
    EXPECT_EQ(UserAgentGenerator::decodeUnameField("\t x86_64\n"s), " x86_64");
    EXPECT_EQ(UserAgentGenerator::decodeUnameField("Gerät"), "-");
    EXPECT_EQ(UserAgentGenerator::decodeUnameField(""), "");
}

// The parts are app, machine, system, CFNetwork and Darwin, joined by single spaces. No main
// bundle is set up in this test, and the app and CFNetwork parts are expected as dashes.
TEST(UserAgent, JoinsFivePartsWithMissingValuesAsDash) {
    using namespace std::string_literals;
    foundation::UnameInfo uname = foundation::UnameInfo::system();
    uname.machine = "iPhone14,2\0\0"s;
    uname.release = "23.1.0";
    foundation::UnameInfo::setOverride(uname);
    auto& device = uikit::UIDevice::currentDevice();
    device.setSystemName("iOS");
    device.setSystemVersion("17.1");

    const UserAgentGenerator generator;
    EXPECT_EQ(generator.appNameAndVersion(), "-/-");
    EXPECT_EQ(generator.cfNetworkVersion(), "CFNetwork/-");
    EXPECT_EQ(generator.description(), "-/- iPhone14,2 iOS/17.1 CFNetwork/- Darwin/23.1.0");

    // The generator made before this second override gives the new text, so description reads
    // uname again and keeps no earlier copy. The lone 0xC3 begins a UTF-8 sequence that never
    // ends, and the whole release becomes a dash.
    uname.machine = "Gerät";
    uname.release = "6.1\xC3";
    foundation::UnameInfo::setOverride(uname);
    EXPECT_EQ(generator.description(), "-/- - iOS/17.1 CFNetwork/- Darwin/-");
    // The override is not bound to this test's scope, so it is taken off before leaving.
    foundation::UnameInfo::setOverride(std::nullopt);
}

// A main bundle with a name and a short version but no build number, and the
// URL-loading bundle inside it.
void useMainBundleFixture() {
    // A failed ASSERT returns from this helper only, which is why the caller wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    const fs::path root = fs::path(quelmo::test::testHome()) / "App.app";
    fs::create_directories(root / "CFNetwork.bundle");
    const Value::Dictionary app{{"CFBundleName", Value("Quelmo")}, {"CFBundleShortVersionString", Value("7.4.1")}};
    ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(Value(app), (root / "Info.plist").string(),
                                                                         foundation::PropertyListFormat::xml)
                    .ok());
    const Value::Dictionary loading{{"CFBundleIdentifier", Value("com.apple.CFNetwork")},
                                    {"CFBundleShortVersionString", Value("1494.0.7")}};
    ASSERT_TRUE(
        foundation::PropertyListSerialization::writePropertyList(
            Value(loading), (root / "CFNetwork.bundle/Info.plist").string(), foundation::PropertyListFormat::xml)
            .ok());
    // Set last, when both property lists are on disk, so a lookup of the main bundle finds it
    // complete.
    foundation::ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_MAIN_BUNDLE", root.string());
}

TEST(HttpHeadersGenerator, ReadsTheMainBundleAndDeviceOnce) {
    ASSERT_NO_FATAL_FAILURE(useMainBundleFixture());
    // Fixture and idiom must be set before the first versionField call in the process, because the
    // text formed then stays. An earlier call would have fixed other values, and both expectations
    // on the field would fail.
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::pad);
    EXPECT_EQ(HttpHeadersGenerator::versionField(), "Quelmo/7.4.1/iPad/iOS/-");
    // Formed once: a later change of the device is not seen.
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
    EXPECT_EQ(HttpHeadersGenerator::versionField(), "Quelmo/7.4.1/iPad/iOS/-");

    const UserAgentGenerator generator;
    EXPECT_EQ(generator.appNameAndVersion(), "Quelmo/7.4.1");
    EXPECT_EQ(generator.cfNetworkVersion(), "CFNetwork/1494.0.7");
    // Only the start is compared, since the rest comes from device and uname values this test does
    // not set.
    EXPECT_TRUE(generator.description().starts_with("Quelmo/7.4.1 ")) << generator.description();
}

TEST(HttpHeadersGenerator, GivesExactlyTheThreeHeadersWithTheTokenOfTheMoment) {
    auto& clock = quelmo::test::useManualClock();
    const HttpHeadersGenerator generator;
    const auto first = generator.asDictionary();
    ASSERT_EQ(first.size(), 3u);
    const std::string userAgent = generator.userAgentGenerator->description();
    EXPECT_EQ(first.at("User-Agent"), userAgent);
    EXPECT_EQ(first.at("X-App-Version"), HttpHeadersGenerator::versionField());
    // Builds the token a second time from the two other header values. The manual clock stands
    // still in between, so both computations see the same counter.
    const OTPGenerator otp(userAgent, HttpHeadersGenerator::versionField());
    EXPECT_EQ(first.at("X-App-Id"), otp.generateToken(foundation::Date::now()));

    // Same counter step, same token; the next step brings the token of the next counter.
    const std::uint64_t step = OTPGenerator::counter(foundation::Date::now(), 60);
    // Seconds left until the counter changes. At second 90 the counter is 2 and 30 seconds remain;
    // moving 15 gives 105, still counter 2, and the 60 after that give 165, counter 3. Exactly on
    // a step nothing remains, the first move is skipped, and 60 more seconds still raise the
    // counter by one.
    const double untilStepEnd = static_cast<double>(step) * 60 - foundation::Date::now().timeIntervalSince1970();
    if (untilStepEnd > 0) clock.advance(untilStepEnd / 2);
    EXPECT_EQ(generator.asDictionary().at("X-App-Id"), first.at("X-App-Id"));
    clock.advance(60);
    EXPECT_EQ(generator.asDictionary().at("X-App-Id"),
              OTPGenerator::token(OTPGenerator::seed(), userAgent, HttpHeadersGenerator::versionField(),
                                  OTPGenerator::counter(foundation::Date::now(), 60)));
    EXPECT_EQ(OTPGenerator::counter(foundation::Date::now(), 60), step + 1);
}

// The manual clock does not move here, so the token written into each request equals the one in
// expected. With a running clock a step could end between the calls.
TEST(HttpHeadersGenerator, WritesTheSameFieldsIntoARequestJoiningOnesPresent) {
    quelmo::test::useManualClock();
    const HttpHeadersGenerator generator;
    const auto expected = generator.asDictionary();

    foundation::URLRequest fresh(std::nullopt);
    HttpHeadersGenerator::addDefaultFields(fresh);
    EXPECT_EQ((qmnetwork::HeaderFields(fresh.allHTTPHeaderFields().begin(), fresh.allHTTPHeaderFields().end())),
              expected);

    // A name present already, in any case, gets the value after a comma; the others are set.
    foundation::URLRequest present(std::nullopt);
    // The lower-case name matches User-Agent, so the new value is appended and no second field
    // appears. That leaves four names at the end: this one, X-Other, X-App-Id and X-App-Version.
    present.setValue("first", "user-agent");
    present.setValue("1", "X-Other");
    generator.addTo(present);
    EXPECT_EQ(present.valueForHTTPHeaderField("User-Agent"), "first, " + expected.at("User-Agent"));
    EXPECT_EQ(present.valueForHTTPHeaderField("X-App-Id"), expected.at("X-App-Id"));
    EXPECT_EQ(present.valueForHTTPHeaderField("X-App-Version"), expected.at("X-App-Version"));
    EXPECT_EQ(present.allHTTPHeaderFields().size(), 4u);
}

}  // namespace
