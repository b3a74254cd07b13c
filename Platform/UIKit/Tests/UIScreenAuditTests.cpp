#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UITextField.hpp"

namespace {

namespace fs = std::filesystem;
using namespace uikit;
using uikit::test::UIKitTest;
using UIScreenAuditing = UIKitTest;
using Check = UIScreenAuditCheck;

/// A listing screen: a navigation bar titled "Listing" over the root controller's plain white view.
struct ListingScreen {
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> navigation;
    UIViewPtr content;
};

ListingScreen showListingScreen(const std::shared_ptr<UIWindow>& window) {
    ListingScreen screen;
    screen.root = std::make_shared<UIViewController>();
    screen.root->navigationItem()->setTitle(std::string("Listing"));
    screen.navigation = UINavigationController::create(screen.root);
    screen.content = screen.root->view();
    screen.content->setBackgroundColor(UIColor::whiteColor());
    window->setRootViewController(screen.navigation);
    EXPECT_TRUE(settle());
    return screen;
}

std::shared_ptr<UILabel> labelWithText(const std::string& text, CGRect frame) {
    auto label = UILabel::create(frame);
    label->setText(text);
    return label;
}

/// The path the audit names a view by, walked here from the view up.
std::string pathOf(const UIView& view) {
    std::string path;
    for (const UIView* v = &view; v; v = v->superview().get()) {
        auto name = v->className();
        name = name.substr(name.rfind("::") == std::string::npos ? 0 : name.rfind("::") + 2);
        if (auto parent = v->superview()) {
            const auto& siblings = parent->subviews();
            auto at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == v; });
            name += "[" + std::to_string(at - siblings.begin()) + "]";
        }
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

/// A bundle whose English strings table knows "listing.title".
std::shared_ptr<foundation::Bundle> listingStringsBundle() {
    auto root = fs::path(quelmo::test::testHome()) / "Listing.bundle";
    fs::create_directories(root / "en.lproj");
    std::ofstream(root / "en.lproj/Localizable.strings") << "\"listing.title\" = \"Flat in Bern\";\n";
    return foundation::Bundle::create(root.string());
}

struct PlantedFault {
    std::string name;
    Check check;
    /// Plants the fault (or, mended, the same screen done right) on the content
    /// view of the screen and answers the view the finding must name.
    std::function<UIViewPtr(ListingScreen&, bool faulty)> plant;
};

std::vector<PlantedFault> plantedFaults() {
    return {
        {"a white title on a white navigation bar", Check::contrast,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto add = UIBarButtonItem::withTitle(std::string("Add"), UIBarButtonItemStyle::plain);
             add->setTintColor(faulty ? UIColor::whiteColor() : UIColor::colorWithRed(0, 0.25, 0.6, 1));
             s.root->navigationItem()->setRightBarButtonItem(add);
             s.navigation->navigationBar()->setNeedsLayout();
             return std::static_pointer_cast<UIButton>(add->view())->titleLabel();
         }},
        {"two overlapping labels", Check::overlap,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             s.content->addSubview(labelWithText("Price", {20, 120, 200, 24}));
             auto rooms = labelWithText("Rooms", faulty ? CGRect{30, 130, 200, 24} : CGRect{20, 160, 200, 24});
             s.content->addSubview(rooms);
             return rooms;
         }},
        {"a field under the navigation bar", Check::underBars,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto field = UITextField::create({20, faulty ? CGFloat(60) : CGFloat(120), 350, 44});
             field->setText(std::string("Bern"));
             s.content->addSubview(field);
             return field;
         }},
        {"a 20 × 20 button", Check::hitRegion,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto close =
                 UIButton::create({20, 120, faulty ? CGFloat(20) : CGFloat(44), faulty ? CGFloat(20) : CGFloat(44)});
             close->setImage(UIImage::systemName("xmark"), UIControlStateNormal);
             close->setAccessibilityLabel(std::string("Close"));
             s.content->addSubview(close);
             return close;
         }},
        {"a missing image name", Check::description,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto photo =
                 UIImageView::create(faulty ? UIImage::named("listing-photo-missing") : UIImage::systemName("house"));
             photo->setFrame({20, 120, 60, 60});
             s.content->addSubview(photo);
             return photo;
         }},
        {"a text that is a missing key", Check::description,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto bundle = listingStringsBundle();
             auto title = labelWithText(bundle->localizedStringForKey(faulty ? "listing.titel" : "listing.title"),
                                        {20, 120, 300, 24});
             s.content->addSubview(title);
             return title;
         }},
        {"a wrapping label too narrow for its text", Check::clippedText,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto summary =
                 labelWithText("Bright flat by the lake", {20, 120, faulty ? CGFloat(100) : CGFloat(350), 24});
             summary->setLineBreakMode(NSLineBreakMode::byWordWrapping);
             s.content->addSubview(summary);
             return summary;
         }},
        {"a zero-frame view with content", Check::emptyFrame,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto features =
                 UIView::create({20, 120, faulty ? CGFloat(0) : CGFloat(200), faulty ? CGFloat(0) : CGFloat(24)});
             features->addSubview(labelWithText("Garden", {0, 0, 200, 24}));
             s.content->addSubview(features);
             return features;
         }},
        {"an unresolved constraint", Check::layout,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto card = UIView::create({20, 120, 350, 60});
             s.content->addSubview(card);
             auto media = UIView::create({0, 0, 60, 60});
             card->addSubview(media);
             auto thumb = UIView::create({0, 0, 40, 40});
             media->addSubview(thumb);
             auto price = labelWithText("CHF 2,400", {});
             price->setTranslatesAutoresizingMaskIntoConstraints(false);
             card->addSubview(price);
             NSLayoutConstraint::activateConstraints({
                 price->topAnchor().constraintEqualTo(card->topAnchor(), 8),
                 price->widthAnchor().constraintEqualToConstant(200),
                 price->heightAnchor().constraintEqualToConstant(24),
                 // Faulty: placed against a view inside another subview of the card.
                 faulty ? price->leadingAnchor().constraintEqualTo(thumb->trailingAnchor(), 8)
                        : price->leadingAnchor().constraintEqualTo(media->trailingAnchor(), 8),
             });
             return price;
         }},
        {"a label cut by its clipping parent", Check::clippedText,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto badge = UIView::create({20, 120, faulty ? CGFloat(100) : CGFloat(300), 24});
             badge->setClipsToBounds(true);
             auto text = labelWithText("Balcony and garden", {0, 0, 300, 24});
             badge->addSubview(text);
             s.content->addSubview(badge);
             return text;
         }},
    };
}

