/*
 * Exercises the consent gate, the loggers and the request recording through the shared client,
 * then reads the outcome back from the "monitoring" sink. Each test requires initialize to answer
 * true, which happens once per process, so each needs a process to itself. The first also counts
 * records exactly and therefore needs a sink that starts empty. Texts that must not leak are
 * searched for in all records joined together, while order and fields are checked record by
 * record.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLSession.hpp"
#include "Platform/SDKs/Monitoring/Monitoring.hpp"
#include "Platform/SDKs/SDKSupport/EventSink.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using namespace monitoring;

std::vector<foundation::Value> monitoringRecords() {
    auto records = sdksupport::EventSink::named("monitoring")->records();
    // A failed read marks the test as failed but does not stop it. The empty list returned below
    // would otherwise satisfy the check that pending consent writes nothing.
    EXPECT_TRUE(records.ok());
    return records.ok() ? records.value() : std::vector<foundation::Value>{};
}

std::string allText(const std::vector<foundation::Value>& records) {
    std::string text;
    for (const auto& record : records) text += record.description() + "\n";
    return text;
}

Configuration sampleConfiguration() {
    return Configuration{"pub-secret-client-token", "test", "quelmo-ios", Site::eu1, true, {}};
}

TEST(Monitoring, PendingConsentHoldsRecordsUntilGrantedAndNothingBeforeStart) {
    // The fourth value is sendLogsToRemote; if it were false, no line of this logger would reach
    // the client.
    auto logger = Logger::create({"quelmo-ios", "iOS-Logger", true, true, true, false, "[iOS App] "});
    logger->info("before start");
    auto& client = Monitoring::shared();
    ASSERT_TRUE(client.initialize(sampleConfiguration(), TrackingConsent::pending));
    // This refused call asks for granted consent. Had it taken effect, the lines logged next would
    // be written at once and the emptiness check below would fail.
    EXPECT_FALSE(client.initialize(sampleConfiguration(), TrackingConsent::granted)) << "started once";
    logger->debug("tracking line");
    logger->warn("careful");
    EXPECT_TRUE(monitoringRecords().empty()) << "pending consent writes nothing";

    client.setTrackingConsent(TrackingConsent::granted);
    logger->error("after consent");
    auto records = monitoringRecords();
    const std::string text = allText(records);
    EXPECT_EQ(text.find("before start"), std::string::npos);
    EXPECT_EQ(text.find("pub-secret-client-token"), std::string::npos) << "the client token stays private";
    // The five are initialize, the debug line, the warn line, the consent record and the line
    // logged after it. The line from before the start was dropped, not queued, so granting does
    // not bring it back.
    ASSERT_EQ(records.size(), 5u) << text;
    EXPECT_EQ(records[0]["event"].stringOr(""), "initialize");
    EXPECT_EQ(records[0]["env"].stringOr(""), "test");
    EXPECT_EQ(records[1]["level"].stringOr(""), "debug");
    EXPECT_EQ(records[1]["message"].stringOr(""), "tracking line");
    EXPECT_EQ(records[2]["level"].stringOr(""), "warn");
    EXPECT_EQ(records[3]["event"].stringOr(""), "consent");
    EXPECT_EQ(records[4]["message"].stringOr(""), "after consent");
}

TEST(Monitoring, RefusedConsentDropsWhatWaitedAndWhatComes) {
    auto& client = Monitoring::shared();
    ASSERT_TRUE(client.initialize(sampleConfiguration(), TrackingConsent::pending));
    auto logger = Logger::create({"quelmo-ios", "iOS-Logger", false, true, false, false, ""});
    logger->info("waiting");
    // Refusal clears the queued line, and the next line is dropped on arrival. Granting afterwards
    // therefore has nothing old to release and only lets later lines through.
    client.setTrackingConsent(TrackingConsent::notGranted);
    logger->info("refused");
    client.setTrackingConsent(TrackingConsent::granted);
    logger->info("granted later");
    const auto records = monitoringRecords();
    const std::string text = allText(records);
    EXPECT_EQ(text.find("waiting"), std::string::npos);
    EXPECT_EQ(text.find("refused"), std::string::npos);
    EXPECT_NE(text.find("granted later"), std::string::npos);
}

TEST(Monitoring, InstrumentedSessionRecordsRequestsWithoutTheirQuery) {
    auto service = quelmo::test::ListingService::start();
    ASSERT_TRUE(service.ok()) << service.error()->localizedDescription();
    ASSERT_TRUE(Monitoring::shared().initialize(sampleConfiguration(), TrackingConsent::granted));
    auto session = foundation::URLSession::create(foundation::URLSessionConfiguration::defaultConfiguration(),
                                                  std::make_shared<URLSessionInstrumentation>());
    // The query carries a token-like value so that the last check can prove it never reaches a
    // record.
    auto task = session->dataTask(foundation::URLRequest(quelmo::test::url(service.value()->baseURL() + "/geo/locations?name=Bel&token=abc")));
    task->resume();
    // The delegate is called some time after resume, so the sink is polled until the record shows
    // up.
    ASSERT_TRUE(quelmo::test::waitUntil([&] {
        return allText(monitoringRecords()).find("resource") != std::string::npos;
    }));
    session->finishTasksAndInvalidate();
    const auto records = monitoringRecords();
    // Consent was granted from the start, so the initialize record was written first and the
    // finished request is last.
    const auto& resource = records.back();
    EXPECT_EQ(resource["method"].stringOr(""), "GET");
    // An exact match, so the scheme, host and port joined by the delegate must come out just as
    // baseURL spells them.
    EXPECT_EQ(resource["url"].stringOr(""), service.value()->baseURL() + "/geo/locations");
    EXPECT_TRUE(resource["status"].isNumber());
    EXPECT_EQ(allText(records).find("token=abc"), std::string::npos);
}

}  // namespace
