#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Modules/UINavigation/Sources/UINavigation/NavigationNode.hpp"
#include "Modules/UINavigation/Tests/NavigationTestSupport.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITabBarController.hpp"

using namespace navigationtest;
using uikit::UINavigationController;
using uikit::UITabBarController;

namespace navigatortest {

using StackNode = std::shared_ptr<NavigationNode<UINavigationController, Void, int>>;

/// A presented stack whose root is `root`'s screen.
std::shared_ptr<NavigationNode<Void, Void, Void>> presentedStackNode(StackNode root) {
    return NavigationNode<Void, Void, Void>::create(
        foundation::AnyHashable(std::string("modal")),
        [root](const Void&, const std::shared_ptr<Navigator<Void>>&,
               combine::AnyPublisher<Void, combine::Never>) -> UIViewControllerPtr {
            auto stack = UINavigationController::create();
            stack->setViewControllers({root->makeViewController(Void(), stack)});
            return stack;
        });
}

/// Two tabs: [A, B] and [C, D], the second selected, D on top.
class TwoTabs : public NavigationTest {
protected:
    void SetUp() override {
        NavigationTest::SetUp();
        first = UINavigationController::create();
        first->setViewControllers({nodeA->makeViewController(Void(), first)});
        screen(first)->navigatorAs<UINavigationController>()->push(nodeB, false)();
        second = UINavigationController::create();
        second->setViewControllers({nodeC->makeViewController(Void(), second)});
        screen(second)->navigatorAs<UINavigationController>()->push(nodeD, false)();
        tabs = std::make_shared<UITabBarController>();
        tabs->setViewControllers({first, second});
        tabs->setSelectedIndex(1);
        window->setRootViewController(tabs);
        ASSERT_TRUE(uikit::settle());
        log->clear();
    }
    void TearDown() override {
        NavigationTest::TearDown();
        window->setRootViewController(nullptr);
    }

    static std::shared_ptr<Screen> screen(const std::shared_ptr<UINavigationController>& stack) {
        return asScreen(stack->topViewController());
    }
    static std::vector<std::string> names(const std::shared_ptr<UINavigationController>& stack) {
        std::vector<std::string> names;
        for (const auto& controller : stack->viewControllers()) names.push_back(asScreen(controller)->name);
        return names;
    }
    /// Presents E in a stack of its own from D, then pushes F there.
    std::shared_ptr<UINavigationController> presentEThenPushF() {
        screen(second)->navigatorAs<UINavigationController>()->present(presentedStackNode(nodeE), true)();
        EXPECT_TRUE(uikit::settle());
        auto modal = std::dynamic_pointer_cast<UINavigationController>(tabs->presentedViewController());
        EXPECT_NE(modal, nullptr);
        if (!modal) return nullptr;
        screen(modal)->navigatorAs<UINavigationController>()->push(nodeF, true)();
        EXPECT_TRUE(uikit::settle());
        log->clear();
        return modal;
    }

    StackNode nodeA = screenNode<UINavigationController>("A", log);
    StackNode nodeB = screenNode<UINavigationController>("B", log);
    StackNode nodeC = screenNode<UINavigationController>("C", log);
    StackNode nodeD = screenNode<UINavigationController>("D", log);
    StackNode nodeE = screenNode<UINavigationController>("E", log);
    StackNode nodeF = screenNode<UINavigationController>("F", log);
    std::shared_ptr<UINavigationController> first, second;
    std::shared_ptr<UITabBarController> tabs;
};

}  // namespace navigatortest

using namespace navigatortest;