TEST_F(UIScreenAuditing, EachPlantedFaultIsFoundOnceWithItsCheckAndPathAndTheMendedScreenHasNone) {
    ListingScreen clean = showListingScreen(window);
    UIScreenDriver screen;
    ASSERT_TRUE(screen.audit().empty()) << describeScreenAuditFindings(screen.audit());

    for (const auto& fault : plantedFaults()) {
        SCOPED_TRACE(fault.name);
        auto faulty = showListingScreen(window);
        auto planted = fault.plant(faulty, true);
        ASSERT_TRUE(settle());
        auto findings = screen.audit();
        ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
        EXPECT_EQ(findings[0].check, fault.check) << findings[0].description();
        EXPECT_EQ(findings[0].path, pathOf(*planted)) << findings[0].description();
        EXPECT_EQ(findings[0].frame, planted->convertRectToView(planted->bounds(), nullptr));
        EXPECT_FALSE(findings[0].message.empty());

        auto mended = showListingScreen(window);
        fault.plant(mended, false);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(screen.audit().empty()) << describeScreenAuditFindings(screen.audit());
    }
}

TEST_F(UIScreenAuditing, FindingsNameTheCheckThePathFromTheWindowTheFrameAndWhatIsWrong) {
    auto panel = UIView::create({0, 100, 390, 200});
    panel->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(panel);
    panel->addSubview(UIView::create({0, 0, 10, 10}));
    auto faint = labelWithText("Faint", {20, 50, 100, 24});
    faint->setTextColor(UIColor::colorWithWhite(0.9, 1));
    panel->addSubview(faint);

    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].path, "UIWindow/UIView[0]/UILabel[1]");
    EXPECT_EQ(findings[0].frame, (CGRect{20, 150, 100, 24}));
    EXPECT_EQ(findings[0].message.find("\"Faint\" in #E6E6E6 on #FFFFFF"), 0u) << findings[0].message;
    EXPECT_EQ(findings[0].description().find("contrast UIWindow/UIView[0]/UILabel[1] (20 150 100 24): "), 0u)
        << findings[0].description();

    // Left out on request; and large text needs only 3:1 (#949494 on white is 3.03:1).
    UIScreenAuditOptions withoutContrast;
    withoutContrast.skippedChecks = {Check::contrast};
    EXPECT_TRUE(auditScreen(window, withoutContrast).empty());
    faint->setTextColor(UIColor::colorWithWhite(0x94 / 255.0, 1));
    faint->setFont(UIFont::boldSystemFontOfSize(14));
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    faint->setFont(UIFont::systemFontOfSize(14));
    EXPECT_EQ(auditScreen().size(), 1u);

    for (auto check : {Check::contrast, Check::clippedText, Check::overlap, Check::underBars, Check::offScreen,
                       Check::hitRegion, Check::description, Check::emptyFrame, Check::layout}) {
        EXPECT_EQ(screenAuditCheckFromRawValue(rawValue(check)), check);
    }
    EXPECT_EQ(screenAuditCheckFromRawValue("colour"), std::nullopt);
}

