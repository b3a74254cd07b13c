// The launch queue across a reset, beside cancellations the rule tests leave
// out, and wired to the navigation manager and the delegate's background hook.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/OperationQueue.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Core/QMAAppDelegateEnvironment.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMAAppDelegateOperationQueueManager.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/StartScreen/SearchHostingController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

namespace {

using quelmoapp::QMAAppDelegateOperationQueueManager;
using Operations = QMAAppDelegateOperationQueueManager::QMAOperations;
using Log = std::vector<std::string>;

/// Runs the main loop until the manager's queue is empty and the completions' hand-overs have run.
void drain(const QMAAppDelegateOperationQueueManager& manager) {
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return manager.queue()->operationCount() == 0; }));
    bool handedOver = false;
    foundation::DispatchQueue::main()->async([&] { handedOver = true; });
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return handedOver; }));
}

class LaunchQueueAcrossReset : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        manager = std::make_shared<QMAAppDelegateOperationQueueManager>();
        manager->setSwitchToSearchViewControllerBlock([log = log] { log->push_back("switch"); });
    }
    void TearDown() override { drain(*manager); }

    std::shared_ptr<foundation::Operation> named(const std::string& name) {
        auto operation = foundation::BlockOperation::create([log = log, name] { log->push_back(name); });
        operation->setName(name);
        return operation;
    }

    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<QMAAppDelegateOperationQueueManager> manager;
};

TEST_F(LaunchQueueAcrossReset, APageFromBeforeTheResetLeavesTheNextLinkPending) {
    manager->addDeeplinkingOperationWithBlock([log = log] { log->push_back("page"); });
    manager->reset();
    std::set<Operations> pendingUnderTheNextPage;
    manager->addDeeplinkingOperationWithBlock([this, &pendingUnderTheNextPage] {
        log->push_back("next page");
        pendingUnderTheNextPage = manager->operationsCompleted();
    });
    drain(*manager);
    EXPECT_EQ(*log, (Log{"switch", "page", "switch", "switch", "next page"}));
    EXPECT_EQ(pendingUnderTheNextPage,
              (std::set<Operations>{Operations::switchToSearchViewController, Operations::deeplinking}))
        << "the earlier page's completion must not end the next link's pending state";
    EXPECT_TRUE(manager->operationsCompleted().empty());
}

TEST_F(LaunchQueueAcrossReset, CancellationsReachOnlyTheLastWaitingOperationAndAlsoComeFromDroppedNewcomers) {
    // Straight on the queue, as other code may put them, so that no rule has cancelled them yet.
    const auto& queue = foundation::OperationQueue::mainQueue();
    auto first = named("rating");
    auto second = named("rating");
    queue->addOperation(first);
    queue->addOperation(second);
    manager->addOperation(named("onboarding"));
    EXPECT_FALSE(first->isCancelled());
    EXPECT_TRUE(second->isCancelled()) << "only the rating nearest the end";

    auto waitingRating = named("rating");
    queue->addOperation(named("switchToSearchViewController"));
    queue->addOperation(waitingRating);
    auto dropped = named("onboarding");
    manager->addOperation(dropped);
    EXPECT_TRUE(waitingRating->isCancelled()) << "a newcomer that is then dropped still cancels";
    const auto all = queue->operations();
    EXPECT_EQ(std::find(all.begin(), all.end(), dropped), all.end());

    drain(*manager);
    manager->addShowSubscriptionsOperationWithBlock([] {});
    auto waitingOnboarding = named("onboarding");
    queue->addOperation(waitingOnboarding);
    auto switchOperation = named("switchToSearchViewController");
    manager->addOperation(switchOperation);
    EXPECT_TRUE(waitingOnboarding->isCancelled());
    EXPECT_EQ(queue->operations().back(), switchOperation) << "a pending alerts list does not hold back a switch";
}

class LaunchQueueWiring : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        window->makeKeyAndVisible();
        tabs = quelmoapptest::showApplicationTabBar(window);
        ASSERT_TRUE(tabs);
        // The start page takes the search tab, as with the new start screen on.
        auto pages = tabs->viewControllers();
        ASSERT_EQ(pages.size(), 5u);
        pages[0] = quelmoapp::SearchHostingController::instance();
        tabs->setViewControllers(pages);
        ASSERT_TRUE(uikit::settle());
        quelmoapp::setSelectedTabBarIndex(*tabs, quelmoapp::TabBarItemIndex::subscriptions);
    }

    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<quelmoapp::QMANavigationTabBarController> tabs;
};

TEST_F(LaunchQueueWiring, ALinkOfTheSharedManagerOpensItsPageOverTheSearchTab) {
    const auto& manager = QMAAppDelegateOperationQueueManager::shared();
    std::optional<quelmoapp::TabBarItemIndex> tabUnderThePage;
    manager->addDeeplinkingOperationWithBlock([&] { tabUnderThePage = quelmoapp::selectedTabBarIndex(*tabs); });
    drain(*manager);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(tabUnderThePage, quelmoapp::TabBarItemIndex::search);
    EXPECT_TRUE(manager->operationsCompleted().empty());
}

TEST_F(LaunchQueueWiring, EnteringTheBackgroundResetsTheSharedQueueAndALinkStillGetsTheSearchTab) {
    const auto& manager = QMAAppDelegateOperationQueueManager::shared();
    bool pageRan = false;
    manager->addDeeplinkingOperationWithBlock([&] { pageRan = true; });
    quelmoapp::QMAAppDelegateEnvironment().didEnterBackgroundCleanups();
    EXPECT_TRUE(manager->operationsCompleted().empty());
    EXPECT_EQ(manager->queue()->operationCount(), 3u) << "the link's pair and one more switch";
    quelmoapp::setSelectedTabBarIndex(*tabs, quelmoapp::TabBarItemIndex::more);
    drain(*manager);
    ASSERT_TRUE(uikit::settle());
    EXPECT_TRUE(pageRan);
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), quelmoapp::TabBarItemIndex::search);
    EXPECT_TRUE(manager->operationsCompleted().empty());
}

}  // namespace
