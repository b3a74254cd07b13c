#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UITabBarController.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;
using BarDrawing = UIKitTest;

using Rgba = std::array<int, 4>;

// The view as a screenshot draws it: its hierarchy at scale 2.
UIImagePtr renderBarAtScale2(UIView& view) {
    UIGraphicsImageRendererFormat format;
    format.scale = 2;
    return UIGraphicsImageRenderer(view.bounds().size, format).image([&](const UIGraphicsImageRendererContext&) {
        view.drawHierarchy(view.bounds(), false);
    });
}

Rgba pixelOf(const UIImage& image, std::size_t x, std::size_t y) {
    auto p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult isNear(const Rgba& actual, const Rgba& expected, int tolerance = 3) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure() << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << ", " << actual[3] << ") is not near (" << expected[0] << ", "
                                                 << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

std::shared_ptr<UINavigationBar> barInWindow(const std::shared_ptr<UIWindow>& window) {
    auto bar = std::make_shared<UINavigationBar>(CGRect{0, 0, 100, 44});
    window->addSubview(bar);
    return bar;
}

TEST_F(BarDrawing, NavigationBarFillsItsBackgroundAndDrawsOnePixelHairlineAtTheBottom) {
    struct Case {
        const char* name;
        std::function<void(UINavigationBar&)> configure;
        Rgba body;
        Rgba hairline;  // the bottom pixel row
    };
    const Case cases[] = {
        {"the default material, opaque so nothing under it reads through",
         [](UINavigationBar&) {},
         {249, 249, 249, 255},
         // The hairline (black at 0.3) over the material.
         {174, 174, 174, 255}},
        {"the appearance's colour, with its shadow colour",
         [](UINavigationBar& bar) {
             UINavigationBarAppearance look;
             look.configureWithOpaqueBackground();
             look.backgroundColor = UIColor::blueColor();
             look.shadowColor = UIColor::redColor();
             bar.setStandardAppearance(look);
             bar.setBarTintColor(UIColor::greenColor());
         },
         {0, 0, 255, 255},
         {255, 0, 0, 255}},
        {"the bar tint when the appearance has no colour",
         [](UINavigationBar& bar) { bar.setBarTintColor(UIColor::greenColor()); },
         {0, 255, 0, 255},
         {0, 178, 0, 255}},
        {"the system background for an opaque appearance; no hairline when the shadow is clear",
         [](UINavigationBar& bar) {
             UINavigationBarAppearance look;
             look.configureWithOpaqueBackground();
             look.shadowColor = UIColor::clearColor();
             bar.setStandardAppearance(look);
         },
         {255, 255, 255, 255},
         {255, 255, 255, 255}},
        {"nothing for a transparent appearance",
         [](UINavigationBar& bar) {
             UINavigationBarAppearance look;
             look.configureWithTransparentBackground();
             bar.setStandardAppearance(look);
         },
         {0, 0, 0, 0},
         {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = barInWindow(window);
        c.configure(*bar);
        ASSERT_TRUE(settle());
        auto image = renderBarAtScale2(*bar);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->pixelHeight(), 88u);
        EXPECT_TRUE(isNear(pixelOf(*image, 2, 20), c.body));
        EXPECT_TRUE(isNear(pixelOf(*image, 2, 86), c.body)) << "the row above the hairline is the background";
        EXPECT_TRUE(isNear(pixelOf(*image, 2, 87), c.hairline));
        bar->removeFromSuperview();
    }
}

TEST_F(BarDrawing, BarsResolveTheirDefaultMaterialForTheDarkAppearance) {
    auto bar = barInWindow(window);
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({std::make_shared<UIViewController>()});
    window->setRootViewController(tabs);
    window->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    window->bringSubviewToFront(bar);
    ASSERT_TRUE(settle());

    auto navImage = renderBarAtScale2(*bar);
    ASSERT_TRUE(navImage);
    EXPECT_TRUE(isNear(pixelOf(*navImage, 2, 20), {29, 29, 29, 255}));
    auto tabImage = renderBarAtScale2(*tabs->tabBar());
    ASSERT_TRUE(tabImage);
    EXPECT_TRUE(isNear(pixelOf(*tabImage, 2, 40), {29, 29, 29, 255}));
}

class TabBadges : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        std::vector<UIViewControllerPtr> controllers;
        for (const char* title : {"Search", "Watchlist", "Alerts"}) {
            auto controller = std::make_shared<UIViewController>();
            controller->tabBarItem()->setTitle(title);
            controllers.push_back(controller);
        }
        tabs->setViewControllers(controllers);
        window->setRootViewController(tabs);
        ASSERT_TRUE(settle());
    }

    std::shared_ptr<UITabBarItem> item(std::size_t index) const { return tabs->viewControllers()[index]->tabBarItem(); }

    // Pixels of the drawn bar inside `rect` (points) that are near `color`.
    static std::size_t pixelsNear(const UIImage& image, const CGRect& rect, const Rgba& color) {
        std::size_t count = 0;
        for (auto y = std::size_t(rect.minY() * 2); y < std::size_t(rect.maxY() * 2); ++y) {
            for (auto x = std::size_t(rect.minX() * 2); x < std::size_t(rect.maxX() * 2); ++x) {
                if (isNear(pixelOf(image, x, y), color, 8)) ++count;
            }
        }
        return count;
    }

    std::shared_ptr<UITabBarController> tabs = std::make_shared<UITabBarController>();
};