TEST_F(UIScreenAuditing, AControlsOwnTextIsHeldToTheContrastOfControlsAndPlainTextToTheContrastOfText) {
    auto screen = showListingScreen(window);
    // The tint blue on white (4.0:1) passes as a button's title and a placeholder, not as plain text.
    auto button = UIButton::buttonWithType(UIButtonType::system);
    button->setTitle(std::string("Save"), UIControlStateNormal);
    button->setFrame({20, 120, 120, 44});
    screen.content->addSubview(button);
    auto field = UITextField::create({20, 180, 300, 44});
    field->setPlaceholder(std::string("Note"));
    screen.content->addSubview(field);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());

    auto plain = labelWithText("Save", {20, 240, 120, 24});
    plain->setTextColor(UIColor::systemBlueColor());
    screen.content->addSubview(plain);
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].path, pathOf(*plain));

    // Below 3:1 even a control's title is a finding.
    plain->removeFromSuperview();
    button->setTitleColor(UIColor::colorWithWhite(0.75, 1), UIControlStateNormal);
    findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::contrast);
}

TEST_F(UIScreenAuditing, TextOnAGradientIsJudgedAgainstTheGradientNotItsOwnGlyphs) {
    auto screen = showListingScreen(window);
    // A picture's counter: white text on a dark band whose shade changes from row to row.
    auto band = UIView::create({20, 120, 120, 40});
    auto gradient = quartzcore::CAGradientLayer::layer();
    gradient->setFrame(band->bounds());
    gradient->setColors({coregraphics::CGColor{0.62, 0.18, 0.33, 1}, coregraphics::CGColor{0.4, 0.1, 0.2, 1}});
    band->layer()->addSublayer(gradient);
    screen.content->addSubview(band);
    auto counter = labelWithText("1/4", {10, 8, 100, 24});
    counter->setFont(UIFont::boldSystemFontOfSize(20));
    counter->setTextColor(UIColor::whiteColor());
    band->addSubview(counter);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());

    // The same text on its own colour is still found.
    gradient->setColors({coregraphics::CGColor{1, 1, 1, 1}, coregraphics::CGColor{0.98, 0.98, 0.98, 1}});
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::contrast);
}