TEST_F(NavigationTest, ANavigatorKeepsItsControllerWhileItLivesAndBuildsANewOneOnceItIsReleased) {
    auto builds = std::make_shared<int>(0);
    auto node = screenNode<Void>("root", log, builds);
    std::weak_ptr<Navigator<Void>> watchedNavigator;
    {
        auto navigator = node->makeNavigator();
        watchedNavigator = navigator;
        auto controller = navigator->viewController();
        EXPECT_EQ(navigator->viewController(), controller);
        EXPECT_EQ(*builds, 1);
        std::weak_ptr<uikit::UIViewController> watched = controller;
        controller.reset();
        EXPECT_TRUE(watched.expired()) << "the navigator holds its controller weakly";
        auto rebuilt = navigator->viewController();
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(*builds, 2);
        EXPECT_EQ(asScreen(rebuilt)->navigator, navigator) << "the screen keeps the navigator it was built with";
    }
    EXPECT_TRUE(watchedNavigator.expired()) << "nothing keeps a navigator once its screen is gone";
}

TEST_F(NavigationTest, ABuiltControllerCarriesTheNodesIdentityAndAResultSubjectOfItsOutputType) {
    auto node = screenNode<Void>("root", log);
    auto controller = node->makeViewController();
    EXPECT_EQ(uinavigation::identifier(*controller), foundation::AnyHashable(std::string("root")));
    EXPECT_EQ(uinavigation::identifier<std::string>(*controller), "root");
    EXPECT_EQ(uinavigation::identifier<int>(*controller), std::nullopt);
    ASSERT_NE(uinavigation::callbackSubject<int>(*controller), nullptr);
    EXPECT_EQ(uinavigation::callbackSubject<std::string>(*controller), nullptr);
    uinavigation::callbackSubject<int>(*controller)->send(3);
    EXPECT_EQ(asScreen(controller)->received, std::vector<int>{3}) << "the builder's publisher is the subject";

    auto plain = std::make_shared<uikit::UIViewController>();
    EXPECT_EQ(uinavigation::identifier(*plain), std::nullopt);
    EXPECT_EQ(uinavigation::callbackSubject<int>(*plain), nullptr);
}

TEST_F(NavigationTest, PushBuildsFromTheActionsInputAndWithKeepsTheIdentity) {
    auto pages = NavigationNode<UINavigationController, int, int>::create(
        foundation::AnyHashable(std::string("page")),
        [this](const int& number, const std::shared_ptr<Navigator<UINavigationController>>& navigator,
               combine::AnyPublisher<int, combine::Never> results) -> UIViewControllerPtr {
            auto inner = screenNode<UINavigationController>("page " + std::to_string(number), log);
            auto screen = asScreen(inner->viewController()(Void(), navigator, std::move(results)));
            return screen;
        });
    auto stack = UINavigationController::create();
    stack->setViewControllers({screenNode<UINavigationController>("R", log)->makeViewController(Void(), stack)});
    window->setRootViewController(stack);
    ASSERT_TRUE(uikit::settle());

    auto root = asScreen(stack->topViewController())->navigatorAs<UINavigationController>();
    auto pushPage = root->push(pages, false);
    EXPECT_EQ(stack->viewControllers().size(), 1u) << "an action changes nothing until it is called";
    pushPage(42);
    pushPage(7);
    auto top = asScreen(stack->topViewController());
    EXPECT_EQ(top->name, "page 7");
    top->navigatorAs<UINavigationController>()->push(pages->with(8), false)();
    ASSERT_EQ(stack->viewControllers().size(), 4u);
    EXPECT_EQ(asScreen(stack->topViewController())->name, "page 8");
    EXPECT_EQ(uinavigation::identifier<std::string>(*stack->topViewController()), "page");

    asScreen(stack->topViewController())
        ->navigatorAs<UINavigationController>()
        ->push(screenNode<UINavigationController>("S", log), false)();
    asScreen(stack->topViewController())->navigatorAs<UINavigationController>()->back(pages, false)(5);
    ASSERT_TRUE(uikit::settle());
    ASSERT_EQ(stack->viewControllers().size(), 4u) << "back finds the screen the returned node built";
    EXPECT_EQ(asScreen(stack->topViewController())->name, "page 8");
    EXPECT_EQ(asScreen(stack->topViewController())->received, std::vector<int>{5});
    window->setRootViewController(nullptr);
}

