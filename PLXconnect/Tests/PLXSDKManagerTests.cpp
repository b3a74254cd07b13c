// The SDK manager: setup, stored settings, opt-out, lifecycle hooks; the
// identities of the configuration; what the ad manager and the defaults read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "PLXconnect/NetworkManager.hpp"
#include "PLXconnect/PLXAdManager.hpp"
#include "PLXconnect/PLXDefaults.hpp"
#include "PLXconnect/PLXSDKConfiguration.hpp"
#include "PLXconnect/PLXSDKManager.hpp"
#include "PLXconnect/Tests/PLXTestSupport.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/UIKit/UIApplication.hpp"

using plxconnect::NetworkManager;
using plxconnect::OptoutMethod;
using plxconnect::PLXAdManager;
using plxconnect::PLXDefaults;
using plxconnect::PLXSDKConfiguration;
using plxconnect::PLXSDKManager;

namespace {

// Exercises one process-wide manager against a loopback server and compares three views of each
// step: the requests the server saw, the values stored, and the order of log entries and
// notifications. A fixture test calls setup, waits for the request to arrive and drains the
// network, so that the answer's effects are delivered before the checks. The plain tests need no
// server and read the defaults and the configuration directly. Identities that must change between
// launches can't be observed inside one process, so the last test starts this same program twice
// as a child and compares what it prints.
constexpr const char* token = "partner-secret-token";

class PLXSDKManagerTest : public plxtest::PLXTest {
protected:
    // The base fixture's clock, server and transport exist before this member is initialised, but
    // the container gets its loopback session only in SetUp. Requests therefore belong in test
    // bodies, not in member initialisers.
    const std::shared_ptr<PLXSDKManager>& sdk = PLXSDKManager::shared();
    plxtest::Recorder recorder{{std::string(PLXSDKManager::didInitializeNotification),
                                std::string(NetworkManager::didSendInitRequestNotification)}};

    // May be called repeatedly in one test: it waits for one request more than were seen before,
    // not for a fixed total. In the manual flag test the second call starts from 1 and waits for
    // 2.
    void setupAndWait(std::optional<OptoutMethod> method = OptoutMethod::system) {
        auto before = server->seenCount();
        sdk->setup(token, "de", method);
        EXPECT_TRUE(waitFor([&] { return server->seenCount() > before; }));
        // The server records a request before it answers, so the count above proves arrival only.
        // Without the drain, the answer's notifications and log entries could still be outstanding
        // when the test checks them.
        drainNetwork();
    }
    // Recorder prefixes log texts with "log " and notifications with "notification ", so a log
    // entry with the same wording is never counted here.
    std::size_t posted(const std::string& name) const {
        return static_cast<std::size_t>(
            std::count(recorder.events.begin(), recorder.events.end(), "notification " + name));
    }
};

// The callback stays empty because only the object's identity and lifetime matter to the delegate
// test.
class KeywordsDelegate : public plxconnect::PLXKeywordsUpdateDelegate {
public:
    void didUpdateKeywords(const std::vector<std::string>&) override {}
};

}  // namespace

TEST(OptoutMethod, OnlyZeroAndOneAreMethods) {
    EXPECT_EQ(plxconnect::optoutMethodFromRawValue(0), OptoutMethod::system);
    EXPECT_EQ(plxconnect::optoutMethodFromRawValue(1), OptoutMethod::manual);
    EXPECT_EQ(plxconnect::optoutMethodFromRawValue(2), std::nullopt);
    EXPECT_EQ(plxconnect::optoutMethodFromRawValue(-1), std::nullopt);
}

TEST_F(PLXSDKManagerTest, SetupStoresTheSettingsSendsTheInitialRequestAndPostsDidInitialize) {
    EXPECT_EQ(sdk->getAPIToken(), std::nullopt);
    EXPECT_EQ(PLXAdManager().apiToken(), std::nullopt);
    // Both values are set before setup so that the later checks show them being cleared, not
    // merely never set.
    sdk->setCoordinates(47.1, 8.2);
    sdk->setManualOptout(true);

    setupAndWait(OptoutMethod::manual);
    EXPECT_EQ(sdk->getAPIToken(), token);
    EXPECT_EQ(PLXAdManager().apiToken(), token);
    EXPECT_EQ(sdk->getLangCode(), "de");
    EXPECT_EQ(sdk->getOptout(), OptoutMethod::manual);
    EXPECT_EQ(sdk->customLat(), std::nullopt) << "setup clears coordinates set before it";
    EXPECT_EQ(sdk->customLong(), std::nullopt);
    EXPECT_FALSE(sdk->getManualOptout()) << "setup clears the stored flag";
    EXPECT_TRUE(NetworkManager::shared()->initialRequestCompleted());

    auto seen = server->seen("/sdk/v1/initialize/");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Authorization"), std::string("Token ") + token);
    const auto body = seen[0].json();
    // Tests for the key itself, so a payload sent as null would fail as well.
    EXPECT_FALSE(body.asDictionary()->contains("payload"));
    EXPECT_EQ(body["app"]["manual_optout"], foundation::Value(false));
    // The method travels as its raw value: 1 is manual, matching optoutMethodFromRawValue.
    EXPECT_EQ(body["app"]["optout_method"], foundation::Value(1));
    EXPECT_EQ(body["app"]["language_code"], foundation::Value("de"));
    EXPECT_EQ(body["app"]["app_instance_id"], foundation::Value(PLXSDKConfiguration::shared()->instanceId()));

    EXPECT_EQ(posted("didSendInitRequest"), 1u);
    EXPECT_EQ(posted("DidInitialize"), 1u);
    // The order check relies on the two counts above: if DidInitialize were missing, its search
    // would yield end() and the comparison would still pass.
    auto first = std::find(recorder.events.begin(), recorder.events.end(), "notification didSendInitRequest");
    EXPECT_LT(first, std::find(recorder.events.begin(), recorder.events.end(), "notification DidInitialize"));
    ASSERT_GE(recorder.log.size(), 2u);
    EXPECT_EQ(recorder.log[0].type, plxconnect::LogType::info);
    EXPECT_EQ(recorder.log[1].text, "Initialize request sent");
    EXPECT_EQ(recorder.log[1].type, plxconnect::LogType::request);
    for (const auto& entry : recorder.log) EXPECT_EQ(entry.text.find(token), std::string::npos) << entry.text;
}

