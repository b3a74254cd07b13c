#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UITabBarController.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;

using Rgba = std::array<int, 4>;

UIImagePtr renderAtScale2(UIView& view) {
    UIGraphicsImageRendererFormat format;
    format.scale = 2;
    return UIGraphicsImageRenderer(view.bounds().size, format).image([&](const UIGraphicsImageRendererContext&) {
        view.drawHierarchy(view.bounds(), false);
    });
}

bool near(const UIImage& image, std::size_t x, std::size_t y, const Rgba& expected, int tolerance = 3) {
    auto p = image.pixel(x, y);
    for (std::size_t i = 0; i < 4; ++i) {
        if (std::abs(p[i] - expected[i]) > tolerance) return false;
    }
    return true;
}

// Pixels inside `rect` (points, scale 2) near `color`.
std::size_t pixelsNear(const UIImage& image, const CGRect& rect, const Rgba& color) {
    std::size_t count = 0;
    for (auto y = std::size_t(rect.minY() * 2); y < std::size_t(rect.maxY() * 2) && y < image.pixelHeight(); ++y) {
        for (auto x = std::size_t(rect.minX() * 2); x < std::size_t(rect.maxX() * 2) && x < image.pixelWidth(); ++x) {
            if (near(image, x, y, color, 10)) ++count;
        }
    }
    return count;
}

// A tab bar controller with titled tabs, not yet in a window.
class TabBarLooks : public UIKitTest {
protected:
    void makeTabs(std::vector<std::pair<std::string, UIImagePtr>> tabItems) {
        std::vector<UIViewControllerPtr> controllers;
        for (auto& [title, image] : tabItems) {
            auto controller = std::make_shared<UIViewController>();
            controller->tabBarItem()->setTitle(title);
            controller->tabBarItem()->setImage(image);
            controllers.push_back(controller);
        }
        tabs->setViewControllers(controllers);
        tabs->loadViewIfNeeded();
    }
    void show() {
        window->setRootViewController(tabs);
        ASSERT_TRUE(settle());
    }
    std::shared_ptr<UITabBarController> tabs = std::make_shared<UITabBarController>();
};

TEST_F(TabBarLooks, TheBarProxyReachesBarsMadeBeforeItAndLeavesTheBarsOwnValues) {
    makeTabs({{"Search", nullptr}, {"Alerts", nullptr}});
    auto& proxy = UITabBar::appearance();
    proxy.tintColor = UIColor::redColor();
    proxy.translucent = false;
    proxy.barTintColor = UIColor::greenColor();
    tabs->tabBar()->setBarTintColor(UIColor::blueColor());
    show();

    const auto& bar = tabs->tabBar();
    EXPECT_EQ(bar->tintColor(), UIColor::redColor()) << "taken when the bar joined the window";
    EXPECT_FALSE(bar->isTranslucent());
    EXPECT_EQ(bar->barTintColor(), UIColor::blueColor()) << "the bar's own value stays";
    EXPECT_EQ(bar->itemButtons()[0]->currentTitleColor(), UIColor::redColor()) << "the selected tab is tinted";

    UITabBar fresh;
    EXPECT_EQ(fresh.tintColor(), UIColor::redColor()) << "a new bar starts from the proxy";
    EXPECT_EQ(fresh.barTintColor(), UIColor::greenColor());
    EXPECT_FALSE(fresh.isTranslucent());
}

TEST_F(TabBarLooks, ItemTitlesTakeTheirFontPerStateFromTheItemThenTheProxy) {
    makeTabs({{"Search", nullptr}, {"Alerts", nullptr}, {"More", nullptr}});
    auto& proxy = UITabBarItem::appearance();
    proxy.setTitleTextAttributes({{std::string(NSFontAttributeName), UIFont::systemFontOfSize(11)}},
                                 UIControlStateNormal);
    proxy.setTitleTextAttributes({{std::string(NSFontAttributeName), UIFont::boldSystemFontOfSize(12)}},
                                 UIControlStateSelected);
    tabs->viewControllers()[2]->tabBarItem()->setTitleTextAttributes(
        {{std::string(NSFontAttributeName), UIFont::systemFontOfSize(14)},
         {std::string(NSForegroundColorAttributeName), UIColor::orangeColor()}},
        UIControlStateNormal);
    show();

    const auto& buttons = tabs->tabBar()->itemButtons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0]->titleLabel()->font()->pointSize(), 12) << "selected";
    EXPECT_TRUE(buttons[0]->titleLabel()->font()->isBold());
    EXPECT_EQ(buttons[1]->titleLabel()->font()->pointSize(), 11) << "normal";
    EXPECT_EQ(buttons[2]->titleLabel()->font()->pointSize(), 14) << "the item's own attributes win";
    EXPECT_EQ(buttons[2]->currentTitleColor(), UIColor::orangeColor());

    tabs->tabBar()->tapItemAtIndex(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(buttons[1]->titleLabel()->font()->pointSize(), 12) << "the font follows the selection";
    EXPECT_EQ(buttons[0]->titleLabel()->font()->pointSize(), 11);
    EXPECT_EQ(buttons[2]->titleLabel()->font()->pointSize(), 14)
        << "an item with only a normal font keeps it when selected";
}

