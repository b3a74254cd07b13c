#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Modules/Construct/Sources/Construct/Scheme.hpp"
#include "Modules/UINavigation/Sources/UINavigation/NavigationNodes.hpp"
#include "Modules/UINavigation/Tests/NavigationTestSupport.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UITabBarController.hpp"
#include "Platform/UIKit/UIWindow.hpp"

using namespace navigationtest;
using construct::AnyKeyPath;
using construct::Supplier;
using uikit::UINavigationController;
using uikit::UITabBarController;
using uinavigation::NavigationNodes::ConstructNode;

namespace nodestest {

struct TabScheme;
using RootNode = ConstructNode<TabScheme, UINavigationController, Void, int>;
using TabNode = ConstructNode<TabScheme, UITabBarController>;
using NavigatorOfStack = std::shared_ptr<Navigator<UINavigationController>>;

/// A root screen named `name`, keeping its navigator.
RootNode rootScreen(std::string name);

struct TabScheme : construct::Scheme<TabScheme> {
    ConstructNode<TabScheme> tabs = ConstructNode<TabScheme>::tabContainer(
        [](Supplier<TabScheme>& supplier) {
            return std::vector<uinavigation::AnyNavigationNodePtr<UITabBarController, Void>>{
                supplier.object(&TabScheme::firstTab), supplier[&TabScheme::secondTab]};
        },
        [] { return std::make_shared<UITabBarController>(); });
    TabNode firstTab = TabNode::stackContainer(&TabScheme::firstRoot, [] { return UINavigationController::create(); });
    TabNode secondTab =
        TabNode::stackContainer(&TabScheme::secondRoot, [] { return UINavigationController::create(); });
    RootNode firstRoot = rootScreen("first");
    RootNode secondRoot = rootScreen("second");
};

RootNode rootScreen(std::string name) {
    return RootNode([name](const NavigatorOfStack& navigator, combine::AnyPublisher<int, combine::Never> results,
                           Supplier<TabScheme>&) -> UIViewControllerPtr {
        auto screen = std::make_shared<Screen>(name, std::make_shared<Log>());
        screen->navigator = navigator;
        std::weak_ptr<Screen> weak = screen;
        screen->results = results.sink([weak](int value) {
            if (auto live = weak.lock()) live->received.push_back(value);
        });
        return screen;
    });
}

/// A container of its own: it shows one page at a time and answers the unwinding itself.
class Carousel : public uikit::UIViewController, public uinavigation::NavigationUnwinding {
public:
    std::vector<UIViewControllerPtr> allowedChildrenForUnwinding(const UIViewControllerPtr& from) override {
        std::vector<UIViewControllerPtr> pages;
        for (const auto& child : children()) {
            if (child != from) pages.push_back(child);
        }
        return pages;
    }
    void unwind(const UIViewControllerPtr& towards, bool) override { shown = asScreen(towards)->name; }
    std::string shown;
};

}  // namespace nodestest

using namespace nodestest;

TEST_F(NavigationTest, ATabContainerBuildsItsStacksInOrderEachIdentifiedByItsMember) {
    auto tabs =
        std::dynamic_pointer_cast<UITabBarController>(TabScheme().construct(&TabScheme::tabs)->makeViewController());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(uinavigation::identifier<AnyKeyPath>(*tabs), AnyKeyPath(&TabScheme::tabs));
    ASSERT_EQ(tabs->viewControllers().size(), 2u);
    const std::pair<AnyKeyPath, AnyKeyPath> expected[] = {{&TabScheme::firstTab, &TabScheme::firstRoot},
                                                          {&TabScheme::secondTab, &TabScheme::secondRoot}};
    for (std::size_t i = 0; i < 2; ++i) {
        auto stack = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers()[i]);
        ASSERT_NE(stack, nullptr) << i;
        EXPECT_EQ(uinavigation::identifier<AnyKeyPath>(*stack), expected[i].first) << i;
        ASSERT_EQ(stack->viewControllers().size(), 1u) << i;
        auto root = asScreen(stack->viewControllers().front());
        EXPECT_EQ(root->name, i == 0 ? "first" : "second");
        EXPECT_EQ(uinavigation::identifier<AnyKeyPath>(*root), expected[i].second) << i;
        EXPECT_EQ(root->navigatorAs<UINavigationController>()->container(), stack) << "the root's container";
    }
}

TEST_F(NavigationTest, KeyPathIdentitiesMatchAcrossConstructionsSoBackReachesAnotherTab) {
    auto tabs =
        std::static_pointer_cast<UITabBarController>(TabScheme().construct(&TabScheme::tabs)->makeViewController());
    tabs->setSelectedIndex(1);
    auto second = std::static_pointer_cast<UINavigationController>(tabs->viewControllers()[1]);
    auto firstRootNode = Supplier<TabScheme>::create(TabScheme())->object(&TabScheme::firstRoot);
    asScreen(second->topViewController())->navigatorAs<UINavigationController>()->back(firstRootNode, false)(6);
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    auto first = std::static_pointer_cast<UINavigationController>(tabs->viewControllers()[0]);
    EXPECT_EQ(asScreen(first->topViewController())->received, std::vector<int>{6});
}