TEST_F(UIScreenAuditing, WhatIsDrawnAboveABarIsNotUnderIt) {
    auto screen = showListingScreen(window);
    // A screen laid over the bar (as a presented one is) with its own text where the bar is.
    auto cover = UIView::create(window->bounds());
    cover->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(cover);
    cover->addSubview(labelWithText("Over the bar", {20, 60, 200, 24}));
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    // The same text below the bar in drawing order lies under it.
    cover->removeFromSuperview();
    auto under = labelWithText("Under the bar", {20, 60, 200, 24});
    screen.content->addSubview(under);
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::underBars);
    EXPECT_EQ(findings[0].path, pathOf(*under));
}

TEST_F(UIScreenAuditing, ADeclaredFloatingBadgeOverALabelIsNoOverlap) {
    auto screen = showListingScreen(window);
    screen.content->addSubview(labelWithText("Watchlist", {20, 120, 200, 24}));
    auto holder = UIView::create({50, 110, 30, 30});
    auto badge = labelWithText("3", {0, 0, 24, 24});
    badge->setFont(UIFont::boldSystemFontOfSize(13));
    badge->setTextAlignment(NSTextAlignment::center);
    badge->setTextColor(UIColor::whiteColor());
    badge->setBackgroundColor(UIColor::colorWithRed(0.69, 0, 0.13, 1));
    holder->addSubview(badge);
    screen.content->addSubview(holder);
    ASSERT_TRUE(settle());

    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::overlap);
    EXPECT_EQ(findings[0].path, pathOf(*badge));

    badge->setFloatsOverContent(true);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    // Declared on a container of the badge, below what the two share.
    badge->setFloatsOverContent(false);
    holder->setFloatsOverContent(true);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
}

TEST_F(UIScreenAuditing, ContentScrollingUnderTheBarsOrCutAlongTheAxisItScrollsIsNoFinding) {
    auto screen = showListingScreen(window);
    auto list = std::make_shared<UIScrollView>(screen.content->bounds());
    list->setContentSize({780, 2000});
    list->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
    screen.content->addSubview(list);
    auto underBar = labelWithText("Scrolled under the bar", {20, 60, 300, 24});
    list->addSubview(underBar);
    list->addSubview(labelWithText("Cut at the list's bottom edge", {20, 832, 300, 24}));
    auto pastTheRight = labelWithText("Past the right edge", {380, 400, 300, 24});
    list->addSubview(pastTheRight);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());

    // A list that only scrolls down cuts what runs past its sides.
    list->setContentSize({390, 2000});
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::clippedText);
    EXPECT_EQ(findings[0].path, pathOf(*pastTheRight));
    pastTheRight->removeFromSuperview();

    // The label scrolled under the bar, outside the list, lies under it.
    screen.content->addSubview(underBar);
    findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::underBars);
}

TEST_F(UIScreenAuditing, WhatAModalViewOrTheKeyboardHidesIsNotAudited) {
    auto screen = showListingScreen(window);
    auto field = UITextField::create({20, 120, 350, 44});
    field->setText(std::string("Bern"));
    screen.content->addSubview(field);
    auto hidden = labelWithText("Under the keyboard", {20, 700, 300, 24});
    hidden->setTextColor(UIColor::whiteColor());
    screen.content->addSubview(hidden);
    ASSERT_TRUE(settle());
    ASSERT_EQ(auditScreen().size(), 1u);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    field->resignFirstResponder();
    ASSERT_TRUE(settle());

    // A modal sheet: only what it holds counts.
    hidden->setFrame({20, 200, 300, 24});
    auto sheet = UIView::create({0, 400, 390, 444});
    sheet->setBackgroundColor(UIColor::whiteColor());
    sheet->setAccessibilityViewIsModal(true);
    sheet->addSubview(labelWithText("Sheet", {20, 20, 200, 24}));
    screen.content->addSubview(sheet);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    auto faint = labelWithText("Faint", {20, 60, 200, 24});
    faint->setTextColor(UIColor::colorWithWhite(0.9, 1));
    sheet->addSubview(faint);
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].path, pathOf(*faint));
}

