/*
 * Builds small screens in a window, audits them and compares the findings by check, path, frame
 * and message. The usual course is to put up a fresh navigation screen, add views to its content,
 * let it settle, audit and assert. A table of planted faults pairs each broken screen with a
 * mended one; the later tests probe thresholds and exemptions such as scrolling lists, floating
 * views, modal sheets and the keyboard. Findings are tied to views through a path worked out here
 * independently from the view tree. Keyboard focus and the preferred language outlive a single
 * screen, so tests that change them put them back. The last test compares rendered window images
 * instead of findings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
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
#include "Platform/UIKit/UISegmentedControl.hpp"
#include "Platform/UIKit/UITableViewHeaderFooterView.hpp"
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
    // The root controller's own view, held here so that tests can add to it directly; coordinates
    // given to its subviews are relative to it.
    UIViewPtr content;
};

// Replaces whatever the window showed with new controllers, so nothing planted on an earlier
// screen, nor a hidden bar or a pushed page, carries over. Views added afterwards need a settle()
// of their own where the test relies on finished layout.
ListingScreen showListingScreen(const std::shared_ptr<UIWindow>& window) {
    ListingScreen screen;
    screen.root = std::make_shared<UIViewController>();
    screen.root->navigationItem()->setTitle(std::string("Listing"));
    screen.navigation = UINavigationController::create(screen.root);
    screen.content = screen.root->view();
    // The contrast cases count on this white: the ratios given for greys and tints, and the
    // "#FFFFFF" expected in a message, are measured against it.
    screen.content->setBackgroundColor(UIColor::whiteColor());
    window->setRootViewController(screen.navigation);
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(settle());
    return screen;
}

// Leaves the label's font, colour, line count and truncation at their defaults, so a case that
// turns on one of these sets it afterwards.
std::shared_ptr<UILabel> labelWithText(const std::string& text, CGRect frame) {
    auto label = UILabel::create(frame);
    label->setText(text);
    return label;
}

/// The path the audit names a view by, walked here from the view up.
std::string pathOf(const UIView& view) {
    // Built from the leaf towards the root by prepending. A label that is the second child of the
    // window's first subview grows from "UILabel[1]" to "UIView[0]/UILabel[1]" and ends as
    // "UIWindow/UIView[0]/UILabel[1]".
    std::string path;
    for (const UIView* v = &view; v; v = v->superview().get()) {
        auto name = v->className();
        // Keeps only what follows the last "::", so "uikit::UILabel" becomes "UILabel"; a name
        // without a namespace is kept whole.
        name = name.substr(name.rfind("::") == std::string::npos ? 0 : name.rfind("::") + 2);
        if (auto parent = v->superview()) {
            // The index counts siblings of every class, not just those of the same one. The
            // topmost view has no parent and so gets no index.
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
    // Runs once for the faulty and once for the mended variant. Creating a directory that exists
    // is no error and opening the file truncates it, so the second run simply writes the same
    // table again.
    auto root = fs::path(quelmo::test::testHome()) / "Listing.bundle";
    fs::create_directories(root / "en.lproj");
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // table is complete on disk before the bundle is created.
    std::ofstream(root / "en.lproj/Localizable.strings") << "\"listing.title\" = \"Flat in Bern\";\n";
    return foundation::Bundle::create(root.string());
}

/// A picture of `width` × `height` pixels, grey.
UIImagePtr pictureOfSize(std::size_t width, std::size_t height) {
    // Four bytes a pixel, each 0x80, alpha included; a 100 × 100 picture takes 40,000 bytes.
    std::vector<std::uint8_t> rgba(width * height * 4, 0x80);
    return UIImage::imageWithCGImage(coregraphics::CGImage::create(width, height, std::move(rgba)));
}

/// A list under the bar that scrolls down: a scroll view with a tall content.
std::shared_ptr<UIScrollView> addList(ListingScreen& s, CGRect frame) {
    auto list = std::make_shared<UIScrollView>(frame);
    // As wide as the frame, so the list scrolls down but not sideways. Content past its sides
    // therefore counts as cut, while content past its bottom can still be reached.
    list->setContentSize({frame.width(), 2000});
    // Keeps the bar from pushing the content down through an inset, so a row at y 20 really lies
    // 20 pt below the list's top edge.
    list->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
    s.content->addSubview(list);
    return list;
}

// One entry of the fault table. It is planted twice, on two separate screens, so `plant` must take
// all it works on from its arguments and build its views anew each time.
struct PlantedFault {
    // Goes into the trace of a failing assertion, which is how a reader learns which entry broke.
    std::string name;
    Check check;
    /// Plants the fault (or, mended, the same screen done right) on the content
    /// view of the screen and answers the view the finding must name.
    std::function<UIViewPtr(ListingScreen&, bool faulty)> plant;
};

// The two variants of an entry share their set-up and differ only where `faulty` is read, so the
// finding can be put down to that difference. An added entry must raise exactly one finding when
// faulty and none when mended; views that would trip a second check need the extra care seen in
// the entries here.
std::vector<PlantedFault> plantedFaults() {
    return {
        {"a white title on a white navigation bar", Check::contrast,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto add = UIBarButtonItem::withTitle(std::string("Add"), UIBarButtonItemStyle::plain);
             add->setTintColor(faulty ? UIColor::whiteColor() : UIColor::colorWithRed(0, 0.25, 0.6, 1));
             s.root->navigationItem()->setRightBarButtonItem(add);
             // The item was set after the bar had been laid out; this marks the bar for another
             // pass, which the caller's settle() carries out.
             s.navigation->navigationBar()->setNeedsLayout();
             // The finding names the title label inside the item's button, not the button. The
             // cast is unchecked, so the item must be one whose view is a UIButton, as a titled
             // item's is here.
             return std::static_pointer_cast<UIButton>(add->view())->titleLabel();
         }},
        {"two overlapping labels", Check::overlap,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             s.content->addSubview(labelWithText("Price", {20, 120, 200, 24}));
             // "Price" covers y 120 to 144. Starting at 130, "Rooms" runs into its lower 14 pt;
             // starting at 160 it clears it. The label added later, and so drawn on top, is the
             // one named.
             auto rooms = labelWithText("Rooms", faulty ? CGRect{30, 130, 200, 24} : CGRect{20, 160, 200, 24});
             s.content->addSubview(rooms);
             return rooms;
         }},
        {"a field under the navigation bar", Check::underBars,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             // At y 60 the 44 pt field ends at 104 and reaches into the bar; at 120 it starts
             // below it.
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
             // Present in both variants: an icon without a label would raise a description finding
             // of its own beside the one about size.
             close->setAccessibilityLabel(std::string("Close"));
             s.content->addSubview(close);
             return close;
         }},
        {"a missing image name", Check::description,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto photo =
                 UIImageView::create(faulty ? UIImage::named("listing-photo-missing") : UIImage::systemName("house"));
             // Set after creation, so the view has the same 60 × 60 box in both variants, whatever
             // size it took from its image.
             photo->setFrame({20, 120, 60, 60});
             s.content->addSubview(photo);
             return photo;
         }},
        {"a text that is a missing key", Check::description,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto bundle = listingStringsBundle();
             // A lookup that finds nothing gives back the key itself, so the faulty label reads
             // "listing.titel", with two letters swapped, where the mended one reads "Flat in
             // Bern".
             auto title = labelWithText(bundle->localizedStringForKey(faulty ? "listing.titel" : "listing.title"),
                                        {20, 120, 300, 24});
             s.content->addSubview(title);
             return title;
         }},
        {"a wrapping label too narrow for its text", Check::clippedText,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             // The 24 pt height has room for one line. The text fits on it at a width of 350 but
             // not at 100.
             auto summary =
                 labelWithText("Bright flat by the lake", {20, 120, faulty ? CGFloat(100) : CGFloat(350), 24});
             // Sets this entry apart from the truncated message further down, which keeps the
             // label's default line break mode.
             summary->setLineBreakMode(NSLineBreakMode::byWordWrapping);
             s.content->addSubview(summary);
             return summary;
         }},
        {"a zero-frame view with content", Check::emptyFrame,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             // Clipping stays off on purpose: an empty view that clips to its bounds counts as
             // deliberately collapsed, as a later test shows.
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
             // Starts with an empty frame and takes its whole geometry from the constraints below,
             // so one that cannot be resolved leaves the label without a proper place.
             auto price = labelWithText("CHF 2,400", {});
             price->setTranslatesAutoresizingMaskIntoConstraints(false);
             // Must come before the constraints are activated, since both views of a constraint
             // need a common ancestor.
             card->addSubview(price);
             // The first three constraints are the same in both variants; only the leading edge
             // differs. Mended, the label starts 8 pt after its 60 pt wide sibling, at x 68 in the
             // card. Faulty, it refers to a view one level deeper in that sibling.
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
        {"a font name that finds no face", Check::missingFont,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             // The mended variant never asks for the name. When the lookup yields null, both
             // variants end up with the same system font, so the failed lookup itself is all that
             // tells them apart.
             auto font = faulty ? UIFont::create("ListingSans-Bold", 20) : nullptr;
             auto title = labelWithText("Flat in Bern", {20, 120, 300, 30});
             title->setFont(font ? font : UIFont::systemFontOfSize(20));
             s.content->addSubview(title);
             // The finding is expected on the window, not on the label: the label holds a valid
             // fallback font by then, and nothing about the view shows that a name was not found.
             return s.content->window();
         }},
        {"a pushed page without its bar's back button", Check::noWayOut,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto page = std::make_shared<UIViewController>();
             page->view()->setBackgroundColor(UIColor::whiteColor());
             page->view()->addSubview(labelWithText("Result", {20, 200, 200, 24}));
             // Pushed without animation, so that no transition is under way when the screen is
             // audited.
             s.navigation->pushViewController(page, false);
             // Mended, the bar stays and offers the way back, as the page is the second on the
             // stack. Faulty, hiding it takes away the only control there is, because the page
             // itself holds just a label.
             s.navigation->setNavigationBarHidden(faulty, false);
             return page->view();
         }},
        {"a segmented control stretched to a row's height", Check::controlSize,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             // Switches and steppers keep their own size whatever frame they get; a segmented
             // control takes the frame, so a row's top and bottom constraints can stretch it.
             auto picker = UISegmentedControl::create({"Rent", "Buy"});
             picker->setFrame({20, 120, 200, faulty ? CGFloat(80) : CGFloat(32)});
             s.content->addSubview(picker);
             return picker;
         }},
        {"a title lying wholly outside its popover", Check::clippedText,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto popover = UIView::create({20, 120, 200, 100});
             popover->setClipsToBounds(true);
             auto share = UIButton::buttonWithType(UIButtonType::system);
             share->setTitle(std::string("Share"), UIControlStateNormal);
             // The popover clips at a width of 200. At x 240 the button starts 40 pt beyond that
             // edge; at x 20 it ends at 140, well inside. The finding names the button's title
             // label, which is where the lost text is.
             share->setFrame({faulty ? CGFloat(240) : CGFloat(20), 20, 120, 44});
             popover->addSubview(share);
             s.content->addSubview(popover);
             return share->titleLabel();
         }},
        {"a truncated validation message", Check::clippedText,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             // Only the width differs: the text fits on one line at 350 pt and is truncated at
             // 120.
             auto message =
                 labelWithText("Ungültige E-Mail-Adresse", {20, 120, faulty ? CGFloat(120) : CGFloat(350), 24});
             // This red stands at about 7.2:1 on white, so the message raises no contrast finding
             // beside the truncation.
             message->setTextColor(UIColor::colorWithRed(0.7, 0, 0, 1));
             s.content->addSubview(message);
             return message;
         }},
        {"two labels stacked on each other", Check::overlap,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             s.content->addSubview(labelWithText("Price", {20, 120, 200, 24}));
             // Faulty, the two frames are identical, where the earlier overlap entry has them
             // merely offset. At y 150 the second label starts 6 pt below the end of the first.
             auto rooms = labelWithText("Rooms", {20, faulty ? CGFloat(120) : CGFloat(150), 200, 24});
             s.content->addSubview(rooms);
             return rooms;
         }},
        {"an icon-only button without an accessibility label", Check::description,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto close = UIButton::buttonWithType(UIButtonType::system);
             // Large enough for touch, so the missing label is the only thing to find.
             close->setFrame({20, 120, 44, 44});
             close->setImage(UIImage::systemName("xmark"), UIControlStateNormal);
             if (!faulty) close->setAccessibilityLabel(std::string("Close"));
             s.content->addSubview(close);
             return close;
         }},
        {"an icon tinted white on a white row", Check::contrast,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto icon = UIImageView::create(UIImage::systemName("house"));
             icon->setFrame({20, 120, 24, 24});
             // Keeps the symbol's proportions in the square box, so the entry stays clear of the
             // check for stretched pictures.
             icon->setContentMode(UIViewContentMode::scaleAspectFit);
             // White on white does not show at all, while the dark grey stands at about 8.5:1.
             icon->setTintColor(faulty ? UIColor::whiteColor() : UIColor::colorWithWhite(0.3, 1));
             s.content->addSubview(icon);
             return icon;
         }},
        {"a stretched picture", Check::imageAspect,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto photo = UIImageView::create(pictureOfSize(100, 100));
             photo->setFrame({20, 120, 200, 100});
             // Scaling to fill doubles the width of the square picture and leaves its height,
             // which distorts it. Aspect fill scales both sides by two, to 200 × 200, and loses 50
             // pt at the top and at the bottom.
             photo->setContentMode(faulty ? UIViewContentMode::scaleToFill : UIViewContentMode::scaleAspectFill);
             photo->setClipsToBounds(true);
             s.content->addSubview(photo);
             return photo;
         }},
        {"a scroll view that does not clip", Check::scrollClipping,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto list = addList(s, {0, 120, 390, 200});
             // The list is 200 pt high and the label starts at 250 inside it. Without clipping,
             // the label is drawn below the list although it has not been scrolled into view.
             list->setClipsToBounds(!faulty);
             list->addSubview(labelWithText("Below the list", {20, 250, 300, 24}));
             return list;
         }},
        {"a row cut by the window's top", Check::offScreen,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             // The row lies 20 pt down in the list, so at -30 it spans y -10 to 14 and loses its
             // top; at 100 it spans 120 to 144.
             auto list = addList(s, {0, faulty ? CGFloat(-30) : CGFloat(100), 390, 300});
             auto row = labelWithText("First row", {20, 20, 300, 24});
             list->addSubview(row);
             return row;
         }},
        {"a pinned header the rows show through", Check::seeThrough,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto list = addList(s, {0, 100, 390, 600});
             // Placed beneath the header, which covers y 200 to 240, but to the right of the
             // header's own text, which ends at x 120. The two texts thus never overlap each
             // other, and the see-through background is the only fault.
             list->addSubview(labelWithText("Flat in Bern, 3 rooms", {200, 208, 180, 24}));
             auto header = std::make_shared<UITableViewHeaderFooterView>();
             header->setFrame({0, 200, 390, 40});
             header->setBackgroundColor(faulty ? UIColor::clearColor() : UIColor::whiteColor());
             header->addSubview(labelWithText("Bern", {20, 8, 100, 24}));
             // Added after the row, so that it is drawn over it.
             list->addSubview(header);
             return header;
         }},
        {"a label cut by its clipping parent", Check::clippedText,
         [](ListingScreen& s, bool faulty) -> UIViewPtr {
             auto badge = UIView::create({20, 120, faulty ? CGFloat(100) : CGFloat(300), 24});
             badge->setClipsToBounds(true);
             // The label's own frame is the same in both variants and has room for its text; the
             // cut comes from the parent's width alone.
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
    // Makes sure that the bare screen has no findings, or the counts of one and none below would
    // mean nothing.
    ASSERT_TRUE(screen.audit().empty()) << describeScreenAuditFindings(screen.audit());

    for (const auto& fault : plantedFaults()) {
        SCOPED_TRACE(fault.name);
        auto faulty = showListingScreen(window);
        auto planted = fault.plant(faulty, true);
        ASSERT_TRUE(settle());
        auto findings = screen.audit();
        // Fatal, because findings[0] is read next and must exist. A failure here ends the whole
        // test, so the entries after it are not run.
        ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
        EXPECT_EQ(findings[0].check, fault.check) << findings[0].description();
        // The expected path is worked out only now, once the planted view sits in its final place
        // in the tree.
        EXPECT_EQ(findings[0].path, pathOf(*planted)) << findings[0].description();
        // A null target view converts to window coordinates, which is what a finding's frame is
        // given in.
        EXPECT_EQ(findings[0].frame, planted->convertRectToView(planted->bounds(), nullptr));
        EXPECT_FALSE(findings[0].message.empty());

        // Taking a new screen discards the faulty one along with its views, so the mended variant
        // is judged by itself.
        auto mended = showListingScreen(window);
        fault.plant(mended, false);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(screen.audit().empty()) << describeScreenAuditFindings(screen.audit());
    }
}

/// A button drawn small that takes touches in the 44 pt box around it, as a platform view widens its
/// hit region by answering pointInside beyond its bounds.
class WideTouchButton final : public UIButton {
public:
    explicit WideTouchButton(CGRect frame) : UIButton(UIButtonType::system) { setFrame(frame); }
    bool pointInside(CGPoint point) const override {
        const auto b = bounds();
        // Each side grows by half of what it lacks of 44 pt, and not at all if it is larger. For
        // 200 × 26, dx is 0 and dy is 9, so touches count from y -9 to 35, which is 44 pt high.
        const CGFloat dx = std::max<CGFloat>(0, (44 - b.width()) / 2), dy = std::max<CGFloat>(0, (44 - b.height()) / 2);
        return CGRect{b.minX() - dx, b.minY() - dy, b.width() + 2 * dx, b.height() + 2 * dy}.contains(point);
    }
};

// Each threshold from both sides: just inside passes, just outside is a finding.
TEST_F(UIScreenAuditing, ThresholdsHoldFromBothSides) {
    // Asked from the font rather than written as a number, so the shares of a line below hold
    // whatever its metrics are. It fits the labels as long as they keep their default 17 pt.
    const auto bodyLine = UIFont::systemFontOfSize(17)->lineHeight();
    struct Case {
        std::string name;
        std::function<UIViewPtr()> make;
        // Empty when the screen must come out without findings.
        std::optional<Check> found;
    };
    // #7F7F7F on white is 4.0:1: enough for large text (18 pt regular), too little below.
    auto grey = [](CGFloat points) {
        auto label = labelWithText("CHF 2,400", {20, 120, 300, 30});
        label->setFont(UIFont::systemFontOfSize(points));
        label->setTextColor(UIColor::colorWithWhite(0x7F / 255.0, 1));
        return label;
    };
    // A label a share of a line too low for its one line of text.
    auto low = [&](CGFloat shortfall) {
        // A shortfall of 0.25 leaves three quarters of a line. The cases place the limit between
        // 0.2, which passes, and 0.25, which does not.
        return labelWithText("Living room, glazing", {20, 120, 300, bodyLine * (1 - shortfall)});
    };
    auto button = [](CGFloat width, CGFloat height) {
        auto b = UIButton::buttonWithType(UIButtonType::system);
        b->setTitle(std::string("Show"), UIControlStateNormal);
        b->setFrame({20, 120, width, height});
        return b;
    };
    // The small button in a row of its own, with a neighbour above it where `above` is given.
    auto wideTouch = [](std::optional<CGRect> above) -> UIViewPtr {
        // The row, not the button, is what the case gets back, so the path check further down
        // accepts a finding on any view inside it.
        auto row = UIView::create({0, 0, 390, 400});
        // Spans y 220 to 246, which the widened touch box stretches to 211 to 255.
        auto small = std::make_shared<WideTouchButton>(CGRect{20, 220, 200, 26});
        small->setTitle(std::string("Tour"), UIControlStateNormal);
        row->addSubview(small);
        if (above) {
            auto top = UIButton::buttonWithType(UIButtonType::system);
            top->setTitle(std::string("Show"), UIControlStateNormal);
            top->setFrame(*above);
            // Added last, so it lies above the small button and wins the touches they share. At y
            // 170 to 214 it takes the top 3 pt of the touch box while staying clear of the small
            // button itself, so no overlap is reported.
            row->addSubview(top);
        }
        return row;
    };
    const std::vector<Case> cases = {
        {"18 pt regular at 4.0:1", [&] { return grey(18); }, std::nullopt},
        {"17 pt regular at 4.0:1", [&] { return grey(17); }, Check::contrast},
        {"a label 0.2 line too low", [&] { return low(0.2); }, std::nullopt},
        {"a label a quarter line too low", [&] { return low(0.25); }, Check::clippedText},
        {"a label 0.4 line too low", [&] { return low(0.4); }, Check::clippedText},
        {"a 200 × 44 button", [&] { return button(200, 44); }, std::nullopt},
        {"a 200 × 26 button", [&] { return button(200, 26); }, Check::hitRegion},
        {"a 200 × 26 button whose touches reach 44 pt", [&] { return wideTouch(std::nullopt); }, std::nullopt},
        {"the same with a button over the box's top, which takes its taps",
         [&] { return wideTouch(CGRect{20, 170, 200, 44}); }, Check::hitRegion},
    };
    // Every case gets its own screen, and its view is made only once that screen is up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = showListingScreen(window);
        auto view = c.make();
        screen.content->addSubview(view);
        ASSERT_TRUE(settle());
        auto findings = auditScreen();
        if (!c.found) {
            EXPECT_TRUE(findings.empty()) << describeScreenAuditFindings(findings);
            continue;
        }
        ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
        EXPECT_EQ(findings[0].check, *c.found) << findings[0].description();
        // The view made, or the view inside it that the case is about.
        EXPECT_EQ(findings[0].path.rfind(pathOf(*view), 0), 0u) << findings[0].path;
    }
}

// Audits the same overlong label four times, changing only who declares that it may truncate:
// nobody, the label, then the row around it.
TEST_F(UIScreenAuditing, TruncatedTextIsCutUnlessItsViewSaysItMayTruncate) {
    auto screen = showListingScreen(window);
    auto row = UIView::create({0, 120, 390, 60});
    screen.content->addSubview(row);
    auto secondary = labelWithText("Bahnhofstrasse 12, 3011 Bern, near the old town", {20, 30, 200, 20});
    row->addSubview(secondary);
    ASSERT_TRUE(settle());
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::clippedText);
    EXPECT_NE(findings[0].message.find("truncated"), std::string::npos) << findings[0].message;

    // Said by the label itself or by the row holding it.
    secondary->setMayTruncate(true);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    // Taken back so that the next audit depends on the row's declaration alone.
    secondary->setMayTruncate(false);
    row->setMayTruncate(true);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
}

// The audit boxes a label's lines where it draws them: lines indented past a clipping edge
// the label's frame crosses are not cut, and lines that do start past the edge are.
TEST_F(UIScreenAuditing, AnIndentedParagraphsLinesAreBoxedAtTheirIndent) {
    auto screen = showListingScreen(window);
    auto row = UIView::create({20, 120, 350, 120});
    row->setClipsToBounds(true);
    screen.content->addSubview(row);
    // Starts 30 pt left of the clipping row, so its frame always crosses the edge and only the
    // indent decides whether text is lost.
    auto label = UILabel::create({-30, 10, 300, 100});
    label->setNumberOfLines(0);
    row->addSubview(label);
    // Measured from the row's left edge, lines indented by 40 start at 10 and are whole, while
    // lines indented by 10 start at -20 and lose their beginning.
    for (const CGFloat indent : {40.0, 10.0}) {
        NSParagraphStyle paragraph;
        paragraph.firstLineHeadIndent = indent;
        // The first line and the ones after it have separate indents; both are set so that every
        // line starts at the same x.
        paragraph.headIndent = indent;
        foundation::NSAttributedStringAttributes attributes;
        attributes[std::string(NSFontAttributeName)] = UIFont::systemFontOfSize(17);
        attributes[std::string(NSParagraphStyleAttributeName)] = paragraph;
        label->setAttributedText(foundation::NSAttributedString(
            std::string("A bright flat near the station, with a balcony facing the park"), attributes));
        ASSERT_TRUE(settle());
        // Guards the set-up: with a single line, the indent of the following lines would go
        // untested.
        ASSERT_GT(label->currentLayout().lines.size(), 1u);
        auto findings = auditScreen();
        // 30 is how far the label's frame sticks out past the row.
        if (indent > 30) {
            EXPECT_TRUE(findings.empty()) << describeScreenAuditFindings(findings);
        } else {
            ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
            EXPECT_EQ(findings[0].check, Check::clippedText);
        }
    }
}

// Focuses a field low on the screen, which the keyboard then covers, and audits again with the
// field moved up while the keyboard is still there.
TEST_F(UIScreenAuditing, TheFocusedFieldUnderTheKeyboardIsAFinding) {
    auto screen = showListingScreen(window);
    auto field = UITextField::create({20, 700, 350, 44});
    field->setPlaceholder(std::string("E-mail"));
    screen.content->addSubview(field);
    // The field has to be in the window before it can take the focus, and the focus is what brings
    // up the keyboard.
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(settle());
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::keyboard);
    EXPECT_EQ(findings[0].path, pathOf(*field));

    // Above the keyboard it is fine.
    field->setFrame({20, 200, 350, 44});
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    // Sends the keyboard away again, so that it does not stand over what the window shows next.
    field->resignFirstResponder();
    ASSERT_TRUE(settle());
}

// A button the keyboard covers is out of reach, unless its list scrolls it out from under the keyboard.
TEST_F(UIScreenAuditing, AButtonUnderTheKeyboardIsAFindingUnlessItsListScrollsItOut) {
    struct Case {
        const char* name;
        // The list the button lies in (none: on the screen itself) and how tall its content is.
        bool inList;
        // Read only for a button in a list. The list is 644 pt high, so what goes beyond that is
        // how far it can scroll, insets aside.
        CGFloat contentHeight;
        bool finding;
    };
    // The button lies at window y 740 to 790 in every case. A content of 1200 allows 556 pt of
    // scrolling, enough to bring it near the top; 644 allows none; 744 allows 100, which leaves it
    // at 640, still covered.
    const Case cases[] = {
        {"on the screen", false, 0, true},
        {"in a list that scrolls it above the keyboard", true, 1200, false},
        {"in a list whose content fits it", true, 644, true},
        {"in a list that scrolls it only part of the way", true, 744, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = showListingScreen(window);
        // Near the top, so the focused field stays in view and cannot be a keyboard finding
        // itself.
        auto field = UITextField::create({20, 120, 350, 44});
        field->setText(std::string("Bern"));
        screen.content->addSubview(field);
        auto button = UIButton::buttonWithType(UIButtonType::system);
        button->setTitle(std::string("Continue"), UIControlStateNormal);
        if (c.inList) {
            auto list = std::make_shared<UIScrollView>(CGRect{0, 200, 390, 644});
            list->setContentSize({390, c.contentHeight});
            // In the list's coordinates; with the list at y 200 this is the same window position
            // as the button placed directly on the screen.
            button->setFrame({20, 540, 350, 50});
            list->addSubview(button);
            screen.content->addSubview(list);
        } else {
            button->setFrame({20, 740, 350, 50});
            screen.content->addSubview(button);
        }
        ASSERT_TRUE(field->becomeFirstResponder());
        ASSERT_TRUE(settle());
        const auto findings = auditScreen();
        if (c.finding) {
            ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
            EXPECT_EQ(findings[0].check, Check::keyboard);
            EXPECT_EQ(findings[0].path, pathOf(*button));
            EXPECT_NE(findings[0].message.find("\"Continue\" lies under the keyboard"), std::string::npos)
                << findings[0].message;
        } else {
            EXPECT_TRUE(findings.empty()) << describeScreenAuditFindings(findings);
        }
        // The next case has to start without a keyboard, so it is dismissed within the loop.
        field->resignFirstResponder();
        ASSERT_TRUE(settle());
    }
}

// Gives the bundle an English and a German table that differ for "save" but agree on "ok", so
// "Save" can only be English while "OK" belongs to both.
TEST_F(UIScreenAuditing, AnEnglishTextInAGermanDrawingIsAFindingUnlessGermanHasItToo) {
    auto root = fs::path(quelmo::test::testHome()) / "Listing.bundle";
    fs::create_directories(root / "en.lproj");
    fs::create_directories(root / "de.lproj");
    std::ofstream(root / "en.lproj/Localizable.strings") << "\"save\" = \"Save\";\n\"ok\" = \"OK\";\n";
    std::ofstream(root / "de.lproj/Localizable.strings") << "\"save\" = \"Speichern\";\n\"ok\" = \"OK\";\n";
    // Set before the bundle is created and asked, so that its strings are looked up for German.
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"de-CH"});
    auto bundle = foundation::Bundle::create(root.string());
    // Confirms that the Swiss German preference falls back to the plain German table. Otherwise
    // the audit below would not be judging a German drawing.
    EXPECT_EQ(bundle->localizedStringForKey("save"), "Speichern");

    auto screen = showListingScreen(window);
    screen.root->navigationItem()->setTitle(std::string("Inserat"));
    auto english = labelWithText("Save", {20, 120, 200, 24});
    screen.content->addSubview(english);
    screen.content->addSubview(labelWithText("OK", {20, 160, 200, 24}));
    screen.content->addSubview(labelWithText("Speichern", {20, 200, 200, 24}));
    ASSERT_TRUE(settle());
    auto findings = auditScreen();
    // Reset ahead of the size assertion, which leaves the test when it fails and would keep German
    // set for whatever runs next. It also makes the last audit of this test an English one.
    foundation::Locale::setPreferredLanguages(std::nullopt);
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::language);
    EXPECT_EQ(findings[0].path, pathOf(*english));
    // In an English drawing the same text is at home.
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
}

TEST_F(UIScreenAuditing, FindingsNameTheCheckThePathFromTheWindowTheFrameAndWhatIsWrong) {
    auto panel = UIView::create({0, 100, 390, 200});
    panel->setBackgroundColor(UIColor::whiteColor());
    window->addSubview(panel);
    // An extra sibling that moves the label to index 1, which shows that the path counts all
    // subviews and not only labels.
    panel->addSubview(UIView::create({0, 0, 10, 10}));
    auto faint = labelWithText("Faint", {20, 50, 100, 24});
    faint->setTextColor(UIColor::colorWithWhite(0.9, 1));
    panel->addSubview(faint);

    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].path, "UIWindow/UIView[0]/UILabel[1]");
    // Window coordinates: the panel's y of 100 plus the label's 50.
    EXPECT_EQ(findings[0].frame, (CGRect{20, 150, 100, 24}));
    // A position of 0 means that the message begins with this text. White 0.9 comes out as E6 in
    // each channel.
    EXPECT_EQ(findings[0].message.find("\"Faint\" in #E6E6E6 on #FFFFFF"), 0u) << findings[0].message;
    EXPECT_EQ(findings[0].description().find("contrast UIWindow/UIView[0]/UILabel[1] (20 150 100 24): "), 0u)
        << findings[0].description();

    // Left out on request; and large text needs only 3:1 (#949494 on white is 3.03:1).
    UIScreenAuditOptions withoutContrast;
    // With its one faulty label unchanged, the screen passes, since the only check that objects to
    // it is left out.
    withoutContrast.skippedChecks = {Check::contrast};
    EXPECT_TRUE(auditScreen(window, withoutContrast).empty());
    faint->setTextColor(UIColor::colorWithWhite(0x94 / 255.0, 1));
    // Bold counts as large text already at 14 pt, where regular weight does not. The same colour
    // at the same size therefore passes here and fails two lines further on.
    faint->setFont(UIFont::boldSystemFontOfSize(14));
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    faint->setFont(UIFont::systemFontOfSize(14));
    EXPECT_EQ(auditScreen().size(), 1u);

    // Takes each check to its raw value and back. The list is written out by hand, so a new check
    // has to be added to it to be covered.
    for (auto check :
         {Check::contrast, Check::clippedText, Check::overlap, Check::underBars, Check::offScreen, Check::hitRegion,
          Check::description, Check::emptyFrame, Check::layout, Check::missingFont, Check::noWayOut, Check::keyboard,
          Check::seeThrough, Check::controlSize, Check::language, Check::imageAspect, Check::scrollClipping}) {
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
    // The title and the placeholder are audited before any plain text is there, which shows that
    // both pass at this ratio.
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());

    // The same word in the same blue as the button's title; being a plain label is what makes it
    // fail.
    auto plain = labelWithText("Save", {20, 240, 120, 24});
    plain->setTextColor(UIColor::systemBlueColor());
    screen.content->addSubview(plain);
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].path, pathOf(*plain));

    // Below 3:1 even a control's title is a finding.
    plain->removeFromSuperview();
    // This light grey reaches only about 1.8:1 on white, below even the lower limit for controls.
    button->setTitleColor(UIColor::colorWithWhite(0.75, 1), UIControlStateNormal);
    findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::contrast);
}

// Text faded to a third while its screen is busy (a description being translated) is dimmed on
// purpose; text merely paled is still held to the contrast of text.
TEST_F(UIScreenAuditing, TextDimmedToAThirdIsNotJudgedForContrastButPaledTextIs) {
    auto screen = showListingScreen(window);
    auto text = labelWithText("Cuisine ouverte, parquet et balcon.", {16, 300, 358, 22});
    text->setTextColor(UIColor::colorWithWhite(0.13, 1));
    screen.content->addSubview(text);
    // Blended with the white behind it, the text is down to about 1.9:1, yet it is passed over,
    // because a fade this strong is read as dimming.
    text->setAlpha(0.3);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    // The text now stands at about 3.2:1, more than before, but at half opacity it counts as pale
    // rather than dimmed and misses the limit for text.
    text->setAlpha(0.5);
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::contrast);
}

TEST_F(UIScreenAuditing, TextPartlyUnderAFloatingButtonIsJudgedByTheStretchThatShows) {
    auto screen = showListingScreen(window);
    auto row = labelWithText("Kirchgasse 119, 1242 Sonnfelden", {16, 300, 358, 22});
    // Dark enough on white, at about 7.5:1, so the audit passes only if it compares the text with
    // the white beside the pill and not with the blue over it.
    row->setTextColor(UIColor::colorWithWhite(0.33, 1));
    screen.content->addSubview(row);
    // An opaque pill over most of the line, as a list's floating buttons stand over its rows.
    auto pill = UIView::create({60, 290, 300, 44});
    pill->setBackgroundColor(UIColor{0.3, 0.61, 1, 1});
    // Declares that the pill is meant to stand over other content, so covering the row is not
    // itself a finding.
    pill->setFloatsOverContent(true);
    screen.content->addSubview(pill);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());

    // What shows beside the pill is still held to the limit.
    row->setTextColor(UIColor::colorWithWhite(0.9, 1));
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::contrast);
    // The background named is the white of the strips that show, x 16 to 60 and 360 to 374, not
    // the pill's blue.
    EXPECT_NE(findings[0].message.find("on #FFFFFF"), std::string::npos) << findings[0].message;
}

TEST_F(UIScreenAuditing, TextOnAGradientIsJudgedAgainstTheGradientNotItsOwnGlyphs) {
    auto screen = showListingScreen(window);
    // A picture's counter: white text on a dark band whose shade changes from row to row.
    auto band = UIView::create({20, 120, 120, 40});
    auto gradient = quartzcore::CAGradientLayer::layer();
    // A sublayer does not follow its view's size by itself, so it is given the band's bounds.
    gradient->setFrame(band->bounds());
    // Both ends are dark: even the lighter one leaves white text at about 7:1.
    gradient->setColors({coregraphics::CGColor{0.62, 0.18, 0.33, 1}, coregraphics::CGColor{0.4, 0.1, 0.2, 1}});
    band->layer()->addSublayer(gradient);
    screen.content->addSubview(band);
    auto counter = labelWithText("1/4", {10, 8, 100, 24});
    counter->setFont(UIFont::boldSystemFontOfSize(20));
    counter->setTextColor(UIColor::whiteColor());
    // Added after the gradient layer, so the text is drawn on top of it.
    band->addSubview(counter);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());

    // The same text on its own colour is still found.
    gradient->setColors({coregraphics::CGColor{1, 1, 1, 1}, coregraphics::CGColor{0.98, 0.98, 0.98, 1}});
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::contrast);
}

TEST_F(UIScreenAuditing, WhiteTextOnAGradientIsJudgedAgainstThePartDrawnBehindIt) {
    auto screen = showListingScreen(window);
    // A scrim from black at the top to white at the bottom, a white caption on each end.
    auto scrim = UIView::create({20, 120, 300, 200});
    auto gradient = quartzcore::CAGradientLayer::layer();
    gradient->setFrame(scrim->bounds());
    gradient->setColors({coregraphics::CGColor{0, 0, 0, 1}, coregraphics::CGColor{1, 1, 1, 1}});
    scrim->layer()->addSublayer(gradient);
    screen.content->addSubview(scrim);
    // Puts the same white caption at a chosen height of the scrim, so that position is all that
    // differs between the two.
    auto caption = [&](CGFloat y) {
        auto label = labelWithText("4 rooms", {10, y, 200, 24});
        label->setTextColor(UIColor::whiteColor());
        scrim->addSubview(label);
        return label;
    };
    // At y 4 to 28 of 200 the scrim is still almost black. Judged by the gradient's middle grey,
    // the caption would be at about 4.0:1, too little at 17 pt.
    caption(4);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    // At y 170 to 194 the scrim is nearly white, so this caption fails although the upper one on
    // the same gradient still passes.
    auto low = caption(170);
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::contrast);
    EXPECT_EQ(findings[0].path, pathOf(*low));
}

TEST_F(UIScreenAuditing, WhatIsDrawnAboveABarIsNotUnderIt) {
    auto screen = showListingScreen(window);
    // A screen laid over the bar (as a presented one is) with its own text where the bar is.
    auto cover = UIView::create(window->bounds());
    cover->setBackgroundColor(UIColor::whiteColor());
    // Added to the window after the navigation controller's view, so it is drawn over the bar and
    // hides it.
    window->addSubview(cover);
    cover->addSubview(labelWithText("Over the bar", {20, 60, 200, 24}));
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    // The same text below the bar in drawing order lies under it.
    cover->removeFromSuperview();
    auto under = labelWithText("Under the bar", {20, 60, 200, 24});
    // The same y as on the cover, but inside the navigation controller's content, which the bar is
    // drawn over.
    screen.content->addSubview(under);
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::underBars);
    EXPECT_EQ(findings[0].path, pathOf(*under));
}

TEST_F(UIScreenAuditing, ADeclaredFloatingBadgeOverALabelIsNoOverlap) {
    auto screen = showListingScreen(window);
    screen.content->addSubview(labelWithText("Watchlist", {20, 120, 200, 24}));
    // Puts the badge at x 50 to 74 and y 110 to 134, where its lower 14 pt cover part of the
    // "Watchlist" label.
    auto holder = UIView::create({50, 110, 30, 30});
    auto badge = labelWithText("3", {0, 0, 24, 24});
    badge->setFont(UIFont::boldSystemFontOfSize(13));
    badge->setTextAlignment(NSTextAlignment::center);
    badge->setTextColor(UIColor::whiteColor());
    // White on this dark red stands at about 7.3:1, so the overlap is the only thing to find.
    badge->setBackgroundColor(UIColor::colorWithRed(0.69, 0, 0.13, 1));
    holder->addSubview(badge);
    screen.content->addSubview(holder);
    ASSERT_TRUE(settle());

    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].check, Check::overlap);
    // The badge is named and not its holder: the text is what overlaps.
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
    // Twice the width of the screen, so the list scrolls both ways and content past either edge
    // can be reached.
    list->setContentSize({780, 2000});
    // Without this the bar would inset the content, and the label at y 60 would no longer lie
    // under it.
    list->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::never);
    screen.content->addSubview(list);
    auto underBar = labelWithText("Scrolled under the bar", {20, 60, 300, 24});
    list->addSubview(underBar);
    // Spans y 832 to 856 and so crosses the list's bottom edge.
    list->addSubview(labelWithText("Cut at the list's bottom edge", {20, 832, 300, 24}));
    // Runs from x 380 to 680, past the right edge, with only its first 10 pt showing.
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
    // Removed so that the next audit has only the label under the bar left to report.
    pastTheRight->removeFromSuperview();

    // The label scrolled under the bar, outside the list, lies under it.
    screen.content->addSubview(underBar);
    // Adding the label to the content view took it out of the list at the same y. Nothing can
    // scroll it clear of the bar any more, so what passed before is now a finding.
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
    // The white text is a finding while it is in view, which gives the empty result under the
    // keyboard its meaning.
    ASSERT_EQ(auditScreen().size(), 1u);
    // The covered label drops out of the audit, whereas a covered button or focused field is
    // reported, as the tests above show.
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    field->resignFirstResponder();
    ASSERT_TRUE(settle());

    // A modal sheet: only what it holds counts.
    hidden->setFrame({20, 200, 300, 24});
    // Moved clear of both the keyboard and the sheet, which starts at y 400. It is still white on
    // white and uncovered, so only the sheet's modal flag can keep it out of the audit.
    auto sheet = UIView::create({0, 400, 390, 444});
    sheet->setBackgroundColor(UIColor::whiteColor());
    sheet->setAccessibilityViewIsModal(true);
    sheet->addSubview(labelWithText("Sheet", {20, 20, 200, 24}));
    screen.content->addSubview(sheet);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
    auto faint = labelWithText("Faint", {20, 60, 200, 24});
    faint->setTextColor(UIColor::colorWithWhite(0.9, 1));
    // Shows that the audit has not merely gone quiet: the same kind of fault inside the sheet is
    // still found.
    sheet->addSubview(faint);
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    EXPECT_EQ(findings[0].path, pathOf(*faint));
}

TEST_F(UIScreenAuditing, WhatAScreenIsPresentedOverIsNotAuditedAndThePresentedScreenNeedsAWayOut) {
    auto screen = showListingScreen(window);
    auto faint = labelWithText("Faint", {20, 120, 200, 24});
    faint->setTextColor(UIColor::colorWithWhite(0.9, 1));
    screen.content->addSubview(faint);
    // The faint label is a known finding at first; its absence later shows that the screen
    // underneath is left out.
    ASSERT_EQ(auditScreen().size(), 1u);

    // A sheet over part of the screen, dimming the rest.
    auto sheet = std::make_shared<UIViewController>();
    // Presented over the full screen, the sheet leaves the listing in place and visible through
    // its dimmed part, so the listing is passed over for being presented over and not for being
    // gone.
    sheet->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    sheet->view()->setBackgroundColor(UIColor::colorWithWhite(0, 0.3));
    auto panel = UIView::create({0, 500, 390, 344});
    panel->setBackgroundColor(UIColor::whiteColor());
    sheet->view()->addSubview(panel);
    screen.navigation->present(sheet, false, nullptr);
    ASSERT_TRUE(settle());
    auto findings = auditScreen();
    ASSERT_EQ(findings.size(), 1u) << describeScreenAuditFindings(findings);
    // The one finding is about the sheet, which has no control that closes it; the faint label
    // beneath is no longer counted.
    EXPECT_EQ(findings[0].check, Check::noWayOut);
    EXPECT_EQ(findings[0].path, pathOf(*sheet->view()));

    auto close = UIButton::buttonWithType(UIButtonType::system);
    close->setTitle(std::string("Schliessen"), UIControlStateNormal);
    close->setFrame({20, 20, 150, 44});
    // A button inside a panel of the sheet is enough of a way out; it need not sit directly on the
    // sheet's view.
    panel->addSubview(close);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());
}

TEST_F(UIScreenAuditing, ADeliberatelyCollapsedContainerIsNoEmptyFrame) {
    auto screen = showListingScreen(window);
    // Collapsed by a height constraint of 0 (a tag bar with no tags)...
    auto tags = UIView::create();
    // From here the constraints below decide the container's size, including the height of 0.
    tags->setTranslatesAutoresizingMaskIntoConstraints(false);
    tags->addSubview(labelWithText("Bern", {0, 0, 100, 24}));
    screen.content->addSubview(tags);
    // Kept in a variable so that it can be switched off later in the test.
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
    // Guards the set-up: the constraint must really have collapsed the container, or the empty
    // result would show nothing.
    ASSERT_EQ(tags->frame().height(), 0);
    EXPECT_TRUE(auditScreen().empty()) << describeScreenAuditFindings(auditScreen());

    // Without the constraint the same empty container is a finding.
    height->setActive(false);
    tags->setFrame({16, 99, 358, 0});
    // Back to a frame set by hand: the height is still 0 and the label still inside, but no height
    // constraint or clipping marks the collapse as intended.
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
    // Draws one window twice with different content and compares pixels, then does the same with a
    // window whose width is not a whole number of pixels.
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    ASSERT_TRUE(settle());
    auto patch = UIView::create(CGRect{10, 100, 50, 50});
    patch->setBackgroundColor(UIColor::redColor());
    root->view()->addSubview(patch);
    root->view()->setBackgroundColor(UIColor::whiteColor());
    // At three pixels a point the patch covers x 30 to 180 and y 300 to 450, so the pixel read
    // below at (90, 375) lies well inside it.
    auto first = renderWindowImage(window, 3);
    ASSERT_TRUE(first);
    patch->removeFromSuperview();
    auto second = renderWindowImage(window, 3);
    ASSERT_TRUE(second);
    // Compares the pointers: each drawing must hand out an image object of its own.
    EXPECT_NE(first, second);
    auto at = [](const coregraphics::CGImage& image, std::size_t x, std::size_t y) {
        auto p = image.pixel(x, y);
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Read after the second drawing, so it also shows that drawing again did not write into the
    // image already handed out.
    EXPECT_EQ(at(*first, 90, 375), (std::array<int, 4>{255, 0, 0, 255})) << "an earlier image stays as drawn";
    EXPECT_EQ(at(*second, 90, 375), (std::array<int, 4>{255, 255, 255, 255}));

    // A window whose bounds end inside a pixel: its last column is as a fresh bitmap would draw it.
    auto odd = UIWindow::create(CGRect{0, 0, 100.5, 60});
    auto oddRoot = std::make_shared<UIViewController>();
    odd->setRootViewController(oddRoot);
    // Black first and white second, so anything left over would darken the second image.
    oddRoot->view()->setBackgroundColor(UIColor::blackColor());
    auto oddFirst = renderWindowImage(odd, 1);
    oddRoot->view()->setBackgroundColor(UIColor::whiteColor());
    auto oddSecond = renderWindowImage(odd, 1);
    ASSERT_TRUE(oddFirst && oddSecond);
    // The last column is compared across both drawings, which only makes sense when they are
    // equally wide.
    ASSERT_EQ(oddSecond->width(), oddFirst->width());
    const auto edge = oddSecond->width() - 1;
    // Equal red and green, as the blend holds only black, white or grey.
    EXPECT_EQ(at(*oddSecond, edge, 30)[0], at(*oddSecond, edge, 30)[1]);
    // The bounds cover only half of this column, so full white is not demanded, only a value that
    // leftover black would not reach.
    EXPECT_GT(at(*oddSecond, edge, 30)[0], 200) << "no black of the frame before";
}

}  // namespace