TEST_F(TabBadges, ABadgeIsARedCapsuleWithWhiteTextAtTheItemsTopRight) {
    item(1)->setBadgeValue("12");
    auto image = renderBarAtScale2(*tabs->tabBar());
    ASSERT_TRUE(image);

    auto badge = tabs->tabBar()->badgeFrameForItemAtIndex(1);
    ASSERT_TRUE(badge);
    const auto itemFrame = tabs->tabBar()->itemFrames()[1];
    EXPECT_GT(badge->minX(), itemFrame.midX()) << "right of the item's centre";
    EXPECT_LT(badge->maxY(), itemFrame.midY()) << "in the item's top half";
    EXPECT_GT(badge->width(), badge->height()) << "two digits widen the capsule";

    const Rgba red{255, 59, 48, 255};
    const auto area = badge->width() * badge->height() * 4;
    EXPECT_GT(pixelsNear(*image, *badge, red), std::size_t(area * 0.4));
    EXPECT_GT(pixelsNear(*image, *badge, {255, 255, 255, 255}), 10u) << "the text";
    // The capsule's corners are round: the frame's corner pixel is the bar's material.
    EXPECT_FALSE(isNear(pixelOf(*image, std::size_t(badge->minX() * 2), std::size_t(badge->minY() * 2)), red, 8));

    EXPECT_FALSE(tabs->tabBar()->badgeFrameForItemAtIndex(0));
    EXPECT_EQ(pixelsNear(*image, tabs->tabBar()->itemFrames()[0], red), 0u) << "no badge on an item without a value";
}

TEST_F(TabBadges, BadgesFollowTheItemsBadgeColourAndValueAsDrawn) {
    item(2)->setBadgeValue("");
    item(2)->setBadgeColor(UIColor::blueColor());
    auto image = renderBarAtScale2(*tabs->tabBar());
    ASSERT_TRUE(image);
    auto badge = tabs->tabBar()->badgeFrameForItemAtIndex(2);
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->width(), badge->height()) << "an empty value is a dot";
    EXPECT_GT(pixelsNear(*image, *badge, {0, 0, 255, 255}), 100u);

    item(2)->setBadgeValue(std::nullopt);
    image = renderBarAtScale2(*tabs->tabBar());
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelsNear(*image, *badge, {0, 0, 255, 255}), 0u) << "a removed badge is gone at the next drawing";
}

