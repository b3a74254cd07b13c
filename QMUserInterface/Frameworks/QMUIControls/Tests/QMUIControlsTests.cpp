// The small views and the window helpers: the shadow path made once per
// bounds, the gradient's colours and direction, the badge's size, colours and
// redraws, the key window and the status bar's size.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/Categories/UIWindow+Additions.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICBadge/QMUICBadge.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICLinearGradientView/QMUICLinearGradientView.hpp"
#include "QMUserInterface/Frameworks/QMUIControls/QMUIControls/QMUICShadowView/QMUICShadowView.hpp"

using namespace qmuicontrols;
using uikit::CGRect;

namespace {

uikit::UIImagePtr rendered(const uikit::UIViewPtr& view) {
    uikit::UIGraphicsImageRendererFormat format;
    format.scale = 1;
    return uikit::UIGraphicsImageRenderer(view->bounds().size, format)
        .image([&](const uikit::UIGraphicsImageRendererContext&) { view->drawHierarchy(view->bounds(), false); });
}

}  // namespace

TEST(QMUICShadowView, ASoftBlackShadowAlongAPathMadeOncePerBounds) {
    auto view = QMUICShadowView::create(CGRect{0, 0, 100, 50});
    EXPECT_EQ(view->shadowPathBounds(), CGRect{});
    EXPECT_EQ(view->shadowColor(), coregraphics::CGColor::black());
    EXPECT_EQ(view->shadowOpacity(), 0.5);
    EXPECT_EQ(view->shadowRadius(), 10.0);
    EXPECT_EQ(view->shadowOffset(), (uikit::CGSize{0, 0}));
    EXPECT_TRUE(view->layer()->drawsAsynchronously());
    EXPECT_TRUE(view->layer()->shouldRasterize());
    EXPECT_EQ(view->layer()->rasterizationScale(), uikit::UIScreen::mainScreen().scale());

    view->layoutIfNeeded();
    EXPECT_EQ(view->shadowPathBounds(), (CGRect{0, 0, 100, 50}));
    EXPECT_EQ(view->layer()->shadowPath(), coregraphics::CGPath::rect({0, 0, 100, 50}));

    // Laid out again with the same bounds, the path is left as it is.
    const auto marker = coregraphics::CGPath::ellipse({1, 2, 3, 4});
    view->layer()->setShadowPath(marker);
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->layer()->shadowPath(), marker);

    view->setFrame(CGRect{0, 0, 120, 60});
    view->layoutIfNeeded();
    EXPECT_EQ(view->shadowPathBounds(), (CGRect{0, 0, 120, 60}));
    EXPECT_EQ(view->layer()->shadowPath(), coregraphics::CGPath::rect({0, 0, 120, 60}));

    view->setShadowOpacity(0.8);
    EXPECT_FLOAT_EQ(view->layer()->shadowOpacity(), 0.8f);
}

TEST(QMUICLinearGradientView, FromTransparentToFortyPercentBlackDownOrAcross) {
    auto view = QMUICLinearGradientView::create(CGRect{0, 0, 40, 100});
    EXPECT_FALSE(view->drawHorizontal());
    EXPECT_EQ(view->startColor(), uikit::UIColor(0, 0, 0, 0.0));
    EXPECT_EQ(view->endColor(), uikit::UIColor(0, 0, 0, 0.4));
    EXPECT_FALSE(view->isOpaque());
    EXPECT_EQ(view->backgroundColor(), uikit::UIColor::clearColor());

    auto vertical = rendered(view);
    ASSERT_TRUE(vertical);
    EXPECT_LE(vertical->pixel(20, 0)[3], 3);
    EXPECT_NEAR(vertical->pixel(20, 99)[3], 102, 4);
    EXPECT_NEAR(vertical->pixel(20, 50)[3], 51, 4);
    EXPECT_EQ(vertical->pixel(0, 50)[3], vertical->pixel(39, 50)[3]);

    view->setDrawHorizontal(true);
    view->setStartColor(uikit::UIColor::colorWithWhite(1, 1));
    view->setEndColor(uikit::UIColor(1, 0, 0, 1));
    auto horizontal = rendered(view);
    ASSERT_TRUE(horizontal);
    EXPECT_GE(horizontal->pixel(0, 50)[2], 250);  // white on the left
    EXPECT_LE(horizontal->pixel(39, 50)[2], 10);  // red on the right
    EXPECT_EQ(horizontal->pixel(39, 0)[0], horizontal->pixel(39, 99)[0]);
}

TEST(QMUICBadge, WidthIsTheTextPlusTenButAtLeastThirty) {
    coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(9, 20));
    auto badge = QMUICBadge::create(CGRect{0, 0, 80, 20});
    EXPECT_EQ(badge->text(), "0");
    EXPECT_EQ(badge->labelWidth(), 9);
    EXPECT_EQ(badge->width(), 30);
    badge->setText("12345");
    EXPECT_EQ(badge->labelWidth(), 45);
    EXPECT_EQ(badge->width(), 55);
}

