/*
 * Exercises the shared remote configuration client against two kinds of loopback server while a
 * manual clock decides when an expiry or a wait is over. One group of tests talks to the listing
 * service, whose entries, faults and request log are steered through control calls; another uses a
 * small HTTP server whose answer the test builds, so that it can be oversized. The helpers turn
 * the client's completions into plain return values by running the clock until the completion has
 * arrived. Values move from a fetch into use only through an activation, so the tests fetch,
 * activate and then read. The remaining tests fetch nothing and start from a state file or a
 * property list.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "Platform/Foundation/FileManager.hpp"
#include "Platform/Foundation/JSONSerialization.hpp"
#include "Platform/Foundation/Sandbox.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/PropertyList.hpp"
#include "Platform/SDKs/RemoteConfig/RemoteConfig.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using namespace remoteconfig;
using foundation::Value;
using quelmo::test::ListingService;

class RemoteConfigClient : public ::testing::Test {
protected:
    // Installed while the fixture is constructed, so the manual clock is in place before SetUp
    // starts the service and before the test body first touches the client.
    foundation::ManualClock& clock = quelmo::test::useManualClock();

    void SetUp() override {
        auto started = ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
    }

    struct Fetched {
        RemoteConfigFetchStatus status = RemoteConfigFetchStatus::noFetchYet;
        foundation::ErrorPtr error;
    };
    // Starts a fetch and waits until its completion has stored an answer. If none comes, the
    // expectation fails and the returned status is noFetchYet, which matches neither success,
    // failure nor throttled in the calling test. An expiration of 0 makes each call ask the
    // service, since no earlier fetch is younger than 0 seconds, unless a Retry-After still holds.
    Fetched fetch(foundation::TimeInterval expiration) {
        std::optional<Fetched> answer;
        RemoteConfig::remoteConfig().fetchWithExpirationDuration(
            expiration, [&](RemoteConfigFetchStatus status, foundation::ErrorPtr error) { answer = Fetched{status, error}; });
        EXPECT_TRUE(clock.runUntil([&] { return answer.has_value(); }, 20));
        return answer.value_or(Fetched{});
    }
    // Returns whether the activation brought in new values; a missing completion fails the
    // expectation and reads as false.
    bool activate() {
        std::optional<bool> changed;
        RemoteConfig::remoteConfig().activate([&](bool c, foundation::ErrorPtr) { changed = c; });
        EXPECT_TRUE(clock.runUntil([&] { return changed.has_value(); }, 20));
        return changed.value_or(false);
    }
    // Counts the fetches that really reached the service, by searching the targets in its request
    // log. This is how a test tells an answer given from the client's own state from one that was
    // sent for, as both can report success. A log that cannot be read or parsed counts as 0.
    int fetchRequests() {
        auto log = service->controlAnswer("GET", "requests");
        auto value = foundation::JSONSerialization::jsonObject(log.ok() ? log.value() : "[]");
        int count = 0;
        if (value.ok())
            for (std::size_t i = 0; i < value.value().count(); ++i)
                if (value.value()[i]["target"].stringOr("").find("remote-config/v1/fetch") != std::string::npos) ++count;
        return count;
    }
    // The argument is pasted into the request as it stands, so it must be a complete JSON object.
    // A failed ASSERT leaves this helper only, not the calling test.
    void setEntries(const std::string& entries) {
        ASSERT_TRUE(service->controlAnswer("POST", "remote-config", "{\"entries\": " + entries + "}").ok());
    }

    std::shared_ptr<ListingService> service;
};

// Numbers and Booleans are stored as text and read back from it: true becomes "1", which boolValue
// accepts as a number other than 0. The request count at the end shows that reading values does
// not start a fetch.
TEST_F(RemoteConfigClient, DefaultsAnswerBeforeAnyFetchAndUnknownKeysAreEmpty) {
    auto& config = RemoteConfig::remoteConfig();
    config.setDefaults({{"RC_ExpirationSeconds", 3600}, {"userAccountEnabled", true}, {"companyName", "Quelmo"},
                        {"ratio", 0.25}});
    EXPECT_EQ(config.lastFetchStatus(), RemoteConfigFetchStatus::noFetchYet);
    EXPECT_FALSE(config.lastFetchTime());
    EXPECT_EQ(config.configValueForKey("RC_ExpirationSeconds").numberValue(), 3600);
    EXPECT_EQ(config.configValueForKey("RC_ExpirationSeconds").source(), RemoteConfigSource::default_);
    EXPECT_TRUE(config.configValueForKey("userAccountEnabled").boolValue());
    EXPECT_EQ(config.configValueForKey("companyName").stringValue(), "Quelmo");
    EXPECT_EQ(config.configValueForKey("companyName").numberValue(), 0) << "a text is no number";
    EXPECT_EQ(config.configValueForKey("ratio").numberValue(), 0.25);
    const auto unknown = config.configValueForKey("missing");
    EXPECT_EQ(unknown.source(), RemoteConfigSource::static_);
    EXPECT_EQ(unknown.stringValue(), "");
    EXPECT_FALSE(unknown.boolValue());
    EXPECT_EQ(fetchRequests(), 0);
}

// The expiry is tested on both sides of its edge: at an age of 3599 seconds the fetch succeeds
// without a request, and one second later, at exactly 3600, it is no longer younger than the
// expiry and a second request goes out.
TEST_F(RemoteConfigClient, AFetchWithinTheExpirySendsNothingAndOneAfterItSendsOneRequest) {
    auto& config = RemoteConfig::remoteConfig();
    config.setDefaults({{"userAccountEnabled", false}});
    setEntries(R"({"userAccountEnabled": "true", "companyName": "Remote"})");
    EXPECT_EQ(fetch(3600).status, RemoteConfigFetchStatus::success);
    EXPECT_EQ(fetchRequests(), 1);
    EXPECT_FALSE(config.configValueForKey("userAccountEnabled").boolValue()) << "fetched values wait for activate";
    EXPECT_TRUE(activate());
    EXPECT_TRUE(config.configValueForKey("userAccountEnabled").boolValue());
    EXPECT_EQ(config.configValueForKey("companyName").source(), RemoteConfigSource::remote);
    ASSERT_TRUE(config.lastFetchTime());
    // Exact equality works only because the manual clock does not move between the fetch and this
    // check.
    EXPECT_EQ(config.lastFetchTime()->timeIntervalSince1970(), clock.now().timeIntervalSince1970());

    clock.advance(3599);
    EXPECT_EQ(fetch(3600).status, RemoteConfigFetchStatus::success);
    EXPECT_EQ(fetchRequests(), 1) << "within the expiry nothing is sent";
    clock.advance(1);
    setEntries(R"({"userAccountEnabled": "false"})");
    EXPECT_EQ(fetch(3600).status, RemoteConfigFetchStatus::success);
    EXPECT_EQ(fetchRequests(), 2);
    EXPECT_TRUE(activate());
    EXPECT_FALSE(config.configValueForKey("userAccountEnabled").boolValue());
    // The second answer lacks this key and the test sets no default for it, so the lookup falls
    // through to the static empty value.
    EXPECT_EQ(config.configValueForKey("companyName").source(), RemoteConfigSource::static_)
        << "activation replaces the whole remote set";
    // The previous activation used up the fetched set, and no fetch has followed it.
    EXPECT_FALSE(activate()) << "nothing new to activate";

    // The file can be read without waiting, because it is written before the completion of the
    // activation that changed it.
    auto stored = foundation::FileManager::defaultManager().stringContentsOfFile(foundation::Sandbox::libraryDirectory() +
                                                                                 "/SDKs/RemoteConfig.json");
    ASSERT_TRUE(stored.ok());
    EXPECT_NE(stored.value().find("userAccountEnabled"), std::string::npos) << "the active values are kept";
}

// Three fetches are made after the first success. One is answered with the throttle, one falls
// inside the 30 seconds and is turned down by the client itself, and one comes when exactly 30
// seconds have passed and succeeds.
TEST_F(RemoteConfigClient, AThrottledAnswerKeepsTheLastValuesAndItsRetryAfterHoldsOffFetches) {
    auto& config = RemoteConfig::remoteConfig();
    setEntries(R"({"companyName": "First"})");
    ASSERT_EQ(fetch(0).status, RemoteConfigFetchStatus::success);
    activate();
    // The new entries are set together with a single throttled answer, so "Second" is already
    // waiting on the service while the client must go on showing "First".
    ASSERT_TRUE(service->controlAnswer("POST", "remote-config", R"({"entries": {"companyName": "Second"}, "throttleCount": 1, "retryAfterSeconds": 30})").ok());
    clock.advance(1);
    auto throttled = fetch(0);
    EXPECT_EQ(throttled.status, RemoteConfigFetchStatus::throttled);
    ASSERT_TRUE(throttled.error);
    EXPECT_EQ(throttled.error->code(), static_cast<long>(RemoteConfigErrorCode::throttled));
    // A throttled answer brings no values, so there is nothing to activate and the earlier set
    // stays.
    EXPECT_FALSE(activate());
    EXPECT_EQ(config.configValueForKey("companyName").stringValue(), "First");
    EXPECT_EQ(config.lastFetchStatus(), RemoteConfigFetchStatus::throttled);

    EXPECT_EQ(fetch(0).status, RemoteConfigFetchStatus::throttled);
    // The two requests are the first success and the throttled one; the call just above added
    // none.
    EXPECT_EQ(fetchRequests(), 2) << "inside Retry-After the client does not ask";
    clock.advance(30);
    EXPECT_EQ(fetch(0).status, RemoteConfigFetchStatus::success);
    activate();
    EXPECT_EQ(config.configValueForKey("companyName").stringValue(), "Second");
}

TEST_F(RemoteConfigClient, ServerErrorsAndBrokenAnswersAreFailuresThatKeepTheValues) {
    auto& config = RemoteConfig::remoteConfig();
    setEntries(R"({"companyName": "Kept"})");
    ASSERT_EQ(fetch(0).status, RemoteConfigFetchStatus::success);
    activate();
    // Kept for comparison after each fault. The clock moves on by a second before every failing
    // fetch, so a failure that wrongly recorded its time would show as a difference.
    const auto lastTime = config.lastFetchTime();
    // Each fault is set just before one fetch, and all of them must end the same way: status
    // failure, an error in the client's domain, and the active value and last fetch time
    // untouched.
    for (auto fault : {quelmo::test::ListingServiceFault{"remote-config/v1/fetch", 500, {}, {}, false, false, 1},
                       quelmo::test::ListingServiceFault{"remote-config/v1/fetch", {}, std::string(ListingService::malformedBody), {}, false, false, 1},
                       quelmo::test::ListingServiceFault{"remote-config/v1/fetch", {}, {}, {}, false, true, 1}}) {
        ASSERT_TRUE(service->setFault(fault).ok());
        clock.advance(1);
        auto failed = fetch(0);
        EXPECT_EQ(failed.status, RemoteConfigFetchStatus::failure);
        ASSERT_TRUE(failed.error);
        EXPECT_EQ(failed.error->domain(), RemoteConfigErrorDomain);
        EXPECT_EQ(config.configValueForKey("companyName").stringValue(), "Kept");
        EXPECT_EQ(config.lastFetchTime(), lastTime) << "the last fetch time is that of the last success";
    }
}

// Answers of a test server on 127.0.0.1: what the service answers has bounds of its own.
class RemoteConfigAnswerBounds : public ::testing::Test {
protected:
    // As in the other fixture, the manual clock is installed before SetUp runs.
    foundation::ManualClock& clock = quelmo::test::useManualClock();

    // Binding comes before the listener thread, so the port is known when the override is built.
    // The listening call blocks until the server is stopped and therefore needs a thread of its
    // own. The override is what leads the client to this server.
    void SetUp() override {
        server.Get("/remote-config/v1/fetch", [this](const httplib::Request&, httplib::Response& response) {
            // The handler runs on a thread of the server while the test thread replaces the answer
            // between cases, so both sides take the mutex.
            std::lock_guard lock(mutex);
            response.set_content(answer, "application/json");
        });
        const int port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        listener = std::thread([this] { server.listen_after_bind(); });
        foundation::ProcessInfo::processInfo().setEnvironmentOverride("apiBaseUrl",
                                                                      "http://127.0.0.1:" + std::to_string(port));
    }
    // Stopping the server makes the listening call return, which lets the join finish. The join is
    // required, as destroying a joinable std::thread ends the process; the check covers a SetUp
    // that stopped before starting the thread.
    void TearDown() override {
        server.stop();
        if (listener.joinable()) listener.join();
    }

    /// {"status": "success", "entries": {"k0": value, "k1": value, ...}} with `count` entries.
    void answerEntries(std::size_t count, const std::string& value = "v") {
        std::string text = R"({"status": "success", "entries": {)";
        // The comma goes before every entry but the first, so 2 entries give "k0": "v","k1": "v"
        // with none trailing. The value is inserted without escaping and must hold no quotes,
        // backslashes or control characters.
        for (std::size_t i = 0; i < count; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\": \"" + value + "\"";
        text += "}}";
        // The text is built before the lock is taken, so the handler is held up only for the move.
        std::lock_guard lock(mutex);
        answer = std::move(text);
    }
    // Always asks the server, as the expiry is 0. The error comes back through the parameter and
    // is empty after a success.
    RemoteConfigFetchStatus fetch(foundation::ErrorPtr& error) {
        std::optional<RemoteConfigFetchStatus> status;
        RemoteConfig::remoteConfig().fetchWithExpirationDuration(0, [&](RemoteConfigFetchStatus s, foundation::ErrorPtr e) {
            status = s;
            error = e;
        });
        EXPECT_TRUE(clock.runUntil([&] { return status.has_value(); }, 20));
        return status.value_or(RemoteConfigFetchStatus::noFetchYet);
    }
    // Waits for the completion but drops its changed flag, because the test judges by the values
    // it reads afterwards.
    void activate() {
        bool done = false;
        RemoteConfig::remoteConfig().activate([&](bool, foundation::ErrorPtr) { done = true; });
        EXPECT_TRUE(clock.runUntil([&] { return done; }, 20));
    }

    httplib::Server server;
    std::thread listener;
    std::mutex mutex;
    std::string answer;
};

// Each bound is broken on its own. 10,001 short entries come to roughly 130 KB, far below the byte
// limit, while a single entry whose value alone has 1,048,576 bytes exceeds it through the JSON
// around it. Exactly 10,000 entries, about 180 KB, must be taken.
TEST_F(RemoteConfigAnswerBounds, AnAnswerOverItsEntriesOrBytesIsRefusedAndTheValuesInUseStay) {
    auto& config = RemoteConfig::remoteConfig();
    config.setDefaults({{"k0", "default"}});
    struct BoundCase {
        std::string name;
        std::size_t entries;
        std::string value;
        bool taken;
    };
    // The accepted case has to stay last: once its values are active, k0 would read "remote" and
    // the refused cases could no longer find the default.
    const std::vector<BoundCase> cases = {
        {"one entry over the count", RemoteConfigMaximumAnswerEntries + 1, "v", false},
        {"one entry of more than the bytes", 1, std::string(RemoteConfigMaximumAnswerBytes, 'x'), false},
        {"as many entries as the bound", RemoteConfigMaximumAnswerEntries, "remote", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerEntries(c.entries, c.value);
        clock.advance(1);
        foundation::ErrorPtr error;
        EXPECT_EQ(fetch(error), c.taken ? RemoteConfigFetchStatus::success : RemoteConfigFetchStatus::failure);
        // Activating after a refusal too shows that no part of the refused answer was kept for
        // later.
        activate();
        if (c.taken) {
            EXPECT_FALSE(error);
            EXPECT_EQ(config.configValueForKey("k0").stringValue(), "remote");
            // Keys count from k0, so k9999 is the last of 10,000; finding it shows that the answer
            // was not cut short.
            EXPECT_EQ(config.configValueForKey("k9999").source(), RemoteConfigSource::remote);
        } else {
            ASSERT_TRUE(error);
            // The wording separates a refusal from other failures, such as a lost connection,
            // which would give the same status.
            EXPECT_NE(error->localizedDescription().find("is refused"), std::string::npos)
                << error->localizedDescription();
            EXPECT_EQ(config.configValueForKey("k0").stringValue(), "default");
            EXPECT_EQ(config.configValueForKey("k0").source(), RemoteConfigSource::default_);
        }
    }
}

// Puts a state file where the client looks for it. Both callers do this before they first ask for
// the client, so that it finds the file when it loads its state.
void writeRemoteConfigState(std::string_view text) {
    const std::string folder = foundation::Sandbox::libraryDirectory() + "/SDKs";
    ASSERT_TRUE(foundation::FileManager::defaultManager().createDirectory(folder, true).ok());
    ASSERT_TRUE(foundation::FileManager::defaultManager().writeAtomically(folder + "/RemoteConfig.json", text).ok());
}

// Nothing is fetched or activated here, so the remote source can only come from the file. The
// default for the same key shows that a stored active value goes before it.
TEST(RemoteConfigRestart, TheLastRunsActiveValuesAndFetchTimeComeBack) {
    writeRemoteConfigState(R"({"active": {"companyName": "Stored"}, "lastFetchTime": 1700000000, "lastFetchStatus": "success"})");
    auto& config = RemoteConfig::remoteConfig();
    config.setDefaults({{"companyName", "Default"}});
    EXPECT_EQ(config.configValueForKey("companyName").stringValue(), "Stored");
    EXPECT_EQ(config.configValueForKey("companyName").source(), RemoteConfigSource::remote);
    ASSERT_TRUE(config.lastFetchTime());
    EXPECT_EQ(config.lastFetchTime()->timeIntervalSince1970(), 1700000000);
    EXPECT_EQ(config.lastFetchStatus(), RemoteConfigFetchStatus::success);
}

// The text breaks off inside the object. The client must then behave as if no file existed:
// defaults answer, and there is no fetch time or status.
TEST(RemoteConfigRestart, ADamagedStateFileCountsAsAFreshStart) {
    writeRemoteConfigState("{\"active\": ");
    auto& config = RemoteConfig::remoteConfig();
    config.setDefaults({{"companyName", "Default"}});
    EXPECT_EQ(config.configValueForKey("companyName").source(), RemoteConfigSource::default_);
    EXPECT_EQ(config.lastFetchStatus(), RemoteConfigFetchStatus::noFetchYet);
    EXPECT_FALSE(config.lastFetchTime());
}

// The list is written into a bundle folder under the test's home, and the override makes that
// folder the main bundle before the client looks there.
TEST(RemoteConfigDefaults, ComeFromAPropertyListOfTheMainBundle) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(quelmo::test::testHome()) / "App.app";
    fs::create_directories(root);
    const Value::Dictionary defaults{{"RC_ExpirationSeconds", 600}, {"ABNewList", true}, {"companyName", "Plist"}};
    ASSERT_TRUE(foundation::PropertyListSerialization::writePropertyList(
                    Value(defaults), (root / "Defaults.plist").string(), foundation::PropertyListFormat::xml)
                    .ok());
    foundation::ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_MAIN_BUNDLE", root.string());
    auto& config = RemoteConfig::remoteConfig();
    ASSERT_TRUE(config.setDefaultsFromPlistFileName("Defaults").ok());
    EXPECT_EQ(config.configValueForKey("RC_ExpirationSeconds").numberValue(), 600);
    EXPECT_TRUE(config.configValueForKey("ABNewList").boolValue());
    EXPECT_EQ(config.configValueForKey("ABNewList").stringValue(), "1");
    EXPECT_FALSE(config.setDefaultsFromPlistFileName("Missing").ok());
    // This runs after the failed load of "Missing", so a load must have succeeded before the old
    // defaults are replaced.
    EXPECT_EQ(config.configValueForKey("companyName").stringValue(), "Plist") << "a failed load keeps the defaults";
}

}  // namespace