TEST_F(TabBarLooks, AnOpaqueAppearanceFillsTheBarAndDrawsItsHairline) {
    makeTabs({{"Search", nullptr}});
    UITabBarAppearance look;
    look.configureWithOpaqueBackground();
    look.backgroundColor = UIColor::whiteColor();
    look.shadowColor = UIColor::colorWithRed(1, 0, 0, 1);
    tabs->tabBar()->setStandardAppearance(look);
    tabs->tabBar()->setBarTintColor(UIColor::blackColor());
    show();
    auto image = renderAtScale2(*tabs->tabBar());
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(*image, 2, 0, {255, 0, 0, 255})) << "the appearance's hairline";
    EXPECT_TRUE(near(*image, 2, 4, {255, 255, 255, 255})) << "the appearance beats the bar tint";

    UITabBarAppearance edge;
    edge.configureWithTransparentBackground();
    tabs->tabBar()->setScrollEdgeAppearance(edge);
    EXPECT_EQ(tabs->tabBar()->effectiveAppearance(), edge) << "at the scroll edge";
    EXPECT_FALSE(tabs->tabBar()->effectiveBarBackgroundColor());
    tabs->tabBar()->setContentAtScrollEdge(false);
    EXPECT_EQ(tabs->tabBar()->effectiveAppearance(), look);
}

TEST_F(TabBarLooks, ItemPicturesSitAboveTheTitleTintedLikeIt) {
    auto heart = UIImage::systemName("heart");
    auto filled = UIImage::systemName("heart.fill");
    ASSERT_TRUE(heart && filled);
    makeTabs({{"Search", UIImage::systemName("magnifyingglass")}, {"Watchlist", heart}});
    tabs->viewControllers()[1]->tabBarItem()->setSelectedImage(filled);
    tabs->tabBar()->setTintColor(UIColor::colorWithRed(1, 0, 0, 1));
    tabs->tabBar()->setUnselectedItemTintColor(UIColor::colorWithRed(0, 0, 1, 1));
    tabs->tabBar()->setBarTintColor(UIColor::whiteColor());
    show();

    const auto& buttons = tabs->tabBar()->itemButtons();
    ASSERT_EQ(buttons.size(), 2u);
    for (const auto& button : buttons) {
        EXPECT_LT(button->imageView()->frame().maxY(), button->titleLabel()->frame().minY() + 1);
        EXPECT_NEAR(button->imageView()->frame().midX(), button->bounds().midX(), 0.5);
        EXPECT_LE(button->titleLabel()->frame().maxY(), UITabBar::contentHeight);
    }
    EXPECT_EQ(buttons[1]->currentImage()->rgba(), heart->rgba());
    auto image = renderAtScale2(*tabs->tabBar());
    ASSERT_TRUE(image);
    auto iconOf = [&](std::size_t i) {
        return buttons[i]->convertRectToView(buttons[i]->imageView()->frame(), tabs->tabBar());
    };
    EXPECT_GT(pixelsNear(*image, iconOf(0), {255, 0, 0, 255}), 20u) << "the selected picture in the tint";
    EXPECT_GT(pixelsNear(*image, iconOf(1), {0, 0, 255, 255}), 20u) << "the others in the unselected tint";

    tabs->tabBar()->tapItemAtIndex(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(buttons[1]->currentImage()->rgba(), filled->rgba()) << "the selected picture";
}

TEST_F(TabBarLooks, HeavierWeightsDrawThickerStrokesAndKeepTheirConfiguration) {
    auto light = UIImage::systemName(
        "magnifyingglass", UIImageSymbolConfiguration::configurationWithPointSize(17, UIImageSymbolWeight::light));
    auto medium = UIImage::systemName(
        "magnifyingglass", UIImageSymbolConfiguration::configurationWithPointSize(17, UIImageSymbolWeight::medium));
    ASSERT_TRUE(light && medium);
    EXPECT_NE(light, medium);
    EXPECT_EQ(medium, UIImage::systemName("magnifyingglass", UIImageSymbolConfiguration::configurationWithPointSize(
                                                                 17, UIImageSymbolWeight::medium)))
        << "one object per name and configuration";
    ASSERT_TRUE(medium->symbolConfiguration());
    EXPECT_EQ(medium->symbolConfiguration()->weight, UIImageSymbolWeight::medium);
    EXPECT_FALSE(UIImage::create(1, 1, {0, 0, 0, 255})->symbolConfiguration());
    auto ink = [](const UIImage& image) {
        std::size_t sum = 0;
        for (std::size_t i = 3; i < image.rgba().size(); i += 4) sum += image.rgba()[i];
        return sum;
    };
    EXPECT_GT(ink(*medium), ink(*light) * 11 / 10);
}

}  // namespace