TEST_F(NavigationTest, ReleasingTheRootReleasesEveryControllerAndNavigatorItBuilt) {
    std::vector<std::weak_ptr<uikit::UIViewController>> controllers;
    std::vector<std::weak_ptr<uinavigation::ViewControllerNavigator>> navigators;
    {
        auto tabs =
            std::static_pointer_cast<UITabBarController>(TabScheme().construct(&TabScheme::tabs)->makeViewController());
        window->setRootViewController(tabs);
        ASSERT_TRUE(uikit::settle());
        controllers.push_back(tabs);
        for (const auto& tab : tabs->viewControllers()) {
            auto stack = std::static_pointer_cast<UINavigationController>(tab);
            controllers.push_back(stack);
            controllers.push_back(stack->topViewController());
            navigators.push_back(asScreen(stack->topViewController())->navigator);
        }
        window->setRootViewController(nullptr);
        ASSERT_TRUE(uikit::settle());
    }
    for (std::size_t i = 0; i < controllers.size(); ++i) EXPECT_TRUE(controllers[i].expired()) << i;
    for (std::size_t i = 0; i < navigators.size(); ++i) EXPECT_TRUE(navigators[i].expired()) << i;
}

TEST_F(NavigationTest, AHostingControllerHasItsNavigationItemFilledBeforeItIsPushed) {
    auto plain = std::make_shared<uikit::UIViewController>();
    uinavigation::preLoadNavigationItemIfNeeded(plain);
    EXPECT_FALSE(plain->isViewLoaded()) << "only hosting controllers are pre-rendered";

    auto stack = UINavigationController::create();
    stack->setViewControllers({screenNode<UINavigationController>("R", log)->makeViewController(Void(), stack)});
    window->setRootViewController(stack);
    ASSERT_TRUE(uikit::settle());
    auto offers = NavigationNode<UINavigationController, Void, Void>::create(
        foundation::AnyHashable(std::string("offers")),
        [](const Void&, const std::shared_ptr<Navigator<UINavigationController>>&,
           combine::AnyPublisher<Void, combine::Never>) -> UIViewControllerPtr {
            return declarativeui::UIHostingController::create(
                declarativeui::TextVerbatim("Offers").navigationTitle("Offers"));
        });
    asScreen(stack->topViewController())->navigatorAs<UINavigationController>()->push(offers, true)();
    auto pushed = stack->topViewController();
    ASSERT_TRUE(std::dynamic_pointer_cast<declarativeui::UIHostingController>(pushed));
    EXPECT_EQ(pushed->navigationItem()->title(), "Offers") << "filled as the push starts";
    EXPECT_EQ(pushed->parent(), stack);
    EXPECT_TRUE(uinavigation::preRenderingWindow()->isHidden());
    EXPECT_EQ(uinavigation::preRenderingNavigationController()->viewControllers().size(), 1u);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(stack->topViewController(), pushed);
    window->setRootViewController(nullptr);
}

TEST_F(NavigationTest, AContainerOfItsOwnAnswersTheUnwindingForItself) {
    auto carousel = std::make_shared<Carousel>();
    auto nodeA = screenNode<Void>("A", log);
    auto pageA = nodeA->makeViewController();
    auto pageB = screenNode<Void>("B", log)->makeViewController();
    carousel->addChild(pageA);
    carousel->addChild(pageB);
    asScreen(pageB)->navigatorAs<Void>()->back(nodeA, false)(2);
    EXPECT_EQ(carousel->shown, "A");
    EXPECT_EQ(asScreen(pageA)->received, std::vector<int>{2});
    EXPECT_EQ(uinavigation::topmostViewController(carousel), carousel);
}

TEST_F(NavigationTest, TheTopmostControllerFollowsSelectedTabsAndStackTops) {
    auto tabs = std::make_shared<UITabBarController>();
    EXPECT_EQ(uinavigation::topmostViewController(tabs), tabs) << "no tab selected";
    auto empty = UINavigationController::create();
    EXPECT_EQ(uinavigation::topmostViewController(empty), empty) << "an empty stack";
    auto stack = UINavigationController::create();
    auto top = std::make_shared<uikit::UIViewController>();
    stack->setViewControllers({std::make_shared<uikit::UIViewController>(), top});
    tabs->setViewControllers({empty, stack});
    tabs->setSelectedIndex(1);
    EXPECT_EQ(uinavigation::topmostViewController(tabs), top);
}

TEST(NavigationNodeDeathTest, BuildingThroughTheBareBaseStopsTheProgram) {
    uinavigation::AnyNavigationNode<Void, Void> bare;
    EXPECT_DEATH(bare.makeViewController(Void(), Void()), "Not implemented");
}