TEST_F(NavigationTest, PushingAListAppendsItsControllersInOneStepAndAnEmptyListKeepsTheStack) {
    auto stack = UINavigationController::create();
    stack->setViewControllers({screenNode<UINavigationController>("R", log)->makeViewController(Void(), stack)});
    auto root = asScreen(stack->topViewController())->navigatorAs<UINavigationController>();
    auto names = [&stack] {
        std::vector<std::string> names;
        for (const auto& controller : stack->viewControllers()) names.push_back(asScreen(controller)->name);
        return names;
    };

    root->push(std::vector<uinavigation::AnyNavigationNodePtr<UINavigationController, Void>>{}, false);
    EXPECT_EQ(names(), std::vector<std::string>{"R"});
    root->push({screenNode<UINavigationController>("X", log), screenNode<UINavigationController>("Y", log)}, false);
    EXPECT_EQ(names(), (std::vector<std::string>{"R", "X", "Y"}));

    auto pushCount = root->push<int>(false, [this](const int& count) {
        std::vector<uinavigation::AnyNavigationNodePtr<UINavigationController, Void>> nodes;
        for (int i = 0; i < count; ++i)
            nodes.push_back(screenNode<UINavigationController>("N" + std::to_string(i), log));
        return nodes;
    });
    pushCount(2);
    EXPECT_EQ(names(), (std::vector<std::string>{"R", "X", "Y", "N0", "N1"}));
    root->push(false, [this] {
        return std::vector<uinavigation::AnyNavigationNodePtr<UINavigationController, Void>>{
            screenNode<UINavigationController>("Z", log)};
    })();
    EXPECT_EQ(names().back(), "Z");
}

TEST_F(NavigationTest, PresentShowsTheNodesControllerOverTheNavigatorsScreen) {
    auto node = screenNode<Void>("root", log);
    auto navigator = node->makeNavigator();
    window->setRootViewController(navigator->viewController());
    ASSERT_TRUE(uikit::settle());
    navigator->present(screenNode<Void>("sheet", log), false)();
    ASSERT_TRUE(uikit::settle());
    auto presented = asScreen(window->rootViewController()->presentedViewController());
    ASSERT_NE(presented, nullptr);
    EXPECT_EQ(presented->name, "sheet");
    window->rootViewController()->dismiss(false);
    ASSERT_TRUE(uikit::settle());
    window->setRootViewController(nullptr);
}

TEST_F(TwoTabs, BackToAScreenInAnotherTabSelectsItPopsToItAndTakesTheLeftTabToItsRootWithoutAnimation) {
    screen(second)->navigatorAs<UINavigationController>()->back(nodeA, true)(5);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(tabs->selectedViewController(), first);
    EXPECT_EQ(names(first), std::vector<std::string>{"A"});
    EXPECT_EQ(names(second), std::vector<std::string>{"C"});
    EXPECT_EQ(screen(first)->received, std::vector<int>{5});
    EXPECT_EQ(animatedEntries(*log), Log{}) << "tab changes never animate";
    EXPECT_NE(std::find(log->begin(), log->end(), "A.willAppear"), log->end());
}

TEST_F(TwoTabs, BackOutOfAPresentedStackDismissesItWithTheAnimationAndUnwindsBehindItWithout) {
    std::weak_ptr<UINavigationController> watchedModal = presentEThenPushF();
    ASSERT_FALSE(watchedModal.expired());
    std::weak_ptr<uikit::UIViewController> watchedF = watchedModal.lock()->topViewController();

    screen(watchedModal.lock())->navigatorAs<UINavigationController>()->back(nodeA, true)(9);
    EXPECT_NE(tabs->presentedViewController(), nullptr) << "the dismissal animates on the clock";
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    EXPECT_EQ(tabs->selectedViewController(), first);
    EXPECT_EQ(names(first), std::vector<std::string>{"A"});
    EXPECT_EQ(names(second), std::vector<std::string>{"C"});
    EXPECT_EQ(screen(first)->received, std::vector<int>{9});
    EXPECT_EQ(animatedEntries(*log), Log{"F.willDisappear animated"});
    EXPECT_TRUE(watchedModal.expired()) << "the dismissed stack is released";
    EXPECT_TRUE(watchedF.expired());
}