class NavigationBarItems : public UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        first->navigationItem()->setTitle("Search");
        first->view()->setBackgroundColor(UIColor::systemBackgroundColor());
        second->view()->setBackgroundColor(UIColor::systemBackgroundColor());
        window->setRootViewController(nav);
        ASSERT_TRUE(settle());
        nav->pushViewController(second, false);
        ASSERT_TRUE(settle());
    }

    void relayout() {
        nav->navigationBar()->setNeedsLayout();
        ASSERT_TRUE(settle());
    }

    // Pixels drawn inside `rect` (points, window coordinates) near `color`, at scale 2.
    std::size_t drawnPixelsNear(const CGRect& rect, const UIColor& color) {
        auto image = renderWindowImage(window, 2);
        if (!image) return 0;
        auto c = color.resolvedColor(window->traitCollection());
        const Rgba wanted{int(std::lround(c.red() * 255)), int(std::lround(c.green() * 255)),
                          int(std::lround(c.blue() * 255)), 255};
        std::size_t count = 0;
        for (auto y = std::size_t(rect.minY() * 2); y < std::size_t(rect.maxY() * 2); ++y) {
            for (auto x = std::size_t(rect.minX() * 2); x < std::size_t(rect.maxX() * 2); ++x) {
                auto p = image->pixel(x, y);
                if (isNear({p[0], p[1], p[2], p[3]}, wanted, 24)) ++count;
            }
        }
        return count;
    }

    CGRect inWindow(const UIViewPtr& view) const { return view->convertRectToView(view->bounds(), window); }

    std::shared_ptr<UIViewController> first = std::make_shared<UIViewController>();
    std::shared_ptr<UIViewController> second = std::make_shared<UIViewController>();
    std::shared_ptr<UINavigationController> nav = UINavigationController::create(first);
};

TEST_F(NavigationBarItems, TheBackButtonIsATintedChevronBeforeThePreviousTitle) {
    auto back = nav->navigationBar()->backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->buttonType(), UIButtonType::system);
    EXPECT_EQ(back->currentTitle(), "Search");
    EXPECT_EQ(back->titleLabel()->textColor(), UIColor::systemBlueColor());
    auto chevron = back->currentImage();
    ASSERT_TRUE(chevron);
    EXPECT_TRUE(chevron->isSymbolImage());
    EXPECT_TRUE(chevron->isTemplate());
    EXPECT_LE(back->imageView()->frame().maxX(), back->titleLabel()->frame().minX());
    EXPECT_GE(back->frame().height(), 44);
    EXPECT_GE(back->frame().width(), 44);
    // Drawn as a person sees it: a blue chevron and a blue title on the light bar.
    EXPECT_GT(drawnPixelsNear(inWindow(back->imageView()), UIColor::systemBlueColor()), 20u);
    EXPECT_GT(drawnPixelsNear(inWindow(back->titleLabel()), UIColor::systemBlueColor()), 40u);

    // The bar's tint, then the window's, colour it instead.
    window->setTintColor(UIColor::redColor());
    relayout();
    EXPECT_EQ(back->titleLabel()->textColor(), UIColor::redColor());
    nav->navigationBar()->setTintColor(UIColor::greenColor());
    relayout();
    EXPECT_EQ(back->titleLabel()->textColor(), UIColor::greenColor());
    EXPECT_GT(drawnPixelsNear(inWindow(back->imageView()), UIColor::greenColor()), 20u);
}

TEST_F(NavigationBarItems, TheBackButtonFollowsTheBackItemsTitleAndDisplayMode) {
    struct Case {
        const char* name;
        UINavigationItemBackButtonDisplayMode mode;
        std::optional<std::string> backTitle;
        std::optional<std::string> title;  // drawn; none: the chevron alone
        std::string spoken;
    };
    using Mode = UINavigationItemBackButtonDisplayMode;
    const Case cases[] = {
        {"the previous title", Mode::defaultMode, std::nullopt, "Search", "Search"},
        {"the back button title", Mode::defaultMode, "Results", "Results", "Results"},
        {"too long for a third of the bar", Mode::defaultMode, "All the places around the lake and the hills", "Back",
         "All the places around the lake and the hills"},
        {"generic", Mode::generic, "Results", "Back", "Back"},
        {"minimal", Mode::minimal, "Results", std::nullopt, "Back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        first->navigationItem()->setBackButtonDisplayMode(c.mode);
        first->navigationItem()->setBackButtonTitle(c.backTitle);
        relayout();
        auto back = nav->navigationBar()->backButton();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->currentTitle(), c.title);
        EXPECT_EQ(back->titleLabel()->isHidden(), !c.title);
        EXPECT_TRUE(back->currentImage());
        EXPECT_EQ(*back->accessibilityLabel(), c.spoken);
        EXPECT_GE(back->frame().height(), 44);
        EXPECT_GE(back->frame().width(), 44);
        EXPECT_LE(back->frame().width(), nav->navigationBar()->bounds().width() / 3);
    }
}