TEST_F(PLXSDKManagerTest, EverySetupSendsAnotherInitialRequestAndClearsLaterCoordinates) {
    setupAndWait();
    sdk->setCoordinates(47.1, 8.2);
    EXPECT_EQ(sdk->customLat(), 47.1);
    EXPECT_EQ(sdk->customLong(), 8.2);
    // Called directly because setupAndWait always passes the fixed token and language.
    sdk->setup("", std::nullopt, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return server->seenCount() == 2; }));
    drainNetwork();
    EXPECT_EQ(sdk->customLat(), std::nullopt);
    EXPECT_EQ(sdk->getAPIToken(), "") << "an empty token is stored as it is";
    EXPECT_EQ(sdk->getLangCode(), std::nullopt);
    EXPECT_EQ(server->seen()[1].header("Authorization"), "Token")
        << "the scheme word and a blank, which the server trims";
    EXPECT_EQ(posted("didSendInitRequest"), 2u);
    // The header "Token" lacks the blank and credentials the test server looks for, so it answers
    // 401. The sent notification is posted for both requests, hence 2 against 1.
    EXPECT_EQ(posted("DidInitialize"), 1u) << "the service refuses an empty token";
}

TEST_F(PLXSDKManagerTest, AnErrorAnswerIsLoggedPostsNoDidInitializeAndStillOpensTheGate) {
    // Scripted before setup, since the server takes the answer from the path's queue when the
    // request arrives.
    server->script("/sdk/v1/initialize/", {500, R"({"detail":"down"})"});
    setupAndWait();
    EXPECT_EQ(posted("didSendInitRequest"), 1u);
    EXPECT_EQ(posted("DidInitialize"), 0u);
    EXPECT_TRUE(NetworkManager::shared()->initialRequestCompleted());
    // The whole failure is one log entry of three lines, and count compares the complete text.
    EXPECT_EQ(recorder.count("URL - initialize\nERROR - {\"detail\":\"down\"}\nRESPONSE CODE - 500"), 1u);
}

TEST_F(PLXSDKManagerTest, TheManualFlagCountsOnlyWithTheManualMethod) {
    EXPECT_FALSE(sdk->getManualOptout());
    EXPECT_FALSE(sdk->isManualOptoutEnabled());
    setupAndWait(OptoutMethod::system);
    sdk->setManualOptout(true);
    EXPECT_TRUE(sdk->getManualOptout());
    EXPECT_TRUE(PLXDefaults::manualOptout());
    EXPECT_FALSE(sdk->isManualOptoutEnabled());
    setupAndWait(OptoutMethod::manual);
    // The method is manual now, but this second setup cleared the flag set under the system
    // method, so the result is still false until the flag is set again.
    EXPECT_FALSE(sdk->isManualOptoutEnabled());
    sdk->setManualOptout(true);
    EXPECT_TRUE(sdk->isManualOptoutEnabled());
}

TEST_F(PLXSDKManagerTest, ForegroundPostsDidInitializeWithoutARequestAndBothHooksAreLogged) {
    uikit::UIApplicationDriver driver;
    ASSERT_TRUE(driver.launch());
    ASSERT_TRUE(driver.enterBackground());
    ASSERT_TRUE(driver.enterForeground());
    settle();
    EXPECT_EQ(posted("DidInitialize"), 1u) << "also before any setup";
    EXPECT_EQ(server->seenCount(), 0u);
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"App entered background", "App entered foreground"}));
    EXPECT_EQ(sdk->queue(), foundation::OperationQueue::mainQueue());
}

