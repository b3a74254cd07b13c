/*
 * Sends remote notification payloads through the shared notification system with a separate
 * extension program installed, then checks what ends up in the centre's delivered list and what
 * the system recorded about the run. The payload's testMode tells the program how to behave:
 * rewrite, hang or ignore its expiry. A test adjusts the extension settings, installs them, sends
 * the payload and waits for delivery before it reads either record. Where the extension gives no
 * new content, the notification must still appear with its original text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Platform/Foundation/Value.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UserNotifications/UNNotificationSystem.hpp"
#include "Platform/UserNotifications/UNUserNotificationCenter.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using foundation::Value;
using usernotifications::UNNotificationSystem;
using usernotifications::UNUserNotificationCenter;

// The keys beside aps are instructions for the extension program. Both paths lie in the test home,
// so a test can look there for the files the program leaves behind.
Value::Dictionary extensionTestPayload(const std::string& mode, int mutableContent = 1) {
    auto home = quelmo::test::testHome();
    return Value::Dictionary{
        {"aps", Value(Value::Dictionary{{"alert", Value(Value::Dictionary{{"title", Value("Flat in Bern")},
                                                                          {"body", Value("3 new listings")}})},
                                        {"category", Value("SNSCategorySubscriptionHits")},
                                        {"mutable-content", Value(mutableContent)},
                                        {"badge", Value(5)}})},
        {"testMode", Value(mode)},
        {"attachmentFolder", Value(home + "/attachments")},
        {"expiryMarker", Value(home + "/expired.txt")}};
}

// Each test fills in extension_ and installs it itself, so limits and path have to be set before
// setServiceExtension is called.
class ServiceExtensionTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_.setAuthorizationStatus(usernotifications::UNAuthorizationStatus::authorized);
        extension_.executablePath = quelmo::test::binaryDirectory() + "/TestNotificationServiceExtension";
    }
    // Waits until `count` notifications are in the notification list.
    bool waitForDelivered(std::size_t count) {
        // At least count is enough here, so a test that cares about the exact number has to check
        // it separately.
        return quelmo::test::runMainUntil([&] { return center_->deliveredNotifications().size() >= count; });
    }

    UNNotificationSystem& system_ = UNNotificationSystem::shared();
    std::shared_ptr<UNUserNotificationCenter> center_ = UNUserNotificationCenter::currentNotificationCenter();
    UNNotificationSystem::ServiceExtension extension_;
};

TEST_F(ServiceExtensionTest, TheExtensionProcessRewritesTheTitleAndAddsAnAttachment) {
    system_.setServiceExtension(extension_);
    system_.receiveRemoteNotification(extensionTestPayload("rewrite"));
    ASSERT_TRUE(waitForDelivered(1));

    // The local list has to outlive content, which is a reference into its first element.
    auto delivered = center_->deliveredNotifications();
    const auto& content = delivered[0].request.content;
    EXPECT_EQ(content.title.text(), "Rewritten: Flat in Bern");
    EXPECT_EQ(content.body.text(), "3 new listings");
    EXPECT_EQ(content.badge, 5);
    EXPECT_EQ(content.categoryIdentifier, "SNSCategorySubscriptionHits");
    ASSERT_EQ(content.attachments.size(), 1U);
    EXPECT_EQ(content.attachments[0]->identifier(), "preview.jpg");
    EXPECT_EQ(content.attachments[0]->type(), "public.jpeg");
    // The attachment has to point at a real file after delivery, when the extension has already
    // answered.
    EXPECT_TRUE(std::filesystem::exists(content.attachments[0]->URL().path()));

    auto runs = system_.serviceExtensionRuns();
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_TRUE(runs[0].answered);
    EXPECT_FALSE(runs[0].expired);
    // The payload carries no request identifier, so this comparison is what ties the run to the
    // notification shown.
    EXPECT_EQ(runs[0].requestIdentifier, delivered[0].request.identifier);
}

TEST_F(ServiceExtensionTest, AHangingExtensionHearsItsTimeExpireAndTheOriginalContentIsShown) {
    // The limit of 0.5 runs out quickly, while the grace period of 20 leaves the program ample
    // time to react. That is why the run below counts as both expired and answered.
    extension_.timeLimit = 0.5;
    extension_.expiryGracePeriod = 20;
    system_.setServiceExtension(extension_);
    system_.receiveRemoteNotification(extensionTestPayload("hang"));
    ASSERT_TRUE(waitForDelivered(1));

    auto delivered = center_->deliveredNotifications();
    const auto& content = delivered[0].request.content;
    EXPECT_EQ(content.title.text(), "Flat in Bern");
    EXPECT_TRUE(content.attachments.empty());
    auto runs = system_.serviceExtensionRuns();
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_TRUE(runs[0].expired);
    EXPECT_TRUE(runs[0].answered);
    // The test itself does not write this file, so its presence shows that the program was told
    // about the expiry.
    EXPECT_TRUE(std::filesystem::exists(quelmo::test::testHome() + "/expired.txt"));
}

TEST_F(ServiceExtensionTest, AnExtensionThatIgnoresTheExpiryIsKilledAndTheOriginalContentIsShown) {
    // Both periods are short because the program lets both pass: first the limit, then the grace
    // period, after which it is killed without an answer.
    extension_.timeLimit = 0.2;
    extension_.expiryGracePeriod = 0.2;
    system_.setServiceExtension(extension_);
    system_.receiveRemoteNotification(extensionTestPayload("ignoreExpiry"));
    ASSERT_TRUE(waitForDelivered(1));

    EXPECT_EQ(center_->deliveredNotifications()[0].request.content.title.text(), "Flat in Bern");
    auto runs = system_.serviceExtensionRuns();
    ASSERT_EQ(runs.size(), 1U);
    EXPECT_TRUE(runs[0].expired);
    EXPECT_TRUE(runs[0].killed);
    EXPECT_FALSE(runs[0].answered);
}

TEST_F(ServiceExtensionTest, OnlyMutablePayloadsReachTheExtensionAndAMissingProgramShowsTheOriginal) {
    system_.setServiceExtension(extension_);
    system_.receiveRemoteNotification(extensionTestPayload("rewrite", 0));
    ASSERT_TRUE(waitForDelivered(1));
    EXPECT_EQ(center_->deliveredNotifications()[0].request.content.title.text(), "Flat in Bern");
    // With mutable-content 0 the installed extension is bypassed, so not even a run is recorded.
    EXPECT_TRUE(system_.serviceExtensionRuns().empty());

    extension_.executablePath = quelmo::test::testHome() + "/no-such-extension";
    system_.setServiceExtension(extension_);
    system_.receiveRemoteNotification(extensionTestPayload("rewrite"));
    // The first notification is still in the list, so the wait is for two and the new one is at
    // index 1.
    ASSERT_TRUE(waitForDelivered(2));
    EXPECT_EQ(center_->deliveredNotifications()[1].request.content.title.text(), "Flat in Bern");
    auto runs = system_.serviceExtensionRuns();
    ASSERT_EQ(runs.size(), 1U);
    // A program that cannot be started is recorded as a killed run with a failure text, and the
    // original title is still delivered.
    EXPECT_TRUE(runs[0].killed);
    EXPECT_FALSE(runs[0].failure.empty());
}

}  // namespace
