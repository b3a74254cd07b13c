#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/CoreData/NSManagedObjectContext.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/TabBar/AppBadgeCounter.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "QuelmoDAL/Classes/DataContextHandlers/SubscriptionStore.hpp"
#include "QuelmoDAL/Classes/Entities/QMDEItem.hpp"
#include "QuelmoDAL/Classes/Helpers/NSManagedObjectContext+Additions.hpp"
#include "QuelmoDAL/Classes/Services/QMDObjectService.hpp"
#include "QuelmoDAL/Classes/Services/QMDServiceFactory.hpp"

namespace {

using quelmoapp::AppBadgeCounter;
using quelmodal::QMDEItem;
using quelmodal::QMDESNSSubscription;

/// A tab item that records each badge it is given and whether that came on the main thread.
class RecordingTab final : public quelmoapp::BadgeValueSettable {
public:
    std::optional<std::string> value{"stale"};
    std::vector<std::optional<std::string>> writes;
    bool everOffMain = false;
    std::optional<std::string> badgeValue() const override { return value; }
    void setBadgeValue(std::optional<std::string> badge) override {
        everOffMain = everOffMain || !foundation::isMainThread();
        writes.push_back(badge);
        value = std::move(badge);
    }
};

class AppBadgeCounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        objects = quelmodal::QMDServiceFactory::objectService();
        ASSERT_TRUE(objects && objects->managedObjectContext());
        context = objects->managedObjectContext();
        tab = std::make_shared<RecordingTab>();
        counter = AppBadgeCounter::create(
            std::make_shared<quelmodal::SubscriptionStore>(context), tab,
            std::make_shared<quelmoapp::UIApplicationIconBadge>(uikit::UIApplication::sharedApplication()));
    }

    /// A saved search with `unseen` unseen and `seen` seen listings, in `in` (the main context by default).
    std::vector<std::shared_ptr<QMDEItem>> savedSearch(int unseen, int seen,
                                                       coredata::NSManagedObjectContext* in = nullptr) {
        auto& target = in ? *in : *context;
        auto subscription = quelmodal::insertNewObject<QMDESNSSubscription>(target);
        std::vector<std::shared_ptr<QMDEItem>> unseenItems;
        for (int i = 0; i < unseen + seen; ++i) {
            auto item = quelmodal::insertNewObject<QMDEItem>(target);
            item->setAdvID("listing-" + std::to_string(++listingNumber));
            item->setHasSeen(i >= unseen);
            subscription->mutableSetValueForKey("items")->addObject(item);
            if (i < unseen) unseenItems.push_back(item);
        }
        return unseenItems;
    }
    void save() { ASSERT_TRUE(context->save().ok()); }

    std::shared_ptr<quelmodal::QMDObjectService> objects;
    std::shared_ptr<coredata::NSManagedObjectContext> context;
    std::shared_ptr<RecordingTab> tab;
    std::shared_ptr<AppBadgeCounter> counter;
    int listingNumber = 0;
};

TEST_F(AppBadgeCounterTest, TheBadgeIsTheSumOfUnseenListingsAndVanishesAtZero) {
    auto first = savedSearch(2, 3);
    auto second = savedSearch(5, 0);
    EXPECT_TRUE(tab->writes.empty()) << "nothing is counted before the first save";
    EXPECT_EQ(tab->value, "stale");

    save();
    EXPECT_EQ(tab->value, "7") << "2 + 5 unseen; seen listings do not count";

    // A listing received by both saved searches counts for each of them.
    auto alsoInSecond = first[0];
    for (const auto& subscription : quelmodal::SubscriptionStore(context).allObjects()) {
        subscription->mutableSetValueForKey("items")->addObject(alsoInSecond);
    }
    save();
    EXPECT_EQ(tab->value, "8");

    for (const auto& item : first) item->setHasSeen(true);
    for (std::size_t i = 1; i < second.size(); ++i) second[i]->setHasSeen(true);
    save();
    EXPECT_EQ(tab->value, "1");

    second[0]->setHasSeen(true);
    save();
    EXPECT_EQ(tab->value, std::nullopt) << "no unseen listing removes the badge; it never shows 0";
    EXPECT_FALSE(tab->everOffMain);
}

TEST_F(AppBadgeCounterTest, NoSavedSearchesShowNoBadge) {
    auto listing = quelmodal::insertNewObject<QMDEItem>(*context);
    listing->setAdvID("outside-any-alert");
    save();
    ASSERT_EQ(tab->writes.size(), 1u);
    EXPECT_EQ(tab->writes[0], std::nullopt);
}

TEST_F(AppBadgeCounterTest, ABackgroundSaveUpdatesTheBadgeOnTheMainThreadAfterTheSave) {
    auto background = objects->dataContextHandler()->privateManagedObjectContext();
    ASSERT_TRUE(background);
    // The save's notification may show the badge before the block returns from save(), so the
    // wait is for the block's own end as well as for the badge.
    std::atomic<bool> saved{false};
    std::atomic<bool> blockEnded{false};
    background->perform([&, background] {
        savedSearch(3, 1, background.get());
        saved = background->save().ok();
        blockEnded = true;
        foundation::RunLoop::main().wakeUp();
    });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return blockEnded && tab->value == "3"; }));
    EXPECT_TRUE(saved);
    EXPECT_FALSE(tab->everOffMain) << "the badge is set on the main thread only";
    EXPECT_EQ(tab->writes.size(), 1u);
}

TEST_F(AppBadgeCounterTest, ActivationClearsTheIconBadgeAndKeepsTheTabBadge) {
    savedSearch(4, 0);
    save();
    ASSERT_EQ(tab->value, "4");
    auto application = uikit::UIApplication::sharedApplication();
    application->setApplicationIconBadgeNumber(9);
    uikit::UIApplicationDriver driver(application);
    ASSERT_TRUE(driver.launch());
    EXPECT_EQ(application->applicationIconBadgeNumber(), 0);
    application->setApplicationIconBadgeNumber(2);
    ASSERT_TRUE(driver.resignActive());
    EXPECT_EQ(application->applicationIconBadgeNumber(), 2);
    ASSERT_TRUE(driver.becomeActive());
    EXPECT_EQ(application->applicationIconBadgeNumber(), 0) << "every activation clears it";
    EXPECT_EQ(tab->value, "4");
}

TEST_F(AppBadgeCounterTest, TheObservationsEndWithTheCounter) {
    savedSearch(1, 0);
    counter.reset();
    save();
    EXPECT_TRUE(tab->writes.empty());
}

}  // namespace