TEST(QMUICBadge, ColoursAttributesAndRedraws) {
    auto badge = QMUICBadge::create(CGRect{0, 0, 60, 20});
    EXPECT_EQ(badge->textColor(), uikit::UIColor::whiteColor());
    EXPECT_EQ(badge->badgeColor(), qmuibase::QMUIUtilities::colorWithRed(230, 50, 50, 1.0));
    EXPECT_EQ(badge->backgroundColor(), uikit::UIColor::clearColor());

    auto count = badge->setNeedsDisplayCount();
    badge->setText("7");
    badge->setText("7");
    EXPECT_EQ(badge->setNeedsDisplayCount(), count + 1);
    badge->setBadgeColor(qmuibase::QMUIUtilities::colorWithRed(230, 50, 50, 1.0));
    EXPECT_EQ(badge->setNeedsDisplayCount(), count + 1);

    badge->setTextColor(uikit::UIColor::blackColor());
    EXPECT_EQ(badge->setNeedsDisplayCount(), count + 2);
    const auto& attributes = badge->fontAttributes();
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(std::any_cast<uikit::UIColor>(attributes.at(std::string(uikit::NSForegroundColorAttributeName))),
              uikit::UIColor::blackColor());
    auto font = std::any_cast<uikit::UIFontPtr>(attributes.at(std::string(uikit::NSFontAttributeName)));
    EXPECT_EQ(*font, *uikit::UIFont::boldSystemFontOfSize(16));
}

TEST(QMUICBadge, DrawsARedCapsuleAtTheTopLeftWhateverItsSize) {
    auto badge = QMUICBadge::create(CGRect{0, 0, 60, 30});
    auto image = rendered(badge);
    ASSERT_TRUE(image);
    // 30 wide, 20 high: inside, the badge colour; the corners and below it, nothing.
    auto inside = image->pixel(3, 10);
    EXPECT_EQ(inside[0], 230);
    EXPECT_EQ(inside[1], 50);
    EXPECT_EQ(inside[3], 255);
    EXPECT_EQ(image->pixel(0, 0)[3], 0);
    EXPECT_EQ(image->pixel(29, 0)[3], 0);
    EXPECT_EQ(image->pixel(15, 25)[3], 0);
    EXPECT_EQ(image->pixel(45, 10)[3], 0);
    // The white "0" sits in the middle.
    bool white = false;
    for (std::size_t x = 10; x < 20; ++x) {
        for (std::size_t y = 2; y < 18; ++y) white = white || image->pixel(x, y)[1] > 200;
    }
    EXPECT_TRUE(white);
}

// A badge sits over the corner of what it counts; the screen audit must not take that for an overlap.
TEST(QMUICBadge, FloatsOverWhatItMarksHoweverItIsMade) {
    uikit::UICoder coder(nullptr, std::nullopt, std::nullopt, CGRect{0, 0, 30, 20});
    const std::vector<std::pair<const char*, std::shared_ptr<QMUICBadge>>> badges = {
        {"default", std::make_shared<QMUICBadge>()},
        {"frame", QMUICBadge::create(CGRect{0, 0, 30, 20})},
        {"interface file", std::make_shared<QMUICBadge>(coder)},
    };
    for (const auto& [made, badge] : badges) EXPECT_TRUE(badge->floatsOverContent()) << made;
}

TEST(UIWindowAdditions, WithoutAKeyWindowTheApplicationsStatusBarCounts) {
    EXPECT_FALSE(keyWindow());
    EXPECT_EQ(statusBarHeight(), 47);
    EXPECT_EQ(statusBarWidth(), 390);
    EXPECT_EQ(statusBarHeightOffset(), -3);

    auto window = uikit::UIWindow::create(CGRect{0, 0, 390, 844});
    window->setSafeAreaInsets(uikit::UIEdgeInsets{30, 0, 0, 0});
    window->makeKeyAndVisible();
    EXPECT_EQ(keyWindow(), window);
    EXPECT_EQ(statusBarHeight(), 30);
    EXPECT_EQ(statusBarHeightOffset(), -20);
    window->setWindowHidden(true);
    EXPECT_FALSE(keyWindow());
}

TEST(QMUIControlsResources, TheControlsBundleShipsInTheMainBundle) {
    auto bundle = qmuibase::QMUIUtilities::ControlsResourcesBundle();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), "com.quelmo.QMUIControlsResources");
}

TEST(QMUIControlsInterfaceFiles, ViewsMadeFromInterfaceFilesAreSetUpAsInCode) {
    uikit::UICoder coder(nullptr, std::nullopt, std::nullopt, CGRect{0, 0, 64, 20});
    auto shadow = std::make_shared<QMUICShadowView>(coder);
    auto gradient = std::make_shared<QMUICLinearGradientView>(coder);
    auto badge = std::make_shared<QMUICBadge>(coder);
    EXPECT_EQ(shadow->frame(), (CGRect{0, 0, 64, 20}));
    EXPECT_EQ(shadow->shadowRadius(), 10.0);
    EXPECT_EQ(gradient->endColor(), uikit::UIColor(0, 0, 0, 0.4));
    EXPECT_EQ(badge->text(), "0");
    EXPECT_EQ(badge->fontAttributes().size(), 2u);
}
