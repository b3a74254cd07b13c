// Remote monitoring: the start from the properties resource, the consent, the
// logger's levels and the measured URL session.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Foundation/LogDestination.hpp"
#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/SDKs/Monitoring/Monitoring.hpp"
#include "QMCore/Classes/QMCLog.hpp"
#include "QMCore/Classes/QMCUtilities.hpp"
#include "QuelmoApp/Classes/Core/Tracking/DatadogConfig.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMATrackingLaunch.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoApp/Tests/TrackingTestSupport.hpp"
#include "TestSupport/Harness.hpp"

using quelmoapp::DatadogConfig;
using Status = apptrackingtransparency::ATTrackingManager::AuthorizationStatus;
using quelmoapptest::sdkRecords;

namespace {

std::vector<foundation::Value> monitoringRecords(const std::string& kind) {
    std::vector<foundation::Value> found;
    for (const auto& record : sdkRecords("monitoring")) {
        if (record["event"].stringOr("") == kind) found.push_back(record);
    }
    return found;
}

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(DatadogConfig, ADebugBuildReportsToTestAndEveryOtherToProd) {
    EXPECT_EQ(DatadogConfig::environment("DEBUG"), "test");
    EXPECT_EQ(DatadogConfig::environment("RELEASE"), "prod");
    EXPECT_EQ(DatadogConfig::environment("debug"), "prod");
}

TEST(DatadogConfig, ConfigureStartsTheClientFromTheResourceWithConsentPending) {
    quelmoapptest::useApplicationMainBundle();
    quelmoapptest::TrackingRemoteConfigStub remoteConfig;
    remoteConfig.datadogEnabled = true;
    quelmoapp::configureRemoteMonitoringIfEnabled(remoteConfig);
    auto& client = monitoring::Monitoring::shared();
    ASSERT_TRUE(client.isInitialized());
    EXPECT_EQ(client.trackingConsent(), monitoring::TrackingConsent::pending);

    DatadogConfig().updateUserConsent(Status::authorized);
    const auto started = monitoringRecords("initialize");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["env"].stringOr(""),
              DatadogConfig::environment(qmcore::QMCUtilities::buildConfigurationName()));
    EXPECT_EQ(started[0]["service"].stringOr(""), "quelmo-ios");
    EXPECT_EQ(started[0]["site"].stringOr(""), "eu1");
    EXPECT_EQ(started[0]["trackURLSession"].asBool(), true);
    EXPECT_EQ(started[0]["consent"].stringOr(""), "pending");
    EXPECT_EQ(monitoringRecords("tracerRegistered").size(), 1u);
}

TEST(DatadogConfig, ConsentIsGrantedOnlyWhenAuthorised) {
    DatadogConfig config;
    config.setup();
    const std::vector<std::pair<Status, monitoring::TrackingConsent>> cases{
        {Status::authorized, monitoring::TrackingConsent::granted},
        {Status::restricted, monitoring::TrackingConsent::notGranted},
        {Status::authorized, monitoring::TrackingConsent::granted},
        {Status::denied, monitoring::TrackingConsent::notGranted},
        {Status::notDetermined, monitoring::TrackingConsent::notGranted}};
    for (const auto& [status, consent] : cases) {
        config.updateUserConsent(status);
        EXPECT_EQ(monitoring::Monitoring::shared().trackingConsent(), consent);
    }
}

TEST(DatadogConfig, AMissingResourceLeavesTheClientUnstarted) {
    foundation::ProcessInfo::processInfo().setEnvironmentOverride("QUELMO_MAIN_BUNDLE",
                                                                  quelmo::test::testHome() + "/NoSuchBundle");
    DatadogConfig::configure();
    EXPECT_FALSE(monitoring::Monitoring::shared().isInitialized());
}

TEST(DatadogConfig, WithTheFlagOffNothingIsReadYetTheLoggerGetsTheLines) {
    const auto logPath = quelmo::test::testHome() + "/console.log";
    foundation::setLogDestination({.filePath = logPath, .standardError = false});
    quelmoapptest::useApplicationMainBundle();
    quelmoapptest::TrackingRemoteConfigStub remoteConfig;
    quelmoapp::configureRemoteMonitoringIfEnabled(remoteConfig);
    EXPECT_EQ(remoteConfig.datadogReads, 1);
    EXPECT_FALSE(monitoring::Monitoring::shared().isInitialized());

    auto logger = quelmoapp::makeDatadogLogger();
    logger->logInfo("an info line");
    logger->logTracking("a tracking line");
    EXPECT_NE(fileText(logPath).find("[iOS App] an info line"), std::string::npos);
    EXPECT_NE(fileText(logPath).find("[iOS App] a tracking line"), std::string::npos);
    EXPECT_TRUE(sdkRecords("monitoring").empty());
}

TEST(DatadogConfig, EachLoggerLineReachesTheClientAtItsLevel) {
    quelmoapptest::useApplicationMainBundle();
    DatadogConfig::configure();
    DatadogConfig().updateUserConsent(Status::authorized);
    quelmoapp::DatadogLogger logger;
    logger.logInfo("i");
    logger.logTracking("t");
    logger.logWarning("w");
    logger.logError("e");
    const auto lines = monitoringRecords("log");
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"i", "info"}, {"t", "debug"}, {"w", "warn"}, {"e", "error"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i]["message"].stringOr(""), expected[i].first);
        EXPECT_EQ(lines[i]["level"].stringOr(""), expected[i].second) << expected[i].first;
        EXPECT_EQ(lines[i]["logger"].stringOr(""), "iOS-Logger");
        EXPECT_EQ(lines[i]["service"].stringOr(""), "quelmo-ios");
    }
}

TEST(DatadogConfig, TheMeasuredSessionDeliversOnTheMainQueue) {
    const auto& session = quelmoapp::datadogDefault();
    EXPECT_EQ(session, quelmoapp::datadogDefault());
    EXPECT_EQ(session->delegateQueue(), foundation::OperationQueue::mainQueue());
    EXPECT_NE(std::dynamic_pointer_cast<monitoring::URLSessionInstrumentation>(session->delegate()), nullptr);
}

}  // namespace
