#include <gtest/gtest.h>

#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UITabBarController.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;

using TabBarButtons = UIKitTest;

TEST_F(TabBarButtons, OnlyTheSelectedTabCarriesTheSelectedTrait) {
    auto tabs = std::make_shared<UITabBarController>();
    std::vector<UIViewControllerPtr> controllers;
    for (const char* title : {"Search", "Watchlist", "Alerts"}) {
        auto controller = std::make_shared<UIViewController>();
        controller->tabBarItem()->setTitle(title);
        controllers.push_back(controller);
    }
    tabs->setViewControllers(controllers);
    window->setRootViewController(tabs);
    ASSERT_TRUE(settle());

    auto selectedTraits = [&] {
        std::vector<bool> selected;
        for (const auto& button : tabs->tabBar()->itemButtons())
            selected.push_back((button->accessibilityTraits() & UIAccessibilityTraitSelected) != 0);
        return selected;
    };
    ASSERT_EQ(tabs->tabBar()->itemButtons().size(), 3U);
    EXPECT_EQ(selectedTraits(), (std::vector<bool>{true, false, false}));

    UIEventDriver driver;
    driver.tap(tabs->tabBar()->itemButtons()[2]);
    ASSERT_TRUE(settle());
    EXPECT_EQ(tabs->selectedIndex(), 2U);
    EXPECT_EQ(selectedTraits(), (std::vector<bool>{false, false, true}));

    tabs->setSelectedIndex(1);
    EXPECT_EQ(selectedTraits(), (std::vector<bool>{false, true, false})) << "selecting in code marks it at once";
    EXPECT_TRUE(tabs->tabBar()->itemButtons()[1]->accessibilityTraits() & UIAccessibilityTraitButton);
}

TEST_F(TabBarButtons, AViewAddedOverTheTabsStaysAboveTheBarWhileTabsChange) {
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({std::make_shared<UIViewController>(), std::make_shared<UIViewController>()});
    window->setRootViewController(tabs);
    ASSERT_TRUE(settle());
    auto dimming = UIView::create(tabs->view()->bounds());
    tabs->view()->addSubview(dimming);
    tabs->setSelectedIndex(1);
    tabs->view()->setNeedsLayout();
    tabs->view()->layoutIfNeeded();
    ASSERT_TRUE(settle());
    const auto& subviews = tabs->view()->subviews();
    EXPECT_EQ(subviews.back(), dimming) << "the application's view covers the bar, as on the platform";
    const auto barAt = std::find(subviews.begin(), subviews.end(), tabs->tabBar());
    const auto selectedAt = std::find(subviews.begin(), subviews.end(), tabs->selectedViewController()->view());
    ASSERT_NE(barAt, subviews.end());
    EXPECT_LT(selectedAt, barAt) << "the bar stays above the selected tab's view";
}

}  // namespace