TEST_F(PLXSDKManagerTest, TheDelegateIsSharedWithTheNetworkManagerAndHeldWeakly) {
    auto delegate = std::make_shared<KeywordsDelegate>();
    sdk->setDelegate(delegate);
    setupAndWait();
    EXPECT_EQ(sdk->delegate(), delegate);
    EXPECT_EQ(NetworkManager::shared()->delegate(), delegate);
    // Drops the only strong reference the test holds; a strong reference kept by either manager
    // would leave its delegate non-null below.
    delegate.reset();
    EXPECT_EQ(sdk->delegate(), nullptr);
    EXPECT_EQ(NetworkManager::shared()->delegate(), nullptr);
}

TEST(PLXAdManager, ReadsTheStoredKeywordsAndTheSessionOfThisProcess) {
    EXPECT_EQ(PLXAdManager().keywords(), std::vector<std::string>{}) << "a fresh installation";
    PLXDefaults::setKeywords({"b", "a", "a", ""});
    EXPECT_EQ(PLXAdManager().keywords(), (std::vector<std::string>{"b", "a", "a", ""}));
    // The callback edits the stored list in place and the result is written back; pop_back removes
    // the trailing empty string, while the duplicate "a" stays.
    PLXDefaults::updateKeywords([](std::vector<std::string>& keywords) { keywords.pop_back(); });
    EXPECT_EQ(PLXDefaults::keywords(), (std::vector<std::string>{"b", "a", "a"}));

    const auto& defaults = foundation::UserDefaults::standardUserDefaults();
    // Writes under the raw key, bypassing PLXDefaults, to store shapes that its typed setter can't
    // produce.
    defaults->set(foundation::Value(foundation::Value::Array{"a", 1}), "PLX.keywords");
    EXPECT_EQ(PLXAdManager().keywords(), std::vector<std::string>{}) << "a mixed array reads as none";
    defaults->set(foundation::Value("a"), "PLX.keywords");
    EXPECT_EQ(PLXDefaults::keywords(), std::vector<std::string>{});

    PLXDefaults::updateManualOptout([](bool& value) { value = !value; });
    EXPECT_TRUE(defaults->boolForKey("PLX.manualOptout"));

    const std::string session = PLXAdManager().sessionId();
    EXPECT_EQ(session, PLXAdManager().sessionId());
    EXPECT_EQ(session, PLXSDKConfiguration::shared()->getSessionId());
}

// Run as a child process by the relaunch test: prints the identities of one launch.
TEST(PLXRelaunch, DISABLED_PrintIdentities) {
    auto home = foundation::ProcessInfo::processInfo().environmentValue("PLX_RELAUNCH_HOME");
    // The disabled prefix keeps this out of ordinary runs; the skip covers a run that enables
    // disabled tests without the relaunch variable.
    if (!home) GTEST_SKIP() << "run by the relaunch test only";
    // Must precede the first use of the configuration in this process, so that both launches find
    // the same stored instance id.
    foundation::ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_HOME", *home);
    const auto& configuration = PLXSDKConfiguration::shared();
    std::printf("IDENTITIES %s %s\n", configuration->instanceId().c_str(), configuration->sessionId().c_str());
    std::fflush(stdout);
}

TEST(PLXSDKConfiguration, TheInstanceIdSurvivesARelaunchWhileTheSessionIdIsNew) {
    const std::string device = quelmo::test::testHome() + "/device";
    std::filesystem::create_directories(device);
    const std::string program = std::filesystem::read_symlink("/proc/self/exe");
    auto launch = [&] {
        std::string command = "PLX_RELAUNCH_HOME='" + device + "' '" + program +
                              "' --gtest_filter=PLXRelaunch.DISABLED_PrintIdentities --gtest_also_run_disabled_tests";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::pair<std::string, std::string> identities;
        char line[512];
        // The child also prints the test framework's own lines; only a line with the marker and
        // two words fills the pair. The width 127 leaves room for the terminator in each 128-byte
        // buffer.
        while (pipe && std::fgets(line, sizeof line, pipe)) {
            char instance[128] = {}, session[128] = {};
            if (std::sscanf(line, "IDENTITIES %127s %127s", instance, session) == 2) identities = {instance, session};
        }
        if (pipe) {
            // A zero status means the child's test run passed as well as printed.
            EXPECT_EQ(::pclose(pipe), 0);
        }
        return identities;
    };
    auto first = launch();
    auto second = launch();
    // The length check also catches a launch that printed nothing: two empty ids would otherwise
    // compare equal on the next line.
    EXPECT_EQ(first.first.size(), 36u);
    EXPECT_EQ(first.first, second.first) << "the instance id is kept";
    EXPECT_EQ(first.second.size(), 36u);
    EXPECT_NE(first.second, second.second) << "every launch has a session of its own";
    EXPECT_EQ(PLXSDKConfiguration::shared()->instanceId(), PLXSDKConfiguration::shared()->instanceId());
    EXPECT_NE(PLXSDKConfiguration::shared()->instanceId(), first.first) << "another device";
}
