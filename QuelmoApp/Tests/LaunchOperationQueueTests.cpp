#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMAAppDelegateOperationQueueManager.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/StartScreen/SearchHostingController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::QMAAppDelegateOperationQueueManager;
using Operations = QMAAppDelegateOperationQueueManager::QMAOperations;
using Log = std::vector<std::string>;

class LaunchOperationQueue : public ::testing::Test {
protected:
    void SetUp() override {
        clock = &quelmo::test::useManualClock();
        log = std::make_shared<Log>();
        manager = std::make_shared<QMAAppDelegateOperationQueueManager>([log = log] { log->push_back("switch"); });
    }
    void TearDown() override {
        runQueue();
        EXPECT_EQ(queue()->operationCount(), 0u) << "the main operation queue still holds work";
    }

    static const std::shared_ptr<foundation::OperationQueue>& queue() {
        return foundation::OperationQueue::mainQueue();
    }
    /// Runs what the main operation queue holds.
    void runQueue() { clock->advance(0); }
    foundation::UniqueFunction<void()> logging(std::string entry) {
        return [log = log, entry = std::move(entry)] { log->push_back(entry); };
    }
    std::shared_ptr<foundation::Operation> named(std::optional<std::string> name) {
        auto operation = foundation::BlockOperation::create(logging(name.value_or("unnamed")));
        operation->setName(std::move(name));
        return operation;
    }
    bool isQueued(const std::shared_ptr<foundation::Operation>& operation) const {
        const auto all = queue()->operations();
        return std::find(all.begin(), all.end(), operation) != all.end();
    }
    std::set<Operations> pending() const { return manager->operationsCompleted(); }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<Log> log;
    std::shared_ptr<QMAAppDelegateOperationQueueManager> manager;
};

struct HandOverCase {
    const char* rule;
    std::optional<std::string> newcomer;
    /// Operations that other code put straight on the main operation queue, in order.
    std::vector<std::string> queued;
    bool linkPending = false;
    bool showSubscriptionsPending = false;
    bool taken = false;
    /// For each of `queued`: whether the newcomer cancelled it.
    std::vector<bool> cancelled;
};

