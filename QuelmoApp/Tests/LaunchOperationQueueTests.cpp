#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMAAppDelegateOperationQueueManager.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::QMAAppDelegateOperationQueueManager;
using Operations = QMAAppDelegateOperationQueueManager::QMAOperations;

class LaunchOperationQueue : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        manager = std::make_shared<QMAAppDelegateOperationQueueManager>();
        manager->setSwitchToSearchViewControllerBlock([this] { ran.push_back("switch"); });
    }
    void TearDown() override { drain(); }

    std::shared_ptr<foundation::Operation> named(std::string name) {
        auto operation = foundation::BlockOperation::create([this, name] { ran.push_back(name); });
        operation->setName(name);
        return operation;
    }
    /// The waiting operations of that name.
    std::vector<std::shared_ptr<foundation::Operation>> queued(std::string_view name) const {
        std::vector<std::shared_ptr<foundation::Operation>> found;
        for (const auto& operation : manager->queue()->operations()) {
            if (operation->name() == std::optional<std::string>(name)) found.push_back(operation);
        }
        return found;
    }
    /// Runs the main loop until the queue is empty and the completions' hand-overs have run.
    void drain() {
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return manager->queue()->operationCount() == 0; }));
        bool handedOver = false;
        foundation::DispatchQueue::main()->async([&] { handedOver = true; });
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return handedOver; }));
    }
    bool pending(Operations name) const { return manager->operationsCompleted().contains(name); }

    std::shared_ptr<QMAAppDelegateOperationQueueManager> manager;
    std::vector<std::string> ran;
};

TEST_F(LaunchOperationQueue, TheFiveNamesAndTheirPriorities) {
    const std::pair<Operations, std::string_view> names[] = {
        {Operations::switchToSearchViewController, "switchToSearchViewController"},
        {Operations::deeplinking, "deeplinking"},
        {Operations::showSubscriptions, "showSubscriptions"},
        {Operations::onboarding, "onboarding"},
        {Operations::rating, "rating"},
    };
    for (const auto& [operation, raw] : names) {
        EXPECT_EQ(QMAAppDelegateOperationQueueManager::rawValue(operation), raw);
        EXPECT_EQ(QMAAppDelegateOperationQueueManager::operationFromRawValue(raw), operation);
    }
    EXPECT_FALSE(QMAAppDelegateOperationQueueManager::isLowPriority(Operations::switchToSearchViewController));
    EXPECT_FALSE(QMAAppDelegateOperationQueueManager::isLowPriority(Operations::deeplinking));
    EXPECT_TRUE(QMAAppDelegateOperationQueueManager::isLowPriority(Operations::showSubscriptions));
    EXPECT_TRUE(QMAAppDelegateOperationQueueManager::isLowPriority(Operations::onboarding));
    EXPECT_TRUE(QMAAppDelegateOperationQueueManager::isLowPriority(Operations::rating));
    EXPECT_FALSE(QMAAppDelegateOperationQueueManager::operationFromRawValue("Rating"));
}

TEST_F(LaunchOperationQueue, AnUnknownOrMissingNameChangesNothing) {
    manager->addRatingOperationWithBlock([] {});
    auto unnamed = foundation::BlockOperation::create([] {});
    manager->addOperation(unnamed);
    manager->addOperation(named("switchToSearch"));
    ASSERT_EQ(manager->queue()->operationCount(), 1u);
    EXPECT_FALSE(queued("rating").front()->isCancelled());
}

// Each newcomer against a queue holding a waiting rating, show-alerts and onboarding operation.
TEST_F(LaunchOperationQueue, EachNewcomerCancelsTheWaitingLowPriorityWorkByTheRules) {
    struct Case {
        const char* newcomer;
        bool cancelsOnboarding;
    };
    const Case cases[] = {{"switchToSearchViewController", true},
                          {"deeplinking", false},
                          {"showSubscriptions", false},
                          {"onboarding", false},
                          {"rating", false}};
    for (const auto& c : cases) {
        manager = std::make_shared<QMAAppDelegateOperationQueueManager>();
        for (const char* waiting : {"rating", "showSubscriptions", "onboarding"}) manager->addOperation(named(waiting));
        auto rating = queued("rating").front();
        auto alerts = queued("showSubscriptions").front();
        auto onboarding = queued("onboarding").front();
        auto newcomer = named(c.newcomer);
        manager->addOperation(newcomer);
        EXPECT_TRUE(rating->isCancelled()) << c.newcomer;
        EXPECT_TRUE(alerts->isCancelled()) << c.newcomer;
        EXPECT_EQ(onboarding->isCancelled(), c.cancelsOnboarding) << c.newcomer;
        EXPECT_EQ(manager->queue()->operations().back(), newcomer) << c.newcomer << " is queued";
        ran.clear();
        drain();
        EXPECT_EQ(ran.back(), c.newcomer) << "cancelled operations finish without running";
        EXPECT_EQ(ran.size(), c.cancelsOnboarding ? 1u : 2u) << c.newcomer;
    }
}

