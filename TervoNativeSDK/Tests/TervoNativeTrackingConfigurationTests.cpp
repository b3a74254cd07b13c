/*
 * Follows a settings document from JSON text to a configuration object, through the archive and
 * back, into batching limits, and finally through the agent that fetches it over HTTP. The first
 * tests work on literals through `parse`. The agent tests serve documents from a local server and
 * wait in `fetch` until the completion has run. A successful fetch also replaces the stored
 * record, so later steps in an agent test depend on what the earlier ones saved.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Foundation/JSONSerialization.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativePersistentStore.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeBatchingConfiguration.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfiguration.hpp"
#include "TervoNativeSDK/Source/Trackers/TervoNativeTrackingConfigurationAgent.hpp"
#include "TervoNativeSDK/Tests/TervoNativeEventServer.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"

using namespace tervonativesdk;
using foundation::Value;

namespace {

// Text that is not JSON fails the expectation and goes on as a null value, so the caller gets a
// null configuration instead of reading a missing result. Callers that expect a document assert on
// the pointer before using it.
std::shared_ptr<TervoNativeTrackingConfiguration> parse(std::string_view json) {
    auto root = foundation::JSONSerialization::jsonObject(json);
    EXPECT_TRUE(root.ok()) << json;
    return TervoNativeTrackingConfiguration::configurationWithJSONObject(root.ok() ? root.value() : Value());
}

// Mixes usable entries with wrongly typed ones (`5`, `[1]`, `3`) to show that a bad entry is
// dropped by itself while its neighbours stay.
constexpr std::string_view kFullDocument = R"({
    "endpoints": {"default": "https://events.example.ch/{topic}", "other": 5},
    "rpcMethods": {"lookup": "https://rpc.example.ch/{id}", "bad": [1]},
    "whitelistedProps": ["idfv", 3, "model"],
    "batchConfig": {"default": {"batchSize": 10}},
    "locationConfig": {"intervalForSending": 30},
    "trackingConfig": {"isTrackingEnabled": false, "eventsTrackingOff": ["srp"]}
})";

}  // namespace

TEST(TervoNativeTrackingConfiguration, ParsingKeepsTextEntriesAndTreatsWrongTypesAsMissing) {
    auto config = parse(kFullDocument);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->endPoints(),
              (TervoNativeTrackingConfiguration::Templates{{"default", "https://events.example.ch/{topic}"}}));
    EXPECT_EQ(config->rpcMethods(),
              (TervoNativeTrackingConfiguration::Templates{{"lookup", "https://rpc.example.ch/{id}"}}));
    EXPECT_EQ(config->deviceProperties(), (TervoNativeTrackingConfiguration::KeySet{"idfv", "model"}));
    ASSERT_TRUE(config->enabledStatusConfig());
    EXPECT_EQ((*config->enabledStatusConfig())["isTrackingEnabled"], Value(false));
    ASSERT_TRUE(config->locationConfig());

    // Here the sections themselves have the wrong type. The collections come back empty and the
    // optional sections absent, but the configuration still exists because the root is a
    // dictionary.
    auto odd = parse(R"({"endpoints": [], "whitelistedProps": {}, "batchConfig": 3, "trackingConfig": "off"})");
    ASSERT_TRUE(odd);
    EXPECT_TRUE(odd->endPoints().empty());
    EXPECT_TRUE(odd->deviceProperties().empty());
    EXPECT_FALSE(odd->batchConfig());
    EXPECT_FALSE(odd->enabledStatusConfig());

    // The root is the one place where a wrong type yields no configuration. The agent relies on
    // this to reject an array document and try the next address.
    EXPECT_FALSE(parse("[1, 2]"));
    for (const Value& root : {Value("text"), Value(7), Value()})
        EXPECT_FALSE(TervoNativeTrackingConfiguration::configurationWithJSONObject(root)) << root.description();
}

TEST(TervoNativeTrackingConfiguration, StoredRecordKeepsTemplatesWhitelistAndBatchingButNoSwitches) {
    auto store = TervoNativePersistentStore::initWithFilename("settings-record");
    ASSERT_TRUE(store->saveObject(parse(kFullDocument)));
    // Read back from the store, so the checks below see what was archived and not the parsed
    // object.
    auto restored = store->readObject().objectAs<TervoNativeTrackingConfiguration>();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->endPoints().at("default"), "https://events.example.ch/{topic}");
    EXPECT_EQ(restored->rpcMethods().size(), 1u);
    EXPECT_EQ(restored->deviceProperties(), (TervoNativeTrackingConfiguration::KeySet{"idfv", "model"}));
    ASSERT_TRUE(restored->batchConfig());
    EXPECT_EQ((*restored->batchConfig())["default"]["batchSize"], Value(10));
    EXPECT_FALSE(restored->enabledStatusConfig()) << "remote switches are not stored";
    EXPECT_FALSE(restored->locationConfig());
}

// The application entry is looked up as the application id plus `-ios`, ignoring case:
// `quelmo-ios-IOS` matches and gives 20, while `quelmo-ios-android` is passed over and the default
// entry gives 10. An entry that is not a dictionary counts as missing, so `"default": 4` leads on
// to the top-level 30. With nothing found, the built-in 150 applies.
TEST(TervoNativeBatchingConfiguration, ChoosesTheApplicationEntryThenDefaultThenTheTopLevel) {
    struct Case {
        const char* batchConfig;
        std::int32_t size;
    } cases[] = {
        {R"({"default": {"batchSize": 10}})", 10},
        {R"({"quelmo-ios-IOS": {"batchSize": 20}, "default": {"batchSize": 10}})", 20},
        {R"({"quelmo-ios-android": {"batchSize": 20}, "default": {"batchSize": 10}})", 10},
        {R"({"quelmo-ios-ios": 5, "default": {"batchSize": 10}})", 10},
        {R"({"batchSize": 30, "default": 4})", 30},
        {R"({})", 150},
    };
    for (const auto& c : cases) {
        auto config = parse(std::string(R"({"batchConfig": )") + c.batchConfig + "}");
        auto batching = TervoNativeBatchingConfiguration::initFromConfiguration(config, "quelmo-ios");
        EXPECT_EQ(batching->autoBatchSize(), c.size) << c.batchConfig;
        // None of the cases sets the interval or the request limit, so both keep their built-in
        // values whichever entry was chosen.
        EXPECT_EQ(batching->autoTimeInterval(), 15);
        EXPECT_EQ(batching->maxEventsPerRequest(), 300);
    }
    // The document has a default entry of 10, yet the result is 150: without an application id the
    // document's batching section is not used at all.
    EXPECT_EQ(TervoNativeBatchingConfiguration::initFromConfiguration(parse(kFullDocument), "")->autoBatchSize(), 150)
        << "an empty application id takes the defaults";
}

namespace {

class TervoNativeTrackingConfigurationAgentTest : public tervotest::ClockedTest {
protected:
    tervotest::EventServer server;

    // Makes a new agent on every call, with `/v2/` as the normal base and `/v3/` as the
    // development one. A second agent shares no memory with the first, so what it restores must
    // come from the store.
    std::shared_ptr<TervoNativeTrackingConfigurationAgent> agent(bool development = false) {
        return TervoNativeTrackingConfigurationAgent::initWithApplicationID(
            "quelmo-ios", development, *foundation::URL::create(server.url("/v2/")),
            *foundation::URL::create(server.url("/v3/")));
    }

    struct Outcome {
        std::shared_ptr<TervoNativeTrackingConfiguration> configuration;
        foundation::ErrorPtr error;
    };
    Outcome fetch(const std::shared_ptr<TervoNativeTrackingConfigurationAgent>& a) {
        // Held by shared pointers that the completion also owns. If the wait below gives up first,
        // a late completion still writes to live memory.
        auto outcome = std::make_shared<Outcome>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        a->fetchWithCompletion([outcome, done](auto configuration, foundation::ErrorPtr error) {
            outcome->configuration = std::move(configuration);
            outcome->error = std::move(error);
            // Set after both results are in place, so a waiter that sees the flag also sees the
            // configuration and the error, even when the completion runs on another thread.
            done->store(true);
            // The waiting loop may be idle. The wake-up makes it test the flag again.
            foundation::RunLoop::main().wakeUp();
        });
        EXPECT_TRUE(clock.runUntil([&] { return done->load(); }));
        return *outcome;
    }
};

}  // namespace

TEST_F(TervoNativeTrackingConfigurationAgentTest, AddressesResolveAgainstTheBaseInUse) {
    auto a = agent();
    EXPECT_EQ(a->configurationURLUsingAppID(true)->absoluteString(),
              server.url("/v2/mobile/settings/quelmo-ios/sdk.json"));
    EXPECT_EQ(a->configurationURLUsingAppID(false)->absoluteString(), server.url("/v2/mobile/settings/sdk.json"));
    // Switching the flag affects the addresses built from then on by the same agent, so no new
    // agent is needed.
    a->setIsUsingDevelopmentURL(true);
    EXPECT_EQ(a->configurationURLUsingAppID(true)->absoluteString(),
              server.url("/v3/mobile/settings/quelmo-ios/sdk.json"));
    EXPECT_EQ(a->configurationURLUsingAppID(false)->absoluteString(), server.url("/v3/mobile/settings/sdk.json"));
}

TEST_F(TervoNativeTrackingConfigurationAgentTest, NotFoundAtTheApplicationAddressFallsBackToTheGenericDocument) {
    // Only the generic address has a document. The application address is left unset, so the first
    // request finds nothing.
    server.setDocument("/v2/mobile/settings/sdk.json", 200, R"({"endpoints": {"default": "https://e.example.ch/x"}})");
    auto a = agent();
    // Checked before the fetch to show that nothing was stored, so the record restored at the end
    // must come from this fetch.
    EXPECT_FALSE(a->restoreSavedConfiguration());
    auto outcome = fetch(a);
    ASSERT_TRUE(outcome.configuration);
    // The failed first attempt is not reported once the second one succeeds.
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.configuration->endPoints().at("default"), "https://e.example.ch/x");
    // After a fetch the agent's address is the one that supplied the document, here the generic
    // one.
    EXPECT_EQ(a->configurationURL()->absoluteString(), server.url("/v2/mobile/settings/sdk.json"));
    EXPECT_EQ(server.fetched(),
              (std::vector<std::string>{"/v2/mobile/settings/quelmo-ios/sdk.json", "/v2/mobile/settings/sdk.json"}));
    auto restored = agent()->restoreSavedConfiguration();
    ASSERT_TRUE(restored) << "the generic document was stored";
    EXPECT_EQ(restored->endPoints(), outcome.configuration->endPoints());
}

TEST_F(TervoNativeTrackingConfigurationAgentTest, ArrayRootFallsBackAndABadAnswerKeepsTheLastGoodRecord) {
    server.setDocument("/v2/mobile/settings/quelmo-ios/sdk.json", 200, R"({"endpoints": {"default": "https://a/"}})");
    auto a = agent();
    ASSERT_TRUE(fetch(a).configuration);
    const auto goodURL = a->configurationURL();

    // Valid JSON with a success status, so the rejection comes from the root type and not from the
    // transport or the parser.
    server.setDocument("/v2/mobile/settings/quelmo-ios/sdk.json", 200, "[1, 2]");
    server.setDocument("/v2/mobile/settings/sdk.json", 200, R"({"endpoints": {"default": "https://generic/"}})");
    auto fallback = fetch(a);
    ASSERT_TRUE(fallback.configuration) << "an array root is no configuration, so the generic one is tried";
    EXPECT_EQ(fallback.configuration->endPoints().at("default"), "https://generic/");

    // Now both addresses answer 200 with something unusable: an array at the first and invalid
    // JSON at the second. The fetch ends with an error and no configuration.
    server.setDocument("/v2/mobile/settings/sdk.json", 200, "not json");
    auto failed = fetch(a);
    EXPECT_FALSE(failed.configuration);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(a->restoreSavedConfiguration()->endPoints().at("default"), "https://generic/")
        << "a 2xx answer that is no settings document leaves the stored record";
    EXPECT_EQ(a->configurationURL()->absoluteString(), server.url("/v2/mobile/settings/sdk.json"));

    // A server error at the application address also leads on to the generic one. The different
    // codes, 503 and 404, show which attempt's error is reported.
    server.setDocument("/v2/mobile/settings/quelmo-ios/sdk.json", 503, "");
    server.setDocument("/v2/mobile/settings/sdk.json", 404, "");
    failed = fetch(a);
    EXPECT_FALSE(failed.configuration);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code(), 404) << "the second attempt's error";
    EXPECT_TRUE(goodURL);
}