// The generic back title is the platform's, in the user's language.
TEST_F(NavigationBarItems, TheGenericBackTitleIsInThePreferredLanguage) {
    first->navigationItem()->setBackButtonDisplayMode(UINavigationItemBackButtonDisplayMode::generic);
    for (const auto& [language, title] : {std::pair{"de", "Zur\u00fcck"}, {"fr", "Retour"}, {"it", "Indietro"}}) {
        SCOPED_TRACE(language);
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{language});
        relayout();
        ASSERT_TRUE(nav->navigationBar()->backButton());
        EXPECT_EQ(nav->navigationBar()->backButton()->currentTitle(), title);
    }
    foundation::Locale::setPreferredLanguages(std::nullopt);
}

TEST_F(NavigationBarItems, ABackTitleThatWouldReachTheCentredTitleGivesWayToBack) {
    // "Affordability" fits a third of the bar but would run into a centred title as long.
    first->navigationItem()->setTitle(std::string("Affordability"));
    second->navigationItem()->setTitle(std::string("Affordability"));
    relayout();
    auto bar = nav->navigationBar();
    auto back = bar->backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->currentTitle(), "Back");
    EXPECT_EQ(*back->accessibilityLabel(), "Affordability");
    const CGFloat titleWidth =
        sizeWithAttributes("Affordability", {{std::string(NSFontAttributeName), bar->titleFont()}}).width;
    EXPECT_LT(back->frame().maxX(), (bar->bounds().width() - titleWidth) / 2);
}

TEST_F(NavigationBarItems, TheBarsBackgroundReachesUpUnderTheStatusBar) {
    auto bar = nav->navigationBar();
    UINavigationBarAppearance look;
    look.configureWithOpaqueBackground();
    look.backgroundColor = UIColor::greenColor();
    bar->setStandardAppearance(look);
    bar->setScrollEdgeAppearance(look);
    relayout();
    const CGFloat statusBar = window->safeAreaInsets().top;
    ASSERT_GT(statusBar, 0);
    ASSERT_EQ(inWindow(bar).minY(), statusBar);
    EXPECT_GT(drawnPixelsNear({0, 0, 390, statusBar}, UIColor::greenColor()), std::size_t(390 * statusBar * 4 * 0.95));
    EXPECT_EQ(drawnPixelsNear({0, statusBar + 44 + 4, 390, 20}, UIColor::greenColor()), 0u);
}

TEST_F(NavigationBarItems, TitleAndBarItemsFollowTheAppearanceAndTheTint) {
    auto bar = nav->navigationBar();
    second->navigationItem()->setTitle("Location");
    auto save = UIBarButtonItem::withTitle("Save", UIBarButtonItemStyle::plain);
    auto add = UIBarButtonItem::withSystemItem(UIBarButtonSystemItem::add);
    second->navigationItem()->setRightBarButtonItems({save, add});
    relayout();
    auto title = std::dynamic_pointer_cast<UILabel>(bar->subviews().front());
    for (const auto& view : bar->subviews()) {
        if (auto label = std::dynamic_pointer_cast<UILabel>(view); label && label->text() == "Location") title = label;
    }
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font()->pointSize(), 17);
    EXPECT_EQ(title->textColor(), UIColor::labelColor());
    for (const auto& item : {save, add}) {
        auto button = std::dynamic_pointer_cast<UIButton>(item->view());
        ASSERT_TRUE(button);
        EXPECT_EQ(button->currentTitleColor(), UIColor::systemBlueColor());
        EXPECT_GE(button->frame().height(), 44);
    }
    EXPECT_GT(drawnPixelsNear(inWindow(save->view()), UIColor::systemBlueColor()), 40u);

    // The appearance's title attributes apply, over the bar's own.
    UINavigationBarAppearance look;
    look.configureWithOpaqueBackground();
    look.titleTextAttributes[std::string(NSFontAttributeName)] = UIFont::systemFontOfSize(20);
    look.titleTextAttributes[std::string(NSForegroundColorAttributeName)] = UIColor::redColor();
    bar->setTitleTextAttributes({{std::string(NSForegroundColorAttributeName), UIColor::greenColor()}});
    bar->setStandardAppearance(look);
    bar->setScrollEdgeAppearance(look);
    relayout();
    EXPECT_EQ(title->font()->pointSize(), 20);
    EXPECT_EQ(title->textColor(), UIColor::redColor());
    EXPECT_GT(drawnPixelsNear(inWindow(title), UIColor::redColor()), 40u);
}

