/*
 * Checks how push payloads reach the notification centre from files, from text and from a polled
 * HTTP outbox. A small loopback server plays the outbox: it numbers its entries from 1 and returns
 * those after the sequence number the client names. The source under test remembers the last
 * number it has seen, so repeated polls must deliver an entry once. Results come back through a
 * callback on the main queue, and the delivered titles are read from the shared centre after a
 * wait.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Async.hpp"
#include "Platform/UserNotifications/UNNotificationSystem.hpp"
#include "Platform/UserNotifications/UNPushSource.hpp"
#include "Platform/UserNotifications/UNUserNotificationCenter.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/LoopbackListener.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using usernotifications::UNNotificationSystem;
using usernotifications::UNPushSource;
using usernotifications::UNUserNotificationCenter;

// The arguments are pasted into the JSON without escaping, so they must not contain quotes or
// backslashes. With alertId "a" the payload gets notificationID "n-a-1" and subscriptionID "a".
std::string pushPayloadText(const std::string& alertId, const std::string& title) {
    return R"({"aps":{"alert":{"title":")" + title +
           R"(","body":"2 new listings"},"category":"SNSCategorySubscriptionHits","mutable-content":1},)"
           R"("subscription":{"advIDs":["1","2"],"notificationID":"n-)" +
           alertId + R"(-1","subscriptionID":")" + alertId + R"("}})";
}

// The titles keep the order of the centre's list, which lets the tests compare the order of
// delivery too.
std::vector<std::string> deliveredPushTitles() {
    std::vector<std::string> titles;
    for (const auto& notification : UNUserNotificationCenter::currentNotificationCenter()->deliveredNotifications()) {
        titles.push_back(notification.request.content.title.text());
    }
    return titles;
}

// The push outbox as the listing service serves it, on a port of 127.0.0.1 of its own.
class PushOutboxStub {
public:
    // The handler keeps a pointer to this object and holds the lock for its whole answer, because
    // the test changes the entries and the status while the server is running.
    PushOutboxStub() {
        server_.get("/_control/pushes",
                    [this](const quelmo::test::LoopbackRequest& request, quelmo::test::LoopbackResponse& response) {
                        std::lock_guard lock(mutex_);
                        // Logged before the status check, so a request that is answered with an
                        // error is recorded as well.
                        queries_.push_back(request.param("recipient") + " since " + request.param("since"));
                        if (status_ != 200) {
                            response.status = status_;
                            return;
                        }
                        // std::stoll throws on text that does not start with a number, so the
                        // client has to send since with each request.
                        auto since = std::stoll(request.param("since"));
                        std::string body = "[";
                        for (std::size_t index = 0; index < entries_.size(); ++index) {
                            // An entry's sequence number is its index plus one. With three entries
                            // and since 2, indexes 0 and 1 are skipped and the entry with seq 3 is
                            // sent.
                            if (static_cast<long long>(index + 1) <= since) continue;
                            // The body starts as a single bracket, so a size above 1 means an
                            // entry is already there and a comma is due.
                            if (body.size() > 1) body += ',';
                            // The payload goes in as raw JSON, not as a quoted string. The
                            // recipient is fixed, whatever the request asked for.
                            body += R"({"seq":)" + std::to_string(index + 1) +
                                    R"(,"recipient":"ab01","alertId":"a","sentAt":1700000000000,"payload":)" +
                                    entries_[index] + "}";
                        }
                        response.setContent(body + "]", "application/json");
                    });
        // Started after the route is registered, so the first request already finds its handler.
        server_.start();
    }
    std::string root() const { return server_.url(""); }
    void push(std::string payload) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(payload));
    }
    void answerStatus(int status) {
        std::lock_guard lock(mutex_);
        status_ = status;
    }
    std::vector<std::string> queries() {
        std::lock_guard lock(mutex_);
        return queries_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
    std::vector<std::string> queries_;
    int status_ = 200;
    // Last, so it stops before what its handler touches goes away.
    quelmo::test::LoopbackListener server_;
};

class PushSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without permission the payloads would be suppressed and the delivered list would stay
        // empty.
        UNNotificationSystem::shared().setAuthorizationStatus(usernotifications::UNAuthorizationStatus::authorized);
    }
    // Polls once and waits for the answer on the main queue.
    foundation::Result<std::size_t> pollOnce(const std::shared_ptr<UNPushSource>& source) {
        // Empty until the callback has run, which is the condition the wait below looks for.
        std::optional<foundation::Result<std::size_t>> answer;
        source->poll([&answer](foundation::Result<std::size_t> result) { answer.emplace(std::move(result)); });
        EXPECT_TRUE(quelmo::test::runMainUntil([&] { return answer.has_value(); }));
        // A wait that ran out becomes an error result, so the empty optional is not dereferenced.
        if (!answer) return foundation::NSError::make("PushSourceTest", 1);
        return *answer;
    }
};

TEST_F(PushSourceTest, PayloadFilesHoldOnePayloadAListOrOutboxEntries) {
    auto folder = std::filesystem::path(quelmo::test::testHome());
    std::ofstream(folder / "one.json") << pushPayloadText("a", "Single");
    // The list mixes a bare payload with an outbox entry that wraps its payload, and both forms
    // have to be accepted side by side.
    std::ofstream(folder / "list.json") << "[" << pushPayloadText("b", "First") << ","
                                        << R"({"seq":4,"payload":)" << pushPayloadText("c", "Second") << "}]";
    // An entry with a sequence number but no payload makes the file count as malformed.
    std::ofstream(folder / "broken.json") << R"([{"seq":1}])";

    // The returned count says how many payloads were taken. They show up in the delivered list
    // later, hence the wait after both calls.
    ASSERT_EQ(UNPushSource::deliverFile((folder / "one.json").string()).value(), 1U);
    ASSERT_EQ(UNPushSource::deliverFile((folder / "list.json").string()).value(), 2U);
    ASSERT_TRUE(quelmo::test::runMainUntil([] { return deliveredPushTitles().size() == 3; }));
    EXPECT_EQ(deliveredPushTitles(), (std::vector<std::string>{"Single", "First", "Second"}));
    auto delivered = UNUserNotificationCenter::currentNotificationCenter()->deliveredNotifications();
    const auto& userInfo = delivered[0].request.content.userInfo;
    // Keys outside aps have to survive in userInfo, since they tell which subscription the push
    // belongs to.
    EXPECT_EQ(*userInfo["subscription"]["subscriptionID"].asString(), "a");

    // Malformed content and an unreadable file are reported in the same error domain.
    for (const auto* file : {"broken.json", "missing.json"}) {
        auto result = UNPushSource::deliverFile((folder / file).string());
        ASSERT_FALSE(result.ok()) << file;
        EXPECT_EQ(result.error()->domain(), usernotifications::UNPushSourceErrorDomain);
    }
    EXPECT_FALSE(UNPushSource::deliverText("{not json").ok());
}

TEST_F(PushSourceTest, TheOutboxIsPolledForNewEntriesOfTheRecipientOnly) {
    PushOutboxStub outbox;
    auto source = UNPushSource::create(quelmo::test::url(outbox.root()), "ab01");
    outbox.push(pushPayloadText("a", "One"));
    outbox.push(pushPayloadText("a", "Two"));
    // The first poll asks since 0 and gets the entries 1 and 2, which moves the last sequence to
    // 2.
    EXPECT_EQ(pollOnce(source).value(), 2U);
    EXPECT_EQ(source->lastSequence(), 2);
    EXPECT_EQ(pollOnce(source).value(), 0U);
    outbox.push(pushPayloadText("a", "Three"));
    EXPECT_EQ(pollOnce(source).value(), 1U);
    ASSERT_TRUE(quelmo::test::runMainUntil([] { return deliveredPushTitles().size() == 3; }));
    EXPECT_EQ(deliveredPushTitles(), (std::vector<std::string>{"One", "Two", "Three"}));
    // The third poll still asks since 2, because the empty answer to the second one left the
    // position where it was.
    EXPECT_EQ(outbox.queries(), (std::vector<std::string>{"ab01 since 0", "ab01 since 2", "ab01 since 2"}));

    // The HTTP status becomes the error code, and the position stays at 3, so a later poll can
    // resume from there.
    outbox.answerStatus(500);
    auto failed = pollOnce(source);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error()->code(), 500);
    EXPECT_EQ(source->lastSequence(), 3);
}

TEST_F(PushSourceTest, TheListingServicesOutboxAnswersOrIsReportedMissing) {
    auto service = quelmo::test::ListingService::start();
    ASSERT_TRUE(service.ok());
    // The system's own token in hexadecimal form serves as the recipient.
    auto source = UNPushSource::create(quelmo::test::url(service.value()->baseURL()),
                                       UNNotificationSystem::shared().deviceTokenHex());
    auto result = pollOnce(source);
    // The outbox lists nothing for a device without alerts; a service without the route answers 404.
    if (result.ok()) {
        EXPECT_EQ(result.value(), 0U);
    } else {
        EXPECT_EQ(result.error()->code(), 404);
    }
}

}  // namespace
