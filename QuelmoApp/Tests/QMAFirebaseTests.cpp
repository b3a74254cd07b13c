#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebase.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/QMAFirebaseRemoteConfigApplicationService.hpp"
#include "QuelmoApp/Classes/Core/RemoteConfig/RemoteConfigService.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/QMDRemoteConfigOverrideSource.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using foundation::Value;
using quelmoapp::QMAFirebase;
using Status = remoteconfig::RemoteConfigFetchStatus;

double nowSeconds() { return foundation::Clock::current().now().timeIntervalSince1970(); }

/// A remote-configuration client that answers from a script, on a background queue.
class ScriptedRemoteConfigClient final : public quelmoapp::QMARemoteConfigClient {
public:
    struct Answer {
        Status status;
        foundation::ErrorPtr error;
    };
    std::deque<Answer> fetchAnswers;
    std::vector<double> fetchTimes;
    std::vector<double> fetchExpirations;
    int plainFetches = 0;
    std::map<std::string, std::string> activeValues;
    std::map<std::string, std::string> fetchedValues;
    foundation::ErrorPtr activationError;
    int activations = 0;
    std::optional<foundation::Date> lastFetch;
    std::vector<Value::Dictionary> defaultsSet;
    std::vector<int> coreLogLevels;

    void configureCore(int logLevel) override { coreLogLevels.push_back(logLevel); }
    void setDefaults(const Value::Dictionary& defaults) override { defaultsSet.push_back(defaults); }
    remoteconfig::RemoteConfigValue configValueForKey(const std::string& key) const override {
        if (auto found = activeValues.find(key); found != activeValues.end())
            return {found->second, remoteconfig::RemoteConfigSource::remote};
        if (!defaultsSet.empty()) {
            if (const Value* value = defaultsSet.back().find(key)) {
                if (value->kind() == Value::Kind::boolean)
                    return {*value->asBool() ? "1" : "0", remoteconfig::RemoteConfigSource::default_};
                if (value->isNumber())
                    return {std::to_string(value->asInt64().value_or(0)), remoteconfig::RemoteConfigSource::default_};
                return {value->stringOr(""), remoteconfig::RemoteConfigSource::default_};
            }
        }
        return {};
    }
    std::optional<foundation::Date> lastFetchTime() const override { return lastFetch; }
    void fetchWithExpirationDuration(double expiration,
                                     remoteconfig::RemoteConfig::FetchCompletion completion) override {
        fetchTimes.push_back(nowSeconds());
        fetchExpirations.push_back(expiration);
        answer(std::move(completion));
    }
    void fetch(remoteconfig::RemoteConfig::FetchCompletion completion) override {
        ++plainFetches;
        answer(std::move(completion));
    }
    void activate(remoteconfig::RemoteConfig::ActivateCompletion completion) override {
        ++activations;
        if (!activationError) activeValues = fetchedValues;
        foundation::DispatchQueue::global()->async(
            [completion = std::move(completion), error = activationError]() mutable { completion(true, error); });
    }

private:
    void answer(remoteconfig::RemoteConfig::FetchCompletion completion) {
        Answer next{Status::failure, foundation::NSError::withDescription("Scripted", 1, "no answer scripted")};
        if (!fetchAnswers.empty()) {
            next = fetchAnswers.front();
            fetchAnswers.pop_front();
        }
        foundation::DispatchQueue::global()->async(
            [completion = std::move(completion), next]() mutable { completion(next.status, next.error); });
    }
};

foundation::ErrorPtr scriptedError(const std::string& text) {
    return foundation::NSError::withDescription("Scripted", 7, text);
}

class QMAFirebaseTest : public ::testing::Test {
protected:
    void SetUp() override { clock = &quelmo::test::useManualClock(); }

    /// Points the main bundle at a folder holding `defaults` as the configuration resource.
    void useDefaultsResource(const Value& defaults) {
        const auto folder = quelmo::test::testHome() + "/bundle";
        ASSERT_TRUE(foundation::FileManager::defaultManager().createDirectory(folder, true).ok());
        auto data = foundation::PropertyListSerialization::data(defaults, foundation::PropertyListFormat::xml);
        ASSERT_TRUE(data.ok());
        ASSERT_TRUE(foundation::FileManager::defaultManager()
                        .writeAtomically(folder + "/QuelmoApp-FirebaseRemoteConfig.plist", data.value().toString())
                        .ok());
        foundation::ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_MAIN_BUNDLE", folder);
    }