TEST_F(LaunchOperationQueue, ALinkRunsItsSwitchThenItsPageAndKeepsLowPriorityWorkOutUntilThePageCompletes) {
    manager->addOnboardingOperationWithBlock([this] { ran.push_back("onboarding"); });
    auto waitingOnboarding = queued("onboarding").front();
    manager->addDeeplinkingOperationWithBlock([this] { ran.push_back("page"); });
    EXPECT_TRUE(waitingOnboarding->isCancelled()) << "the link's switch cancels a waiting onboarding";
    EXPECT_TRUE(pending(Operations::switchToSearchViewController));
    EXPECT_TRUE(pending(Operations::deeplinking));

    manager->addOnboardingOperationWithBlock([this] { ran.push_back("late onboarding"); });
    manager->addRatingOperationWithBlock([this] { ran.push_back("rating"); });
    manager->addDeeplinkingOperationWithBlock([this] { ran.push_back("second page"); });
    EXPECT_EQ(queued("onboarding").size(), 1u) << "a newcomer while the link is pending is dropped";
    EXPECT_TRUE(queued("rating").empty());
    EXPECT_EQ(queued("deeplinking").size(), 1u) << "a second link is dropped whole";
    EXPECT_EQ(queued("switchToSearchViewController").size(), 1u);

    drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"switch", "page"}));
    EXPECT_TRUE(manager->operationsCompleted().empty());
    manager->addOnboardingOperationWithBlock([this] { ran.push_back("onboarding after"); });
    EXPECT_EQ(queued("onboarding").size(), 1u) << "once the page completed, onboarding is taken again";
}

TEST_F(LaunchOperationQueue, LowPriorityWorkAskedForAfterTheLinksSwitchRanButBeforeItsPageCompletedIsDropped) {
    // The page's own block runs when the switch has finished and left the queue, while the link is still pending.
    std::size_t queuedWhileThePageRuns = 0;
    manager->addDeeplinkingOperationWithBlock([this, &queuedWhileThePageRuns] {
        ran.push_back("page");
        manager->addRatingOperationWithBlock([this] { ran.push_back("rating"); });
        manager->addOnboardingOperationWithBlock([this] { ran.push_back("onboarding"); });
        queuedWhileThePageRuns = queued("rating").size() + queued("onboarding").size();
    });
    drain();
    EXPECT_EQ(queuedWhileThePageRuns, 0u);
    EXPECT_EQ(ran, (std::vector<std::string>{"switch", "page"}));
}

TEST_F(LaunchOperationQueue, ACancelledSwitchStillInTheQueueKeepsLowPriorityWorkOut) {
    auto switchOperation = named("switchToSearchViewController");
    manager->addOperation(switchOperation);
    switchOperation->cancel();
    manager->addRatingOperationWithBlock([] {});
    manager->addShowSubscriptionsOperationWithBlock([] {});
    EXPECT_EQ(manager->queue()->operationCount(), 1u);
}

TEST_F(LaunchOperationQueue, AShowAlertsRequestDroppedByAPendingSwitchStaysPendingUntilReset) {
    manager->addDeeplinkingOperationWithBlock([] {});
    manager->addShowSubscriptionsOperationWithBlock([this] { ran.push_back("alerts"); });
    EXPECT_TRUE(queued("showSubscriptions").empty());
    EXPECT_TRUE(pending(Operations::showSubscriptions));
    drain();
    EXPECT_TRUE(pending(Operations::showSubscriptions)) << "a dropped operation never completes";

    manager->addRatingOperationWithBlock([] {});
    auto rating = queued("rating").front();
    manager->addShowSubscriptionsOperationWithBlock([] {});
    EXPECT_TRUE(queued("showSubscriptions").empty());
    EXPECT_FALSE(rating->isCancelled()) << "a second show-alerts request is dropped before anything is cancelled";

    manager->reset();
    manager->addShowSubscriptionsOperationWithBlock([this] { ran.push_back("alerts"); });
    EXPECT_EQ(queued("showSubscriptions").size(), 1u);
    EXPECT_TRUE(rating->isCancelled());
    drain();
    EXPECT_EQ(ran.back(), "alerts");
    EXPECT_FALSE(pending(Operations::showSubscriptions)) << "its completion ends the pending state";
}

TEST_F(LaunchOperationQueue, ResetWithALinkPendingQueuesOneUnnamedSwitchAndAcceptsTheNextLink) {
    manager->addDeeplinkingOperationWithBlock([this] { ran.push_back("page"); });
    manager->reset();
    EXPECT_TRUE(manager->operationsCompleted().empty());
    const auto operations = manager->queue()->operations();
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_FALSE(operations.back()->name()) << "the extra switch carries no name";

    manager->addDeeplinkingOperationWithBlock([this] { ran.push_back("next page"); });
    EXPECT_EQ(queued("deeplinking").size(), 2u);
    drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"switch", "page", "switch", "switch", "next page"}));

    manager->reset();
    EXPECT_EQ(manager->queue()->operationCount(), 0u) << "without a pending link reset queues nothing";
}

// Each newcomer against a switch that is only queued, and against a link whose two names are pending.
TEST_F(LaunchOperationQueue, EachNewcomerIsTakenOrDroppedByTheQueuedAndPendingSwitches) {
    struct Case {
        const char* newcomer;
        bool takenBesideAQueuedSwitch;
        bool takenWhileALinkIsPending;
    };
    const Case cases[] = {{"switchToSearchViewController", true, false},
                          {"deeplinking", true, false},
                          {"showSubscriptions", false, false},
                          {"onboarding", false, false},
                          {"rating", false, false}};
    for (const auto& c : cases) {
        manager = std::make_shared<QMAAppDelegateOperationQueueManager>();
        manager->setSwitchToSearchViewControllerBlock([] {});
        manager->addOperation(named("switchToSearchViewController"));
        auto newcomer = named(c.newcomer);
        manager->addOperation(newcomer);
        EXPECT_EQ(manager->queue()->operations().back() == newcomer, c.takenBesideAQueuedSwitch) << c.newcomer;
        drain();

        manager->addDeeplinkingOperationWithBlock([] {});
        const auto before = manager->queue()->operationCount();
        manager->addOperation(named(c.newcomer));
        EXPECT_EQ(manager->queue()->operationCount() > before, c.takenWhileALinkIsPending) << c.newcomer;
        drain();
        EXPECT_TRUE(manager->operationsCompleted().empty()) << c.newcomer;
    }
}

}  // namespace