TEST_F(TwoTabs, BackInsideAPresentedStackPopsThereAndKeepsThePresentation) {
    auto modal = presentEThenPushF();
    ASSERT_NE(modal, nullptr);
    screen(modal)->navigatorAs<UINavigationController>()->back(nodeE, true)(3);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(tabs->presentedViewController(), modal);
    EXPECT_EQ(names(modal), std::vector<std::string>{"E"});
    EXPECT_EQ(screen(modal)->received, std::vector<int>{3});
    EXPECT_EQ(animatedEntries(*log), (Log{"F.willDisappear animated", "E.willAppear animated"}));
    EXPECT_EQ(tabs->selectedViewController(), second) << "nothing behind the presentation moves";
    modal->dismiss(false);
}

TEST_F(TwoTabs, AStackOffersItsTopFirstSoTheTopmostScreenWithTheIdentityWins) {
    screen(first)->navigatorAs<UINavigationController>()->push(nodeA, false)();
    ASSERT_EQ(first->viewControllers().size(), 3u);
    auto lowerA = asScreen(first->viewControllers().front());
    screen(second)->navigatorAs<UINavigationController>()->back(nodeA, false)(1);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(first->viewControllers().size(), 3u);
    EXPECT_EQ(screen(first)->received, std::vector<int>{1});
    EXPECT_TRUE(lowerA->received.empty());
}

TEST_F(TwoTabs, BackToTheNodeOfTheCurrentScreenSendsItTheValueWithoutATransition) {
    screen(second)->navigatorAs<UINavigationController>()->back(nodeD, true)(4);
    EXPECT_EQ(screen(second)->received, std::vector<int>{4});
    EXPECT_EQ(names(second), (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(tabs->selectedViewController(), second);
    EXPECT_TRUE(log->empty());
}

TEST_F(TwoTabs, AnIdentityFoundNowhereChangesNothingAndAnotherResultTypeGetsOnlyTheTransitions) {
    screen(second)->navigatorAs<UINavigationController>()->back(screenNode<UINavigationController>("Z", log), true)(4);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(tabs->selectedViewController(), second);
    EXPECT_EQ(names(second), (std::vector<std::string>{"C", "D"}));
    EXPECT_TRUE(log->empty());

    // The identity of B, with texts for results: B's subject carries ints.
    auto textsForB = NavigationNode<UINavigationController, Void, std::string>::create(
        foundation::AnyHashable(std::string("B")),
        [](const Void&, const std::shared_ptr<Navigator<UINavigationController>>&,
           combine::AnyPublisher<std::string, combine::Never>) -> UIViewControllerPtr { return nullptr; });
    screen(second)->navigatorAs<UINavigationController>()->back(textsForB, false)(std::string("ignored"));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(tabs->selectedViewController(), first);
    EXPECT_TRUE(screen(first)->received.empty());
}

TEST_F(TwoTabs, BackOutOfAPresentedStackIntoTheVisibleTabPopsBehindItWithoutAnimation) {
    auto modal = presentEThenPushF();
    ASSERT_NE(modal, nullptr);
    screen(modal)->navigatorAs<UINavigationController>()->back(nodeC, true)(2);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
    EXPECT_EQ(names(second), std::vector<std::string>{"C"});
    EXPECT_EQ(screen(second)->received, std::vector<int>{2});
    EXPECT_NE(std::find(log->begin(), log->end(), "D.willDisappear"), log->end()) << "the pop behind it ran on screen";
    EXPECT_EQ(animatedEntries(*log), Log{"F.willDisappear animated"});
}