    std::shared_ptr<QMAFirebase> makeFirebase() { return std::make_shared<QMAFirebase>(client); }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<ScriptedRemoteConfigClient> client = std::make_shared<ScriptedRemoteConfigClient>();
};

Value oneGroup(Value::Dictionary parameters) {
    return Value(Value::Dictionary{{"Group", Value(Value::Dictionary{{"Sub", Value(std::move(parameters))}})}});
}

TEST_F(QMAFirebaseTest, SixThrottledAnswersGiveSixFetchesTwoSecondsApartThenTheCycleEnds) {
    quelmoapptest::useApplicationMainBundle();
    for (int i = 0; i < 6; ++i) client->fetchAnswers.push_back({Status::throttled, scriptedError("throttled")});
    auto firebase = makeFirebase();
    firebase->setupFirebase();
    const double start = nowSeconds();
    firebase->fetchFirebaseRemoteConfigWith(6, "Cold Launch!");
    clock->advance(60);
    ASSERT_EQ(client->fetchTimes.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(client->fetchTimes[i] - start, 2.0 * static_cast<double>(i)) << i;
    EXPECT_EQ(firebase->fetchFirebaseRemoteConfigCallCounter(), 0u);
    EXPECT_FALSE(firebase->hasFirebaseRemoteConfigFetchBlock());
    EXPECT_EQ(client->activations, 0);
    EXPECT_EQ(firebase->basicAppStartType(), "Cold Launch!");
    // The fetch asks with the expiry read from the defaults.
    EXPECT_EQ(client->fetchExpirations.front(), 3600);
}

TEST_F(QMAFirebaseTest, AFailureOrNoFetchYetStopsTheCycleAtOneFetch) {
    quelmoapptest::useApplicationMainBundle();
    for (auto status : {Status::failure, Status::noFetchYet}) {
        client->fetchTimes.clear();
        client->fetchAnswers = {{status, scriptedError("failed")}, {Status::success, nullptr}};
        auto firebase = makeFirebase();
        firebase->setupFirebase();
        firebase->fetchFirebaseRemoteConfigWith(6, "Warm Launch!");
        clock->advance(30);
        EXPECT_EQ(client->fetchTimes.size(), 1u);
        EXPECT_EQ(firebase->fetchFirebaseRemoteConfigCallCounter(), 0u);
        EXPECT_FALSE(firebase->hasFirebaseRemoteConfigFetchBlock());
    }
}

TEST_F(QMAFirebaseTest, ASuccessActivatesRereadsTheExpiryAndPostsTheNotification) {
    quelmoapptest::useApplicationMainBundle();
    client->fetchAnswers = {{Status::throttled, scriptedError("throttled")}, {Status::success, nullptr}};
    client->fetchedValues = {{"RC_ExpirationSeconds", "120"}, {"newStartScreenEnabled", "true"}};
    int posted = 0;
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(quelmoapp::FirebaseNotificationRemoteDataReadSuccessfully), nullptr, nullptr,
        [&posted](const foundation::Notification&) { ++posted; });
    auto firebase = makeFirebase();
    firebase->setupFirebase();
    EXPECT_FALSE(firebase->newStartScreenEnabled());
    firebase->fetchFirebaseRemoteConfigWith(6, "Cold Launch!");
    clock->advance(10);
    EXPECT_EQ(client->fetchTimes.size(), 2u);
    EXPECT_EQ(client->activations, 1);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(firebase->expirationInSeconds(), 120);
    EXPECT_FALSE(firebase->hasFirebaseRemoteConfigFetchBlock());
    EXPECT_TRUE(firebase->newStartScreenEnabled());
}

TEST_F(QMAFirebaseTest, AnActivationErrorPostsNothingAndKeepsTheHandler) {
    quelmoapptest::useApplicationMainBundle();
    client->fetchAnswers = {{Status::success, nullptr}};
    client->activationError = scriptedError("activation failed");
    int posted = 0;
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(quelmoapp::FirebaseNotificationRemoteDataReadSuccessfully), nullptr, nullptr,
        [&posted](const foundation::Notification&) { ++posted; });
    auto firebase = makeFirebase();
    firebase->setupFirebase();
    firebase->fetchFirebaseRemoteConfigWith(6, "Cold Launch!");
    clock->advance(10);
    EXPECT_EQ(client->activations, 1);
    EXPECT_EQ(posted, 0);
    EXPECT_TRUE(firebase->hasFirebaseRemoteConfigFetchBlock());
    EXPECT_EQ(firebase->expirationInSeconds(), 3600);
}

