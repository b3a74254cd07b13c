#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Intents/INIntent.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using intents::INInteraction;
using intents::INShortcutDriver;

class RepeatSearchTestIntent final : public intents::INIntent {
public:
    std::string intentClassName() const override { return "RepeatSearchTestIntent"; }
};

// Waits for one donation's answer, which comes on a background queue.
struct DonationAnswer {
    std::mutex mutex;
    foundation::ErrorPtr error;
    std::atomic<bool> arrived{false};
    std::atomic<bool> onMainThread{false};
};

std::shared_ptr<DonationAnswer> donateAndWait(const std::shared_ptr<INInteraction>& interaction) {
    auto answer = std::make_shared<DonationAnswer>();
    interaction->donate([answer](foundation::ErrorPtr error) {
        answer->onMainThread = foundation::isMainThread();
        {
            std::lock_guard lock(answer->mutex);
            answer->error = std::move(error);
        }
        answer->arrived = true;
    });
    EXPECT_TRUE(quelmo::test::waitUntil([&] { return answer->arrived.load(); }));
    return answer;
}

TEST(ShortcutDonation, ADonatedIntentComesBackAsAnActivityOfItsType) {
    auto intent = std::make_shared<RepeatSearchTestIntent>();
    intent->setSuggestedInvocationPhrase("Repeat my search");
    auto interaction = INInteraction::create(intent, nullptr);
    auto answer = donateAndWait(interaction);
    EXPECT_EQ(answer->error, nullptr);
    EXPECT_FALSE(answer->onMainThread);

    auto donated = INShortcutDriver::shared().donatedInteractions();
    ASSERT_EQ(donated.size(), 1U);
    EXPECT_EQ(donated[0], interaction);

    auto activity = INShortcutDriver::activityForShortcut(donated[0]);
    EXPECT_EQ(activity->activityType(), "RepeatSearchTestIntent");
    EXPECT_EQ(activity->interaction(), interaction);
    EXPECT_EQ(activity->title(), "Repeat my search");
    EXPECT_FALSE(activity->webpageURL().has_value());
}

TEST(ShortcutDonation, AFailedDonationReportsItsErrorAndIsNotKept) {
    INShortcutDriver::shared().setDonationsFail(true);
    auto answer = donateAndWait(INInteraction::create(std::make_shared<RepeatSearchTestIntent>(), nullptr));
    ASSERT_NE(answer->error, nullptr);
    EXPECT_EQ(answer->error->domain(), intents::INIntentErrorDomain);
    EXPECT_EQ(answer->error->code(), intents::INIntentErrorDonatingInteraction);
    EXPECT_TRUE(INShortcutDriver::shared().donatedInteractions().empty());

    // Without a completion the failure is simply dropped.
    INInteraction::create(std::make_shared<RepeatSearchTestIntent>(), nullptr)->donate();
    INShortcutDriver::shared().setDonationsFail(false);
    INInteraction::create(std::make_shared<RepeatSearchTestIntent>(), nullptr)->donate();
    EXPECT_EQ(INShortcutDriver::shared().donatedInteractions().size(), 1U);
}

TEST(UserActivity, AWebLinkActivityHasTheBrowsingTypeAndTheLink) {
    auto activity = INShortcutDriver::activityForWebLink(quelmo::test::url("https://localhost/de/mieten/123"));
    EXPECT_EQ(activity->activityType(), intents::NSUserActivityTypeBrowsingWeb);
    ASSERT_TRUE(activity->webpageURL().has_value());
    EXPECT_EQ(activity->webpageURL()->absoluteString(), "https://localhost/de/mieten/123");
    EXPECT_EQ(activity->interaction(), nullptr);
}

}  // namespace