TEST_F(LaunchOperationQueue, EachNewcomerIsTakenOrDroppedAndCancelsTheLastWaitingOperationsByTheRulesOfNames) {
    const std::vector<std::string> three{"rating", "showSubscriptions", "onboarding"};
    const std::vector<HandOverCase> cases{
        {"a switch cancels rating, show-alerts and onboarding",
         "switchToSearchViewController",
         three,
         false,
         false,
         true,
         {true, true, true}},
        {"a link operation leaves onboarding waiting", "deeplinking", three, false, false, true, {true, true, false}},
        {"show-alerts is taken and cancels the waiting one",
         "showSubscriptions",
         three,
         false,
         false,
         true,
         {true, true, false}},
        {"onboarding leaves onboarding waiting", "onboarding", three, false, false, true, {true, true, false}},
        {"rating cancels the waiting rating", "rating", three, false, false, true, {true, true, false}},
        {"only the last waiting rating is cancelled",
         "rating",
         {"rating", "rating"},
         false,
         false,
         true,
         {false, true}},
        {"a queued switch keeps onboarding out, after it cancelled the rating",
         "onboarding",
         {"rating", "switchToSearchViewController"},
         false,
         false,
         false,
         {true, false}},
        {"a queued switch keeps show-alerts out",
         "showSubscriptions",
         {"switchToSearchViewController"},
         false,
         false,
         false,
         {false}},
        {"a queued switch keeps rating out", "rating", {"switchToSearchViewController"}, false, false, false, {false}},
        {"a pending link keeps rating out, after it cancelled the rating",
         "rating",
         {"rating"},
         true,
         false,
         false,
         {true}},
        {"a pending link drops a second link operation", "deeplinking", {"rating"}, true, false, false, {true}},
        {"a pending link drops a switch, after it cancelled onboarding",
         "switchToSearchViewController",
         {"onboarding", "rating"},
         true,
         false,
         false,
         {true, true}},
        {"a pending show-alerts drops the next before anything is cancelled",
         "showSubscriptions",
         {"rating"},
         false,
         true,
         false,
         {false}},
        {"a pending show-alerts does not hold back a switch",
         "switchToSearchViewController",
         {"onboarding"},
         false,
         true,
         true,
         {true}},
        {"an unknown name changes nothing", "somethingElse", three, false, false, false, {false, false, false}},
        {"no name changes nothing", std::nullopt, three, false, false, false, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        manager = std::make_shared<QMAAppDelegateOperationQueueManager>(logging("switch"));
        if (c.linkPending) manager->addDeeplinkingOperationWithBlock(logging("page"));
        if (c.showSubscriptionsPending) manager->addShowSubscriptionsOperationWithBlock(logging("alerts"));
        std::vector<std::shared_ptr<foundation::Operation>> queued;
        for (const auto& name : c.queued) {
            queued.push_back(named(name));
            queue()->addOperation(queued.back());
        }
        const auto newcomer = named(c.newcomer);
        manager->addOperation(newcomer);

        EXPECT_EQ(isQueued(newcomer), c.taken);
        for (std::size_t i = 0; i < queued.size(); ++i)
            EXPECT_EQ(queued[i]->isCancelled(), c.cancelled[i]) << "queued operation " << i << " " << c.queued[i];
        EXPECT_FALSE(newcomer->isCancelled());
        queue()->cancelAllOperations();
        runQueue();
        ASSERT_EQ(queue()->operationCount(), 0u);
    }
}

TEST_F(LaunchOperationQueue, ACancelledSwitchStillInTheQueueKeepsLowPriorityWorkOut) {
    auto waitingSwitch = named("switchToSearchViewController");
    queue()->addOperation(waitingSwitch);
    waitingSwitch->cancel();
    for (auto* name : {"showSubscriptions", "onboarding", "rating"}) {
        auto newcomer = named(name);
        manager->addOperation(newcomer);
        EXPECT_FALSE(isQueued(newcomer)) << name;
    }
    runQueue();
    EXPECT_TRUE(log->empty());
}

TEST_F(LaunchOperationQueue, ALinkSwitchesToSearchThenOpensItsPageAndStaysPendingUntilThePageCompletes) {
    auto waitingOnboarding = named("onboarding");
    manager->addOperation(waitingOnboarding);
    manager->addDeeplinkingOperationWithBlock(logging("page"));
    EXPECT_TRUE(waitingOnboarding->isCancelled()) << "the link's switch cancels waiting coach marks";
    EXPECT_EQ(pending(), (std::set<Operations>{Operations::switchToSearchViewController, Operations::deeplinking}));

    manager->addOnboardingOperationWithBlock(logging("onboarding while the link is pending"));
    runQueue();
    EXPECT_EQ(*log, (Log{"switch", "page"}));
    EXPECT_TRUE(pending().empty());

    manager->addOnboardingOperationWithBlock(logging("onboarding afterwards"));
    runQueue();
    EXPECT_EQ(*log, (Log{"switch", "page", "onboarding afterwards"}));
}

TEST_F(LaunchOperationQueue, ASecondLinkWhileTheFirstIsPendingIsDroppedWhole) {
    manager->addDeeplinkingOperationWithBlock(logging("first page"));
    manager->addDeeplinkingOperationWithBlock(logging("second page"));
    EXPECT_EQ(queue()->operationCount(), 2u);
    EXPECT_EQ(pending(), (std::set<Operations>{Operations::switchToSearchViewController, Operations::deeplinking}));
    runQueue();
    EXPECT_EQ(*log, (Log{"switch", "first page"}));
    EXPECT_TRUE(pending().empty());

    manager->addDeeplinkingOperationWithBlock(logging("third page"));
    runQueue();
    EXPECT_EQ(*log, (Log{"switch", "first page", "switch", "third page"}));
}

TEST_F(LaunchOperationQueue, AShowAlertsRequestLeavesPendingWhenItsOperationCompletesEvenCancelled) {
    manager->addShowSubscriptionsOperationWithBlock(logging("alerts"));
    EXPECT_EQ(pending(), std::set<Operations>{Operations::showSubscriptions});
    manager->addShowSubscriptionsOperationWithBlock(logging("second alerts"));
    EXPECT_EQ(queue()->operationCount(), 1u);
    runQueue();
    EXPECT_EQ(*log, Log{"alerts"});
    EXPECT_TRUE(pending().empty());

    manager->addShowSubscriptionsOperationWithBlock(logging("cancelled alerts"));
    manager->addRatingOperationWithBlock(logging("rating"));
    runQueue();
    EXPECT_EQ(*log, (Log{"alerts", "rating"})) << "the rating cancels the waiting alerts list";
    EXPECT_TRUE(pending().empty());
}

TEST_F(LaunchOperationQueue, AShowAlertsRequestDroppedBehindALinkBlocksLaterOnesUntilReset) {
    manager->addDeeplinkingOperationWithBlock(logging("page"));
    manager->addShowSubscriptionsOperationWithBlock(logging("dropped alerts"));
    runQueue();
    EXPECT_EQ(pending(), std::set<Operations>{Operations::showSubscriptions});
    manager->addShowSubscriptionsOperationWithBlock(logging("still dropped"));
    runQueue();
    EXPECT_EQ(*log, (Log{"switch", "page"}));

    manager->reset();
    EXPECT_TRUE(pending().empty());
    manager->addShowSubscriptionsOperationWithBlock(logging("alerts"));
    runQueue();
    EXPECT_EQ(*log, (Log{"switch", "page", "alerts"}));
}

TEST_F(LaunchOperationQueue, ResetWithALinkPendingQueuesOneUnnamedSwitchAndAcceptsTheNextLink) {
    manager->addDeeplinkingOperationWithBlock(logging("page"));
    manager->reset();
    EXPECT_TRUE(pending().empty());
    const auto all = queue()->operations();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FALSE(all.back()->name()) << "no rule sees the reset's switch";

    std::set<Operations> pendingUnderTheNextPage;
    manager->addDeeplinkingOperationWithBlock([&] {
        log->push_back("next page");
        pendingUnderTheNextPage = pending();
    });
    EXPECT_EQ(queue()->operationCount(), 5u);
    runQueue();
    EXPECT_EQ(*log, (Log{"switch", "page", "switch", "switch", "next page"}));
    EXPECT_EQ(pendingUnderTheNextPage,
              (std::set<Operations>{Operations::switchToSearchViewController, Operations::deeplinking}))
        << "the page from before the reset leaves the next link pending";
    EXPECT_TRUE(pending().empty());

    manager->reset();
    EXPECT_EQ(queue()->operationCount(), 0u) << "without a pending link reset queues nothing";
}

TEST_F(LaunchOperationQueue, ALinkOfTheSharedManagerOpensItsPageOverTheSearchTab) {
    quelmoapptest::useApplicationMainBundle();
    auto window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
    window->makeKeyAndVisible();
    quelmoapp::registerQMANavigationTabBarStoryboard();
    auto tabs = std::dynamic_pointer_cast<quelmoapp::QMANavigationTabBarController>(
        uikit::UIStoryboard::storyboardWithName(std::string(quelmoapp::QMANavigationTabBarStoryboardName), nullptr)
            ->instantiateInitialViewController());
    ASSERT_TRUE(tabs);
    window->setRootViewController(tabs);
    ASSERT_TRUE(uikit::settle());
    // The start page takes the search tab, as with the new start screen on.
    auto pages = tabs->viewControllers();
    ASSERT_EQ(pages.size(), 5u);
    pages[0] = quelmoapp::SearchHostingController::instance();
    tabs->setViewControllers(pages);
    ASSERT_TRUE(uikit::settle());
    quelmoapp::setSelectedTabBarIndex(*tabs, quelmoapp::TabBarItemIndex::subscriptions);

    std::optional<quelmoapp::TabBarItemIndex> tabUnderThePage;
    QMAAppDelegateOperationQueueManager::shared()->addDeeplinkingOperationWithBlock(
        [&] { tabUnderThePage = quelmoapp::selectedTabBarIndex(*tabs); });
    ASSERT_TRUE(uikit::settle());
    runQueue();
    EXPECT_EQ(tabUnderThePage, quelmoapp::TabBarItemIndex::search);
    EXPECT_TRUE(QMAAppDelegateOperationQueueManager::shared()->operationsCompleted().empty());
}

}  // namespace