TEST_F(QMAFirebaseTest, ExpiryIsStrictlyBeforeNow) {
    quelmoapptest::useApplicationMainBundle();
    auto firebase = makeFirebase();
    firebase->setupFirebase();
    ASSERT_EQ(firebase->expirationInSeconds(), 3600);
    // Never fetched counts as time 0: long expired.
    EXPECT_TRUE(firebase->checkExpirationTimeFirebaseRemoteConfig());
    const struct {
        double lastFetchAgo;
        bool expired;
    } cases[] = {{3601, true}, {3600, false}, {3599, false}};
    for (const auto& c : cases) {
        client->lastFetch = foundation::Date::withTimeIntervalSince1970(nowSeconds() - c.lastFetchAgo);
        EXPECT_EQ(firebase->checkExpirationTimeFirebaseRemoteConfig(), c.expired) << c.lastFetchAgo;
    }
}

TEST_F(QMAFirebaseTest, TheDefaultsAreFlattenedWithArraysAndDictionariesAsPrettyJSON) {
    useDefaultsResource(Value(Value::Dictionary{
        {"First",
         Value(Value::Dictionary{{"A", Value(Value::Dictionary{{"text", Value("hello")}, {"count", Value(3)}})}})},
        {"Second", Value(Value::Dictionary{
                       {"B", Value(Value::Dictionary{{"list", Value(Value::Array{Value(1), Value("two")})},
                                                     {"object", Value(Value::Dictionary{{"k", Value(true)}})}})}})},
    }));
    auto firebase = makeFirebase();
    EXPECT_TRUE(firebase->setupFirebaseRemoteConfigVariables());
    ASSERT_EQ(client->defaultsSet.size(), 1u);
    const auto& defaults = client->defaultsSet.front();
    EXPECT_EQ(defaults.size(), 4u);
    EXPECT_EQ(defaults.find("text")->stringOr(""), "hello");
    EXPECT_EQ(defaults.find("count")->asInt64(), 3);
    for (const char* key : {"list", "object"}) {
        const auto text = defaults.find(key)->stringOr("");
        EXPECT_NE(text.find('\n'), std::string::npos) << key << " is pretty-printed";
        auto parsed = foundation::JSONSerialization::jsonObject(text);
        ASSERT_TRUE(parsed.ok()) << key;
    }
    EXPECT_EQ(foundation::JSONSerialization::jsonObject(defaults.find("list")->stringOr("")).value(),
              Value(Value::Array{Value(1), Value("two")}));
}

TEST_F(QMAFirebaseTest, AMalformedResourceGivesNoDefaultsAndLeavesTheOverridesAlone) {
    const struct {
        const char* name;
        Value resource;
    } cases[] = {
        {"a key in two groups",
         Value(Value::Dictionary{
             {"One", Value(Value::Dictionary{{"S", Value(Value::Dictionary{{"ABshared", Value(true)}})}})},
             {"Two", Value(Value::Dictionary{{"S", Value(Value::Dictionary{{"ABshared", Value(false)}})}})}})},
        {"a group that is no dictionary", Value(Value::Dictionary{{"One", Value("text")}})},
        {"a sub-group that is no dictionary",
         Value(Value::Dictionary{{"One", Value(Value::Dictionary{{"S", Value(Value::Array{})}})}})},
    };
    auto& store = quelmodal::QMDRemoteConfigOverrideSource::sharedInstance();
    for (const auto& c : cases) {
        store.addOverrideEntry(quelmodal::QMDRemoteConfigOverrideEntry::initWithName("ABunrelated"));
        useDefaultsResource(c.resource);
        client->defaultsSet.clear();
        auto firebase = makeFirebase();
        EXPECT_FALSE(firebase->setupFirebaseRemoteConfigVariables()) << c.name;
        EXPECT_TRUE(client->defaultsSet.empty()) << c.name;
        EXPECT_NE(store.overrideEntryForParameterName("ABunrelated"), nullptr) << c.name;
        EXPECT_EQ(store.overrideEntryForParameterName("ABshared"), nullptr) << c.name;
    }
}