TEST_F(NavigationBarItems, AnItemsTitleAttributesGiveItsFontAndColourOverTheStyleAndTheTint) {
    auto done = UIBarButtonItem::withTitle("Done", UIBarButtonItemStyle::done);
    second->navigationItem()->setRightBarButtonItem(done);
    relayout();
    auto button = std::dynamic_pointer_cast<UIButton>(done->view());
    ASSERT_TRUE(button);
    EXPECT_EQ(*button->titleLabel()->font(), *UIFont::boldSystemFontOfSize(17));

    auto font = UIFont::systemFontOfSize(12);
    done->setTitleTextAttributes({{std::string(NSFontAttributeName), font},
                                  {std::string(NSForegroundColorAttributeName), UIColor::redColor()}},
                                 UIControlStateNormal);
    relayout();
    EXPECT_EQ(*button->titleLabel()->font(), *font);
    EXPECT_EQ(button->currentTitleColor(), UIColor::redColor());
    EXPECT_GT(drawnPixelsNear(inWindow(button), UIColor::redColor()), 20u);
    EXPECT_EQ(done->titleTextAttributesForState(UIControlStateHighlighted).size(), 0u);
}

TEST_F(BarDrawing, TabBarDrawsItsTintAndAHairlineAlongItsTopEdge) {
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({std::make_shared<UIViewController>()});
    window->setRootViewController(tabs);
    tabs->tabBar()->setBarTintColor(UIColor::whiteColor());
    ASSERT_TRUE(settle());
    auto image = renderBarAtScale2(*tabs->tabBar());
    ASSERT_TRUE(image);
    EXPECT_TRUE(isNear(pixelOf(*image, 2, 0), {178, 178, 178, 255})) << "the hairline";
    EXPECT_TRUE(isNear(pixelOf(*image, 2, 1), {255, 255, 255, 255}));
    EXPECT_TRUE(isNear(pixelOf(*image, 2, image->pixelHeight() - 1), {255, 255, 255, 255}))
        << "the tint reaches under the home indicator";
}

}  // namespace

namespace {

TEST_F(BarDrawing, TabTitlesAreTintedWhenSelectedAndGreyOtherwise) {
    auto tabs = std::make_shared<uikit::UITabBarController>();
    auto first = std::make_shared<uikit::UIViewController>();
    first->tabBarItem()->setTitle("Search");
    auto second = std::make_shared<uikit::UIViewController>();
    second->tabBarItem()->setTitle("Watchlist");
    tabs->setViewControllers({first, second});
    window->setRootViewController(tabs);
    ASSERT_TRUE(settle());
    const auto& buttons = tabs->tabBar()->itemButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->currentTitleColor(), tabs->tabBar()->tintColor());
    EXPECT_EQ(buttons[1]->currentTitleColor(), uikit::UIColor::systemGrayColor());

    tabs->tabBar()->setUnselectedItemTintColor(uikit::UIColor::blackColor());
    tabs->tabBar()->setNeedsLayout();
    ASSERT_TRUE(settle());
    EXPECT_EQ(buttons[1]->currentTitleColor(), uikit::UIColor::blackColor());
}

}  // namespace