TEST_F(UIScreenAuditing, ADeliberatelyCollapsedContainerIsNoEmptyFrame) {
    auto screen = showListingScreen(window);
    // Collapsed by a height constraint of 0 (a tag bar with no tags)...
    auto tags = UIView::create();
    tags->setTranslatesAutoresizingMaskIntoConstraints(false);
    tags->addSubview(labelWithText("Bern", {0, 0, 100, 24}));
    screen.content->addSubview(tags);
    auto height = tags->heightAnchor().constraintEqualToConstant(0);
    NSLayoutConstraint::activateConstraints({
        tags->topAnchor().constraintEqualTo(screen.content->safeAreaLayoutGuide()->topAnchor(), 8),
        tags->leadingAnchor().constraintEqualTo(screen.content->leadingAnchor(), 16),
        tags->trailingAnchor().constraintEqualTo(screen.content->trailingAnchor(), -16),
        height,
    });
    // ...or by clipping to its empty bounds.
    auto clipped = UIView::create({16, 300, 358, 0});
    clipped->setClipsToBounds(true);
    clipped->addSubview(labelWithText("Zürich", {0, 0, 100, 24}));
    screen.content->addSubview(clipped);
    ASSERT_TRUE(settle());
    ASSERT_EQ(tags->frame().height(), 0);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());

    // Without the constraint the same empty container is a finding.
    height->setActive(false);
    tags->setFrame({16, 99, 358, 0});
    tags->setTranslatesAutoresizingMaskIntoConstraints(true);
    ASSERT_TRUE(settle());
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::emptyFrame);
    EXPECT_EQ(findings[0].path, pathOf(*tags));
}

}  // namespace

namespace {

// A window's next frame draws into the bitmap its last one did: each frame is its own,
// and nothing of the one before shows through, even where the bounds end inside a pixel.
TEST_F(UIScreenAuditing, EachDrawingOfAWindowShowsOnlyItsOwnFrame) {
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    ASSERT_TRUE(settle());
    auto patch = UIView::create(CGRect{10, 100, 50, 50});
    patch->setBackgroundColor(UIColor::redColor());
    root->view()->addSubview(patch);
    root->view()->setBackgroundColor(UIColor::whiteColor());
    auto first = renderWindowImage(window, 3);
    ASSERT_TRUE(first);
    patch->removeFromSuperview();
    auto second = renderWindowImage(window, 3);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    auto at = [](const coregraphics::CGImage& image, std::size_t x, std::size_t y) {
        auto p = image.pixel(x, y);
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(*first, 90, 375), (std::array<int, 4>{255, 0, 0, 255})) << "an earlier image stays as drawn";
    EXPECT_EQ(at(*second, 90, 375), (std::array<int, 4>{255, 255, 255, 255}));

    // A window whose bounds end inside a pixel: its last column is as a fresh bitmap would draw it.
    auto odd = UIWindow::create(CGRect{0, 0, 100.5, 60});
    auto oddRoot = std::make_shared<UIViewController>();
    odd->setRootViewController(oddRoot);
    oddRoot->view()->setBackgroundColor(UIColor::blackColor());
    auto oddFirst = renderWindowImage(odd, 1);
    oddRoot->view()->setBackgroundColor(UIColor::whiteColor());
    auto oddSecond = renderWindowImage(odd, 1);
    ASSERT_TRUE(oddFirst && oddSecond);
    ASSERT_EQ(oddSecond->width(), oddFirst->width());
    const auto edge = oddSecond->width() - 1;
    EXPECT_EQ(at(*oddSecond, edge, 30)[0], at(*oddSecond, edge, 30)[1]);
    EXPECT_GT(at(*oddSecond, edge, 30)[0], 200) << "no black of the frame before";
}

}  // namespace