TEST_F(QMAFirebaseTest, TheOverrideStoreKeepsOneEntryPerNumericABDefault) {
    auto& store = quelmodal::QMDRemoteConfigOverrideSource::sharedInstance();
    auto kept = quelmodal::QMDRemoteConfigOverrideEntry::initWithName("ABkept");
    kept->setBoolValue(true);
    kept->setIsActive(true);
    store.addOverrideEntry(kept);
    store.addOverrideEntry(quelmodal::QMDRemoteConfigOverrideEntry::initWithName("ABtext"));
    store.addOverrideEntry(quelmodal::QMDRemoteConfigOverrideEntry::initWithName("ABgone"));
    useDefaultsResource(oneGroup({{"ABkept", Value(false)},
                                  {"ABnew", Value(1)},
                                  {"ABoff", Value(0.0)},
                                  {"ABtext", Value("1")},
                                  {"A", Value(true)},
                                  {"abLower", Value(true)},
                                  {"plainFlag", Value(true)}}));
    auto firebase = makeFirebase();
    ASSERT_TRUE(firebase->setupFirebaseRemoteConfigVariables());

    // What was written is what a fresh store reads back from the file.
    quelmodal::QMDRemoteConfigOverrideSource reread;
    EXPECT_EQ(reread.allParameterNames(), (std::vector<std::string>{"ABkept", "ABnew", "ABoff"}));
    auto keptAgain = reread.overrideEntryForParameterName("ABkept");
    ASSERT_NE(keptAgain, nullptr);
    EXPECT_TRUE(keptAgain->isActive());
    EXPECT_TRUE(keptAgain->boolValue()) << "an existing entry keeps its value even when the default differs";
    auto created = reread.overrideEntryForParameterName("ABnew");
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(created->isActive());
    EXPECT_TRUE(created->boolValue());
    ASSERT_NE(reread.overrideEntryForParameterName("ABoff"), nullptr);
    EXPECT_FALSE(reread.overrideEntryForParameterName("ABoff")->boolValue());
}

TEST_F(QMAFirebaseTest, AMissingResourceInstallsEmptyDefaultsAndClearsTheOverrides) {
    foundation::ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_MAIN_BUNDLE",
                                                                  quelmo::test::testHome() + "/no-bundle");
    auto& store = quelmodal::QMDRemoteConfigOverrideSource::sharedInstance();
    store.addOverrideEntry(quelmodal::QMDRemoteConfigOverrideEntry::initWithName("ABold"));
    auto firebase = makeFirebase();
    EXPECT_TRUE(firebase->setupFirebaseRemoteConfigVariables());
    ASSERT_EQ(client->defaultsSet.size(), 1u);
    EXPECT_EQ(client->defaultsSet.front().size(), 0u);
    EXPECT_TRUE(store.allParameterNames().empty());
}

TEST_F(QMAFirebaseTest, TheWarmStartRearmsOrRunsTheWholeSetUpAgain) {
    quelmoapptest::useApplicationMainBundle();
    auto firebase = makeFirebase();
    firebase->setupFirebase();
    firebase->setFetchFirebaseRemoteConfigCallCounter(0);
    firebase->setupFirebaseRemoteConfigForWarmStart();
    EXPECT_EQ(firebase->fetchFirebaseRemoteConfigCallCounter(), 6u);
    EXPECT_TRUE(firebase->hasFirebaseRemoteConfigFetchBlock());
    EXPECT_EQ(client->defaultsSet.size(), 1u) << "the defaults stay as they were";

    // An expiry of 0 (none in the defaults or the fetched values) sets everything up again.
    client->activeValues["RC_ExpirationSeconds"] = "0";
    firebase->setupFirebaseRemoteConfig();
    ASSERT_EQ(firebase->expirationInSeconds(), 0);
    const auto setsBefore = client->defaultsSet.size();
    firebase->setupFirebaseRemoteConfigForWarmStart();
    EXPECT_EQ(client->defaultsSet.size(), setsBefore + 1);
    EXPECT_TRUE(firebase->hasFirebaseRemoteConfigFetchBlock());
}

