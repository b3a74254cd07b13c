/*
 * Exercises the SDK through its static facade, from start-up and consent to event queues, resource
 * timing and the development switch. A start creates a core that fetches its settings from a local
 * event server, and tracked events land in one queue per endpoint key. Consent comes from user
 * defaults, which the core observes, so tests change it simply by writing keys. Most checks read
 * the queues or the posts the server received, after driving a controlled clock. Tests that need
 * the core to go away must first release their own pointer to it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/OSLog/OSLog.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "TervoNativeSDK/Source/Sessions/TervoNativeSession.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TervoNativeSDK/Source/TervoNativeSDK.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEvent.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeEventQueue.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfiguration.hpp"
#include "TervoNativeSDK/Tests/TervoNativeEventServer.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"

using namespace tervonativesdk;
using foundation::Value;

namespace {

const std::shared_ptr<foundation::UserDefaults>& defaults() { return foundation::UserDefaults::standardUserDefaults(); }

// Vendor numbers count from one, as do the positions in the consent texts built below.
constexpr std::uint32_t kFirstVendor = TervoNativeRequiredVendorIDs[0];
constexpr std::uint32_t kSecondVendor = TervoNativeRequiredVendorIDs[1];

// A vendor text as long as the second vendor's position, with the given vendors' positions set.
std::string vendors(std::initializer_list<std::uint32_t> consented, std::size_t length = kSecondVendor) {
    std::string text(length, '0');
    // Vendor v belongs at index v - 1. With length kSecondVendor - 1 the second vendor's index
    // equals the size, so it is skipped and the text ends one position too early.
    for (std::uint32_t v : consented)
        if (v - 1 < text.size()) text[v - 1] = '1';
    return text;
}

// Writes all that tracking and location need: a consent string, purpose one, both required vendors
// and the first special feature. Tests that call it do so before start, so the core finds consent
// while it is being constructed.
void giveFullConsent() {
    defaults()->set(Value("CPXxRfAPXxRfAAfKABENB-CgAAAAAAAAAAYgAAAAAAAA"), "IABTCF_TCString");
    defaults()->set(Value("1111111111"), "IABTCF_PurposeConsents");
    defaults()->set(Value(vendors({kFirstVendor, kSecondVendor})), "IABTCF_VendorConsents");
    defaults()->set(Value("1"), "IABTCF_SpecialFeaturesOptIns");
}

// Each test gets its own event server and log capture. The clock from the base class decides when
// timers and waits move on.
class TervoNativeSDKTest : public tervotest::ClockedTest {
protected:
    tervotest::EventServer server;
    oslog::LogCapture capture;

    // Weak pointers let the fixture watch the cores without keeping them alive; strong ones would
    // make the wait in TearDown run into its timeout.
    std::vector<std::weak_ptr<TervoNativeSDK>> cores;

    // Every core is gone (its start-up fetch has ended) and every post has been answered.
    void TearDown() override {
        // The facade's reference goes first. Pointers held by the test body are already gone at
        // this point, so only work still in progress can keep a core alive.
        TervoNative::deInit();
        EXPECT_TRUE(clock.runUntil([&] {
            return std::all_of(cores.begin(), cores.end(), [](const auto& core) { return core.expired(); }) &&
                   uikit::UIApplication::sharedApplication()->backgroundTaskNames().empty();
        }));
        clock.advance(0);
    }

    // The extra text is inserted before the final closing brace, so it has to begin with a comma.
    // Left empty, the document holds just the two endpoints, default and other, which both lead to
    // the same server.
    void publishSettings(const std::string& extra = "") {
        server.setDocument("/v2/mobile/settings/quelmo-ios/sdk.json", 200,
                           R"({"endpoints": {"default": ")" + server.eventsTemplate() + R"(", "other": ")" +
                               server.eventsTemplate() + "\"}" + extra + "}");
    }

    // Uses /v2/ as the regular base and /v3/ as the development base. Returns null when the SDK
    // refuses to start, for instance after an opt-out; otherwise the returned pointer keeps the
    // core alive for as long as the caller holds it.
    std::shared_ptr<TervoNativeSDK> start() {
        TervoNative::initializeSDKWithApplicationID("quelmo", false, *foundation::URL::create(server.url("/v2/")),
                                                    *foundation::URL::create(server.url("/v3/")), std::nullopt,
                                                    nullptr);
        auto sdk = TervoNative::sharedInstance()->sdk();
        if (sdk) cores.push_back(sdk);
        return sdk;
    }

    // The first settings answer has been handled on the main queue.
    void waitForSettings(const std::shared_ptr<TervoNativeSDK>& sdk, std::size_t fetches = 1) {
        // The server counts fetches over the whole test, so a test that starts a second core has
        // to pass 2 to avoid being satisfied by the first core's fetch.
        ASSERT_TRUE(clock.runUntil([&] { return server.fetched().size() >= fetches; }));
        clock.advance(0);
        // The wait also ends when a further fetch follows without the update flag being set, so
        // settings that could not be applied do not block it.
        ASSERT_TRUE(
            clock.runUntil([&] { return sdk->wasConfigurationUpdated() || server.fetched().size() >= fetches + 1; }));
        clock.advance(0);
    }

    // A post is counted when it reaches the server, but its answer may still be on the way.
    // Waiting for the background tasks to end covers that second half.
    void waitForPosts(std::size_t posts) {
        ASSERT_TRUE(clock.runUntil([&] {
            return server.postCount() >= posts &&
                   uikit::UIApplication::sharedApplication()->backgroundTaskNames().empty();
        }));
    }

    // A key without a tracker gives an empty list, the same as a tracker with nothing queued.
    // Tests that care about the difference look at activeTrackers directly.
    std::vector<std::string> queuedTopics(const std::shared_ptr<TervoNativeSDK>& sdk,
                                          const std::string& key = "default") {
        std::vector<std::string> topics;
        auto trackers = sdk->activeTrackers();
        if (auto it = trackers.find(key); it != trackers.end())
            for (const auto& e : it->second->eventQueue()->events()) topics.push_back(e->topic());
        return topics;
    }

    // Flattens the posts into one list, since a single post carries an array of events. Bodies
    // that are no array add nothing, and an event without a messageType shows up as an empty text.
    std::vector<std::string> postedTopics() {
        std::vector<std::string> topics;
        for (const auto& post : server.posts())
            if (const Value::Array* array = post.body.asArray())
                for (const Value& wire : *array) topics.push_back(wire["messageType"].stringOr(""));
        return topics;
    }

    // Matches whole lines, so a change to a log text has to be repeated in the tests that look for
    // it.
    bool logged(const std::string& line) {
        auto lines = tervotest::sdkLines(capture);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

}  // namespace

TEST_F(TervoNativeSDKTest, ConsentFollowsPurposeOneAndBothRequiredVendors) {
    // Consent needs two things. Purpose one must be granted, or, if no purposes are stored, be
    // covered by the treatment flag for publisher country CH while the regulation does not apply.
    // In addition each required vendor needs a 1 at its position, in either the consents or the
    // legitimate interests. The text "0111" fails despite the flag and the country, because its
    // first position is an explicit refusal.
    struct Case {
        const char* name;
        std::optional<std::string> purposes;
        bool gdprApplies;
        bool purposeOneTreatment;
        std::string country;
        std::string consents;
        std::string interests;
        bool expected;
    } cases[] = {
        {"both vendors consented", "1", false, false, "", vendors({kFirstVendor, kSecondVendor}), "", true},
        {"second by legitimate interest", "1", false, false, "", vendors({kFirstVendor}), vendors({kSecondVendor}),
         true},
        {"consents one short of the second vendor", "1", false, false, "", vendors({kFirstVendor}, kSecondVendor - 1),
         "", false},
        {"short consents with legitimate interest", "1", false, false, "", vendors({kFirstVendor}, kSecondVendor - 1),
         vendors({kSecondVendor}), true},
        {"first vendor missing", "1", false, false, "", vendors({kSecondVendor}), "", false},
        // Positions count UTF-16 units: "\u00e9" is two bytes but one unit, "\U0001F600" four bytes but two units.
        {"a two-byte character before the vendors", "1", false, false, "",
         "\u00e9" + vendors({kFirstVendor, kSecondVendor}).substr(1), "", true},
        {"a surrogate pair before the vendors", "1", false, false, "",
         "\U0001F600" + vendors({kFirstVendor, kSecondVendor}).substr(2), "", true},
        {"purpose one refused", "0111", false, true, "CH", vendors({kFirstVendor, kSecondVendor}), "", false},
        {"treatment for a Swiss publisher", std::nullopt, false, true, "CH", vendors({kFirstVendor, kSecondVendor}), "",
         true},
        {"treatment for another country", std::nullopt, false, true, "DE", vendors({kFirstVendor, kSecondVendor}), "",
         false},
        {"treatment while the regulation applies", std::nullopt, true, true, "CH",
         vendors({kFirstVendor, kSecondVendor}), "", false},
    };
    // Started before any key exists, so each result below comes from observing the writes and not
    // from the reading done at start-up.
    auto sdk = start();
    ASSERT_TRUE(sdk);
    EXPECT_FALSE(sdk->isTrackingEnabledByCMP()) << "no keys, no consent";
    // The defaults carry over from row to row, so every row writes all the keys. Consent may flip
    // in between, and only the state after the last write counts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each write is observed; the flags follow without further calls.
        defaults()->set(Value("CPX"), "IABTCF_TCString");
        // Rows without purposes store a null value here, which clears what the previous row had
        // set.
        defaults()->set(c.purposes ? Value(*c.purposes) : Value(), "IABTCF_PurposeConsents");
        defaults()->setBool(c.gdprApplies, "IABTCF_gdprApplies");
        defaults()->setBool(c.purposeOneTreatment, "IABTCF_PurposeOneTreatment");
        defaults()->set(Value(c.country), "IABTCF_PublisherCC");
        defaults()->set(Value(c.consents), "IABTCF_VendorConsents");
        defaults()->set(Value(c.interests), "IABTCF_VendorLegitimateInterests");
        EXPECT_EQ(sdk->isTrackingEnabledByCMP(), c.expected);
    }
    defaults()->removeObject("IABTCF_TCString");
    EXPECT_FALSE(sdk->hasTCString());
    EXPECT_FALSE(sdk->isTrackingEnabledByCMP()) << "no consent string, no consent";
}

TEST_F(TervoNativeSDKTest, SpecialFeatureOffLeavesOnlyLocationConsentOff) {
    giveFullConsent();
    auto sdk = start();
    EXPECT_TRUE(sdk->isTrackingEnabledByCMP());
    EXPECT_TRUE(sdk->isLocationTrackingEnabledByCMP());
    // Changes one key on a running core, which shows that the location flag follows its own key
    // and that general tracking does not depend on it.
    defaults()->set(Value("0"), "IABTCF_SpecialFeaturesOptIns");
    EXPECT_FALSE(sdk->isLocationTrackingEnabledByCMP());
    EXPECT_TRUE(sdk->isTrackingEnabledByCMP());
}

TEST_F(TervoNativeSDKTest, WithoutConsentEveryEventIsDroppedAndNoTrackerIsMade) {
    // Has to be harmless without a core, because an app may track before it starts the SDK.
    TervoNative::trackEventWithTopic("srp", Value::Dictionary{{"n", 1}});
    EXPECT_FALSE(TervoNative::sharedInstance()->sdk()) << "before a start nothing exists";

    publishSettings();
    auto sdk = start();
    ASSERT_NO_FATAL_FAILURE(waitForSettings(sdk));
    EXPECT_TRUE(sdk->wasConfigurationUpdated()) << "the settings are fetched all the same";
    // The settings have arrived by now, so the missing consent is what stops this event. It is
    // stopped before a tracker is created.
    TervoNative::trackEventWithTopic("srp", Value::Dictionary{{"n", 1}});
    EXPECT_TRUE(sdk->activeTrackers().empty());
    EXPECT_TRUE(logged("Ignoring all events: tracking is disabled."));
}

TEST_F(TervoNativeSDKTest, OptOutSendsOneOptOutEventAndDropsTheCore) {
    giveFullConsent();
    publishSettings();
    auto sdk = start();
    ASSERT_NO_FATAL_FAILURE(waitForSettings(sdk));
    EXPECT_EQ(TervoNative::applicationID(), "quelmo-ios");
    TervoNative::setDispatchMode(2);
    for (int i = 0; i < 3; ++i) TervoNative::trackEventWithTopic("srp", Value::Dictionary{{"n", i}});
    EXPECT_FALSE(queuedTopics(sdk).empty());
    // Releases the test's own reference; otherwise the core would outlive the opt-out below.
    sdk.reset();

    TervoNative::optOut();
    ASSERT_NO_FATAL_FAILURE(waitForPosts(1));
    // Comparing the full list proves both halves: the opt-out event was sent, and none of the
    // three queued srp events slipped out with it.
    EXPECT_EQ(postedTopics(), std::vector<std::string>{"optOut"}) << "queued events are gone, the opt-out goes alone";
    EXPECT_FALSE(TervoNative::applicationID());
    EXPECT_TRUE(TervoNative::isOptedOut());

    // The opt-out persists beyond the core that recorded it, so a new start is refused and returns
    // null.
    start();
    EXPECT_FALSE(TervoNative::sharedInstance()->sdk());
    EXPECT_TRUE(logged("Opt-out is active, not starting SDK"));
    TervoNative::optIn();
    EXPECT_FALSE(TervoNative::sharedInstance()->sdk()) << "opting in does not start the SDK";
    TervoNative::trackEventWithTopic("srp", std::nullopt);
    // Gives a delayed dispatch time to happen before the post count is checked again.
    clock.advance(20);
    EXPECT_EQ(server.postCount(), 1u) << "and afterwards nothing is sent";
}

TEST_F(TervoNativeSDKTest, SettingsSwitchTopicsOffAndPruneTrackersWhoseKeyIsGone) {
    giveFullConsent();
    publishSettings(R"(, "trackingConfig": {"eventsTrackingOff": ["pdp"]})");
    auto sdk = start();
    ASSERT_NO_FATAL_FAILURE(waitForSettings(sdk));
    // The event is filtered by topic before it reaches a queue, so it leaves only a log line.
    TervoNative::trackEventWithTopic("pdp", std::nullopt);
    TervoNative::trackEventWithTopicEndPointKey("srp", std::nullopt, "other");
    // A key that the settings do not list still gets a tracker. It lasts until the next settings
    // are applied.
    TervoNative::trackEventWithTopicEndPointKey("srp", std::nullopt, "unlisted");
    EXPECT_TRUE(logged("Ignoring event 'pdp' due to config."));
    auto topics = queuedTopics(sdk);
    EXPECT_EQ(std::count(topics.begin(), topics.end(), "pdp"), 0);
    EXPECT_EQ(queuedTopics(sdk, "other"), std::vector<std::string>{"srp"});
    // Keeps the tracker object alive after the core has removed it, so that its invalidation can
    // be checked.
    auto unlisted = sdk->activeTrackers().at("unlisted");

    // Lists only the key other, so the trackers for default and unlisted both lose their place.
    // The topic switch is absent from this document, which turns pdp back on.
    server.setDocument("/v2/mobile/settings/quelmo-ios/sdk.json", 200,
                       R"({"endpoints": {"other": ")" + server.eventsTemplate() + R"("}})");
    bool applied = false;
    // The flag turns true only for a non-null configuration, so a failed update would let the wait
    // time out instead of passing unnoticed.
    sdk->updateConfigurationWithCompletion([&](auto configuration) { applied = configuration != nullptr; });
    ASSERT_TRUE(clock.runUntil([&] { return applied; }));
    auto trackers = sdk->activeTrackers();
    EXPECT_EQ(trackers.count("default"), 0u);
    EXPECT_EQ(trackers.count("unlisted"), 0u);
    EXPECT_FALSE(unlisted->isValid());
    ASSERT_EQ(trackers.count("other"), 1u);
    // The default tracker was pruned a moment ago, so this event has to create a new one, whose
    // queue then holds nothing else.
    TervoNative::trackEventWithTopic("pdp", std::nullopt);
    EXPECT_EQ(queuedTopics(sdk), std::vector<std::string>{"pdp"}) << "a new tracker, and the switch is gone";

    // The key other is still listed, so its queue is not emptied because of a missing endpoint but
    // because tracking was switched off.
    server.setDocument("/v2/mobile/settings/quelmo-ios/sdk.json", 200,
                       R"({"endpoints": {"other": "x"}, "trackingConfig": {"isTrackingEnabled": false}})");
    applied = false;
    sdk->updateConfigurationWithCompletion([&](auto configuration) { applied = configuration != nullptr; });
    ASSERT_TRUE(clock.runUntil([&] { return applied; }));
    EXPECT_FALSE(TervoNative::isTrackingAllowed());
    EXPECT_TRUE(queuedTopics(sdk, "other").empty()) << "switching tracking off discards the queues";
}

TEST_F(TervoNativeSDKTest, LoggingInTracksLoggedInOnTheDefaultEndPointWithTheUserIdTheWhitelistOmits) {
    giveFullConsent();
    // Only sessionId is whitelisted, so userId would be filtered out if it were treated like any
    // other property.
    publishSettings(R"(, "whitelistedProps": ["sessionId"])");
    auto sdk = start();
    waitForSettings(sdk);
    TervoNative::setDispatchMode(2);
    // The second argument decides whether the login is tracked as an event; the identifier itself
    // is stored either way.
    TervoNative::setLoggedInUserID(std::string("user-17"), true);
    EXPECT_EQ(TervoNative::userIdentifier(), "user-17");
    auto trackers = sdk->activeTrackers();
    EXPECT_EQ(trackers.count("userId"), 0u) << "the user id names no endpoint";
    ASSERT_EQ(trackers.count("default"), 1u);
    // The front of the queue is where these tests look for the event tracked last.
    auto events = trackers.at("default")->eventQueue()->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()->topic(), "loggedIn");
    EXPECT_EQ(events.front()->topLevelPayload()["userId"], Value("user-17"));
    EXPECT_EQ(events.front()->topLevelPayload().contains("clientRef"), false) << "the whitelist still filters";

    const auto count = events.size();
    // Logging in with false must leave the queue as long as it was.
    TervoNative::setLoggedInUserID(std::string("user-18"), false);
    EXPECT_EQ(sdk->activeTrackers().at("default")->eventQueue()->events().size(), count);
}

TEST_F(TervoNativeSDKTest, TopicAliasOpensAResourceAndTheNextOneSendsItsTime) {
    giveFullConsent();
    publishSettings();
    auto sdk = start();
    ASSERT_NO_FATAL_FAILURE(waitForSettings(sdk));
    // Start-up may already have queued events, so the test compares with this count instead of
    // expecting an empty queue.
    const auto before = queuedTopics(sdk).size();
    // The topic is an alias: openVideo opens a resource of type video. Its event waits until the
    // time spent is known, which is when the resource is closed.
    TervoNative::trackEventWithTopic("openVideo", Value::Dictionary{{"id", "42"}, {"title", "Tour"}});
    EXPECT_EQ(queuedTopics(sdk).size(), before) << "nothing is sent at once";
    clock.advance(12.7);
    // Opening an article closes the video, and that is what queues the video's event.
    TervoNative::trackEventWithTopic("openArticle", Value::Dictionary{{"id", "7"}});
    auto events = sdk->activeTrackers().at("default")->eventQueue()->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()->topic(), "openResource");
    const auto& payload = *events.front()->payload();
    EXPECT_EQ(payload["resourceType"], Value("video"));
    EXPECT_EQ(payload["resourceId"], Value("42"));
    EXPECT_EQ(payload["title"], Value("Tour"));
    // The 12.7 that passed on the clock are cut down to 12, not rounded to 13.
    EXPECT_EQ(payload["timeSpent"], Value(12));
    EXPECT_EQ((*sdk->activeResourcePayload())["resourceType"], Value("article"));

    // The call still closes the article and queues its event before the type is found to be
    // unknown.
    TervoNative::openResourceWithType(4, "x", std::nullopt);
    EXPECT_FALSE(sdk->activeResourcePayload()) << "an unknown type closes the open one and opens nothing";
    EXPECT_EQ(sdk->activeTrackers().at("default")->eventQueue()->events().front()->topic(), "openResource");
    const auto count = queuedTopics(sdk).size();
    TervoNative::stopResourceTimeSpentTimer();
    EXPECT_EQ(queuedTopics(sdk).size(), count) << "stopping with nothing open does nothing";
}

TEST_F(TervoNativeSDKTest, ForegroundStretchesAddUpAndAResourceLeftOpenGoesWithTheNextStart) {
    giveFullConsent();
    publishSettings();
    auto sdk = start();
    ASSERT_NO_FATAL_FAILURE(waitForSettings(sdk));
    TervoNative::setDispatchMode(2);
    // Opened while the app counts as active, so timing begins at once.
    TervoNative::openResourceWithType(3, "zurich", Value::Dictionary{});
    auto& center = *foundation::NotificationCenter::defaultCenter();
    clock.advance(10);
    // Ends the first stretch at 10. Timing starts again only with the resume notification, so the
    // 1000 in between are left out and the second stretch adds 5, for a total of 15.
    center.post(std::string(TervoNativeSessionApplicationDidPauseNotification));
    clock.advance(1000);  // background time does not count
    center.post(std::string(TervoNativeSessionApplicationDidResumeNotification));
    clock.advance(5);
    center.post(std::string(TervoNativeSessionApplicationDidPauseNotification));
    // The pause has to write the resource to the defaults, because an app in the background may be
    // ended without another chance to save it.
    ASSERT_TRUE(defaults()->dictionaryForKey(TervoNativeActiveResourceKey));
    // Both references must go, the test's and the facade's, so that the next start builds a new
    // core and has only the stored state to work from.
    sdk.reset();
    TervoNative::deInit();

    // The next launch finds the resource and sends it with the stored stretches.
    sdk = start();
    // Read straight after start, without waiting for settings, since the leftover resource is
    // queued during construction.
    auto topics = queuedTopics(sdk);
    ASSERT_FALSE(topics.empty());
    auto sent = sdk->activeTrackers().at("default")->eventQueue()->events().front();
    EXPECT_EQ(sent->topic(), "openResource");
    EXPECT_EQ(sent->topLevelPayload()["appId"], Value("quelmo-ios")) << "sent while the core is constructed";
    EXPECT_EQ((*sent->payload())["timeSpent"], Value(15));
    EXPECT_EQ((*sent->payload())["resourceId"], Value("zurich"));
    // The stored entry is removed once its event is queued, so a further launch would not send it
    // twice.
    EXPECT_FALSE(defaults()->dictionaryForKey(TervoNativeActiveResourceKey));
    // The second fetch belongs to the new core; the first was made before the simulated relaunch.
    ASSERT_NO_FATAL_FAILURE(waitForSettings(sdk, 2));
}

TEST_F(TervoNativeSDKTest, DevelopmentSwitchThatFailsIsUndoneAndAnnounced) {
    // Publishes a document under /v2/ only. The development base /v3/ has none, which is what
    // makes the switch below fail.
    publishSettings();
    auto sdk = start();
    ASSERT_NO_FATAL_FAILURE(waitForSettings(sdk));
    // Optionals tell a notification that carried false from one that never came, so the wait can
    // go by changed having a value.
    std::optional<bool> changed, value;
    auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        std::string(TervoNativeConfigurationURLChangedNotification), nullptr, nullptr,
        [&](const foundation::Notification& n) {
            if (auto c = n.userInfoValue<bool>("changed")) changed = *c;
            if (auto v = n.userInfoValue<bool>("value")) value = *v;
        });
    // The switch takes effect at once and is taken back only when the fetch fails, so the value
    // read right after the call is provisional.
    TervoNative::setIsUsingDevelopmentURL(true);
    EXPECT_TRUE(TervoNative::isUsingDevelopmentURL()) << "the fetch runs against the development base";
    ASSERT_TRUE(clock.runUntil([&] { return changed.has_value(); }));
    // The notification reports that nothing changed and names the value now in force, which is the
    // one from before the switch.
    EXPECT_EQ(changed, false);
    EXPECT_EQ(value, false);
    EXPECT_FALSE(TervoNative::isUsingDevelopmentURL());
    auto fetched = server.fetched();
    // The last path asked for lies under the development base and, unlike the published document,
    // has no application id in it.
    EXPECT_EQ(fetched.back(), "/v3/mobile/settings/sdk.json");
}
