/*
 * Checks how log messages are formatted and passed on, and what starting, restarting, opting out
 * and shutting down the SDK do to its shared state. The logger tests build their own logger and
 * dispatcher and read entries from a recording sink. The start tests go through TervoNative and
 * its default logger, with a test event server behind them, and compare the lines captured from
 * the system log. Shared state carries over between the steps of a start test, so their order is
 * part of what is checked.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TervoNativeSDK/Source/TervoNativeSDK.hpp"
#include "TervoNativeSDK/Tests/TervoNativeEventServer.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"

using namespace tervonativesdk;

namespace {

// Records what reaches a dispatcher, with the entry's shape.
class RecordingSink : public TervoNativeLogSink {
public:
    // Writing and reading lock the same mutex, and all() returns a copy, so a test can look at
    // entries while further ones arrive.
    void logMessage(const TervoNativeLogMessage& message) override {
        std::lock_guard lock(mutex);
        messages.push_back(message);
    }
    std::vector<TervoNativeLogMessage> all() {
        std::lock_guard lock(mutex);
        return messages;
    }

private:
    std::mutex mutex;
    std::vector<TervoNativeLogMessage> messages;
};

}  // namespace

TEST(TervoNativeLogger, SwitchedOffItWritesNothingEvenWithADispatcher) {
    auto logger = std::make_shared<TervoNativeLogger>();
    auto dispatcher = TervoNativeLogDispatcher::create();
    auto sink = std::make_shared<RecordingSink>();
    dispatcher->addLogger(sink);
    logger->setDdlog(dispatcher);

    // The flush makes sure that the empty sink means "not written" and not "not delivered yet".
    logger->logMessage("Tracking event '%@'.", "srp");
    dispatcher->flushLog();
    EXPECT_TRUE(sink->all().empty());

    logger->setIsEnabled(true);
    // The placeholders are filled in order: %@ takes a text and %tu an unsigned size, so the last
    // argument becomes "(3 trackers)".
    logger->logMessage("Tracking event '%@' using end point '%@' (%tu trackers).", "srp", "default", std::size_t{3});
    logger->logMessage("second");
    dispatcher->flushLog();
    auto messages = sink->all();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, "Tracking event 'srp' using end point 'default' (3 trackers).");
    // The flag is the level of this one entry, while level is the mask it was logged under, so the
    // two fields hold different values.
    EXPECT_EQ(messages[0].flag, TervoNativeLogLevel::verbose);
    EXPECT_EQ(messages[0].level, TervoNativeLogLevelAll);
    EXPECT_EQ(messages[0].context, 0);
    EXPECT_FALSE(messages[0].tag);
    EXPECT_EQ(messages[1].message, "second") << "entries keep their order";

    logger->setDdlog(nullptr);
    logger->logMessage("goes nowhere");  // no dispatcher: no crash, no line
}

TEST(TervoNativeLogger, DispatchModeNames) {
    // The 7 is outside the named modes and falls back to "Auto", the same name as 0.
    const std::pair<std::uint64_t, const char*> cases[] = {{0, "Auto"}, {1, "Discrete"}, {2, "Manual"}, {7, "Auto"}};
    for (const auto& [mode, name] : cases) EXPECT_EQ(TervoNativeLogger::stringFromDispatchMode(mode), name) << mode;
}

namespace {

// Every start fetches the settings, which logs lines of its own; these tests look at the rest.
std::vector<std::string> startLines(const oslog::LogCapture& capture) {
    auto lines = tervotest::sdkLines(capture);
    // Matching by prefix drops these lines whatever text follows the fixed beginning.
    std::erase_if(lines, [](const std::string& line) {
        return line.starts_with("fetching config") || line.starts_with("error fetching config") ||
               line.starts_with("Failed to update the configuration");
    });
    return lines;
}

}  // namespace

TEST(TervoNativeStart, CoreSwitchesLoggingOnAndRefusalsReachTheSystemLog) {
    oslog::LogCapture capture;
    tervotest::EventServer server;
    EXPECT_FALSE(TervoNativeLogger::defaultLogger()->isEnabled());
    EXPECT_FALSE(TervoNative::applicationID()) << "no core before the first start";

    // The returned handle is weak, as the expired() check at the end needs, so it does not keep
    // the core alive.
    auto core = tervotest::startSDK(server.url(""));
    EXPECT_TRUE(TervoNativeLogger::defaultLogger()->isEnabled());
    EXPECT_EQ(TervoNative::applicationID(), "quelmo-ios");
    ASSERT_TRUE(TervoNative::sharedInstance()->sdk());
    EXPECT_EQ(TervoNative::sharedInstance()->sdk()->dispatchMode(), 0u);
    EXPECT_TRUE(TervoNative::sharedInstance()->sdk()->isTrackingEnabled());

    auto dispatcher = TervoNativeLogger::defaultLogger()->ddlog();
    // The second start passes a different name, yet the application ID stays "quelmo-ios": a
    // running core is not reconfigured, only the refusal is logged.
    tervotest::startSDK(server.url(""), "other", true);
    EXPECT_EQ(TervoNative::applicationID(), "quelmo-ios");
    EXPECT_EQ(TervoNativeLogger::defaultLogger()->ddlog(), dispatcher) << "a running core keeps its dispatcher";
    EXPECT_EQ(startLines(capture), std::vector<std::string>{"SDK Already initialized"});

    TervoNative::enableLogging(false);
    // This start is refused as well, but with logging off the count stays at the one line from the
    // second start.
    tervotest::startSDK(server.url(""));
    EXPECT_TRUE(startLines(capture).size() == 1) << "nothing is written while logging is off";

    TervoNative::deInit();
    EXPECT_FALSE(TervoNative::applicationID());
    EXPECT_FALSE(TervoNative::gaClientID());
    TervoNative::enableLogging(true);  // no core: nothing happens
    EXPECT_FALSE(TervoNativeLogger::defaultLogger()->isEnabled());
    // The settings fetch still holds the core after deInit, so the run loop has to turn until the
    // fetch has ended before the weak handle expires.
    EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] { return core.expired(); }))
        << "the start-up settings fetch ends and lets the core go";
}

TEST(TervoNativeStart, OptedOutStartOnlyLogs) {
    oslog::LogCapture capture;
    tervotest::EventServer server;
    // A normal start comes first because it switches the default logger on; the refused start
    // below creates no core that could do so.
    auto core = tervotest::startSDK(server.url(""), "quelmo", false, std::string("GA1.2.3"));
    EXPECT_EQ(TervoNative::gaClientID(), "GA1.2.3");
    EXPECT_TRUE(tervotest::stopSDK(core));
    tervotest::sdkLines(capture);
    // Lines of the first core are cleared, so the comparison below sees only the opted-out start.
    capture.clear();

    // The flag is written straight to the user defaults, and isOptedOut picks it up from there.
    foundation::UserDefaults::standardUserDefaults()->setBool(true, TervoNativeOptOutKey);
    EXPECT_TRUE(TervoNative::isOptedOut());
    tervotest::startSDK(server.url(""));
    EXPECT_FALSE(TervoNative::applicationID());
    EXPECT_EQ(startLines(capture), std::vector<std::string>{"Opt-out is active, not starting SDK"})
        << "the first core left logging switched on";
}

TEST(TervoNativeStart, DefaultBaseAddressesUseTheFixedPaths) {
    EXPECT_EQ(TervoNative::defaultProductionBaseURL().scheme(), "https");
    // The trailing slash matters when a relative address is resolved against the base: "x" gives
    // "/v2/x", whereas without the slash it would replace "v2".
    EXPECT_EQ(TervoNative::defaultProductionBaseURL().percentEncodedPath(), "/v2/");
    EXPECT_EQ(TervoNative::defaultDevelopmentBaseURL().percentEncodedPath(), "/v3/");
    EXPECT_EQ(TervoNative::sdkVersion(), "1.6");
}