TEST_F(QMAFirebaseTest, TheApplicationServiceFetchesOnlyWhenExpiredWithTheLaunchLabel) {
    quelmoapptest::useApplicationMainBundle();
    auto application = uikit::UIApplication::create();
    auto firebase = makeFirebase();
    firebase->setupFirebase();
    client->fetchAnswers = {{Status::failure, scriptedError("down")}, {Status::failure, scriptedError("down")}};
    quelmoapp::QMAFirebaseRemoteConfigApplicationService service(firebase);

    EXPECT_TRUE(service.applicationWillFinishLaunchingWithOptions(*application, {}));
    clock->advance(1);
    EXPECT_EQ(client->fetchTimes.size(), 1u);
    EXPECT_EQ(firebase->basicAppStartType(), "Cold Launch!");

    client->lastFetch = foundation::Date::withTimeIntervalSince1970(nowSeconds());
    service.applicationWillEnterForeground(*application);
    clock->advance(1);
    EXPECT_EQ(client->fetchTimes.size(), 1u) << "fresh values are not fetched again";
    EXPECT_TRUE(firebase->hasFirebaseRemoteConfigFetchBlock()) << "the foreground re-arms the cycle";

    clock->advance(3601);
    service.applicationWillEnterForeground(*application);
    clock->advance(1);
    EXPECT_EQ(client->fetchTimes.size(), 2u);
    EXPECT_EQ(firebase->basicAppStartType(), "Warm Launch!");

    service.applicationDidEnterBackground(*application);
    EXPECT_EQ(foundation::NotificationCenter::defaultCenter()->observerCount(), 0u);
}

TEST_F(QMAFirebaseTest, EachFlagReadsItsOwnKey) {
    const struct {
        const char* key;
        std::function<bool(const QMAFirebase&)> read;
    } flags[] = {
        {"ndpSurveyEnabled", [](const QMAFirebase& f) { return f.ndpSurveyEnabled(); }},
        {"QMAVelmarTrackingSdkDisabledFlag", [](const QMAFirebase& f) { return f.isVelmarTrackingDisabled(); }},
        {"createAdsURLEnabled", [](const QMAFirebase& f) { return f.createAdsURLEnabled(); }},
        {"userAccountEnabled", [](const QMAFirebase& f) { return f.userAccountEnabled(); }},
        {"syncAlertsEnabled", [](const QMAFirebase& f) { return f.syncAlertsEnabled(); }},
        {"sneakyAlertsEnabled", [](const QMAFirebase& f) { return f.sneakyAlertsEnabled(); }},
        {"newStartScreenEnabled", [](const QMAFirebase& f) { return f.newStartScreenEnabled(); }},
        {"sellerLeadEnabled", [](const QMAFirebase& f) { return f.sellerLeadEnabled(); }},
        {"datadogTrackingEnabled", [](const QMAFirebase& f) { return f.datadogTrackingEnabled(); }},
        {"financialAdvisoryEnabled", [](const QMAFirebase& f) { return f.financialAdvisoryEnabled(); }},
        {"newLocationScreenEnabled", [](const QMAFirebase& f) { return f.newLocationScreenEnabled(); }},
    };
    useDefaultsResource(Value(Value::Dictionary{}));
    foundation::ProcessInfo::processInfo().setOperatingSystemVersion(foundation::OperatingSystemVersion{17, 0, 0});
    auto firebase = makeFirebase();
    firebase->setupFirebase();
    for (const auto& flag : flags) {
        client->activeValues = {{flag.key, "true"}};
        for (const auto& other : flags)
            EXPECT_EQ(other.read(*firebase), std::string(other.key) == flag.key) << other.key << " with " << flag.key;
    }
    const struct {
        const char* key;
        std::function<std::optional<std::string>(const QMAFirebase&)> read;
    } texts[] = {
        {"HomefeedSpotlightItems", [](const QMAFirebase& f) { return f.HomefeedSpotlightItems(); }},
        {"privacyPolicyUpdateNotice", [](const QMAFirebase& f) { return f.privacyPolicyUpdateNotice(); }},
        {"companyName", [](const QMAFirebase& f) { return f.companyName(); }},
    };
    client->activeValues.clear();
    for (const auto& text : texts) EXPECT_EQ(text.read(*firebase), std::string()) << text.key << " of no value";
    for (const auto& text : texts) client->activeValues[text.key] = std::string("value of ") + text.key;
    for (const auto& text : texts) EXPECT_EQ(text.read(*firebase), std::string("value of ") + text.key);
    EXPECT_EQ(firebase->remoteConfigStringValue("unknown"), "");
    EXPECT_FALSE(firebase->remoteConfigBoolValue("unknown"));
    client->activeValues = {{"count", "42"}, {"negative", "-3"}, {"word", "many"}};
    EXPECT_EQ(firebase->remoteConfigIntegerValue("count"), 42u);
    EXPECT_EQ(firebase->remoteConfigIntegerValue("negative"), 0u);
    EXPECT_EQ(firebase->remoteConfigIntegerValue("word"), 0u);
}

TEST_F(QMAFirebaseTest, TheNewLocationScreenIsOffBelowSystemVersion15WithoutAsking) {
    useDefaultsResource(Value(Value::Dictionary{}));
    auto firebase = makeFirebase();
    firebase->setupFirebase();
    client->activeValues = {{"newLocationScreenEnabled", "true"}};
    auto& process = foundation::ProcessInfo::processInfo();
    process.setOperatingSystemVersion(foundation::OperatingSystemVersion{14, 8, 0});
    EXPECT_FALSE(firebase->newLocationScreenEnabled());
    process.setOperatingSystemVersion(foundation::OperatingSystemVersion{15, 0, 0});
    EXPECT_TRUE(firebase->newLocationScreenEnabled());
}

TEST_F(QMAFirebaseTest, TheShippedDefaultsNameEveryKeyAndLoadWithoutError) {
    quelmoapptest::useApplicationMainBundle();
    auto firebase = makeFirebase();
    ASSERT_TRUE(firebase->setupFirebaseRemoteConfigVariables());
    const auto& defaults = client->defaultsSet.at(0);
    for (const char* key : {"ndpSurveyEnabled", "QMAVelmarTrackingSdkDisabledFlag", "createAdsURLEnabled",
                            "userAccountEnabled", "HomefeedSpotlightItems", "syncAlertsEnabled", "sneakyAlertsEnabled",
                            "newStartScreenEnabled", "privacyPolicyUpdateNotice", "companyName", "sellerLeadEnabled",
                            "datadogTrackingEnabled", "financialAdvisoryEnabled", "newLocationScreenEnabled",
                            "RC_ExpirationSeconds", "QMAVelmarTrackingSwitchOffFlag", "IA1064"})
        EXPECT_TRUE(defaults.contains(key)) << key;
    EXPECT_TRUE(foundation::JSONSerialization::jsonObject(defaults.find("HomefeedSpotlightItems")->stringOr("")).ok());
}

TEST(RemoteConfigKeysTest, TheOneKeyIsIA1064AndNoOtherTextNamesAKey) {
    EXPECT_EQ(quelmoapp::rawValue(quelmoapp::RemoteConfigKeys::swapCallEmailButtonABTest), "IA1064");
    EXPECT_EQ(quelmoapp::remoteConfigKeysFromRawValue("IA1064"),
              quelmoapp::RemoteConfigKeys::swapCallEmailButtonABTest);
    for (const char* other : {"", "ia1064", "IA1064 ", "swapCallEmailButtonABTest"})
        EXPECT_EQ(quelmoapp::remoteConfigKeysFromRawValue(other), std::nullopt) << other;
}

TEST_F(QMAFirebaseTest, TheProviderReadsTheRawKeyAndFetchFailsOnlyOnAnError) {
    auto provider = std::make_shared<quelmoapp::FirebaseRemoteConfigProvider>(client);
    quelmoapp::RemoteConfigService service(provider);
    EXPECT_EQ(service.provider(quelmoapp::RemoteConfigProviderType::firebase), provider);
    client->activeValues = {{"swapCallEmailButtonABTest", "true"}};
    EXPECT_FALSE(provider->isEnabled(quelmoapp::RemoteConfigKeys::swapCallEmailButtonABTest));
    client->activeValues = {{"IA1064", "true"}};
    EXPECT_TRUE(provider->isEnabled(quelmoapp::RemoteConfigKeys::swapCallEmailButtonABTest));

    client->fetchAnswers = {{Status::throttled, nullptr}, {Status::success, scriptedError("odd")}};
    std::vector<bool> answers;
    for (int i = 0; i < 2; ++i)
        service.fetch([&answers](foundation::Result<void> result) { answers.push_back(result.ok()); });
    clock->advance(1);
    // The two fetches answer from another queue, in either order.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(client->plainFetches, 2);
    EXPECT_EQ(client->activations, 0) << "a plain fetch activates nothing";
}

}  // namespace
