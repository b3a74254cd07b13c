/*
 * Checks what views actually draw, mostly by rendering them into an image and reading its pixels.
 * A typical test builds a view, adds it to the fixture's window, settles so that layout and
 * display have run, and then calls drawHierarchy inside a UIGraphicsImageRenderer. Scale 1 is used
 * where pixel positions are compared with points. Text tests that need exact widths install a
 * measurer with known advances, which is global and has to be taken out again. Other tests compare
 * layout results, image bytes, layer contents or recorded feedback directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIFeedbackGenerator.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIImageView.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UITextView.hpp"
#include "Platform/UIKit/UIVisualEffectView.hpp"

namespace {

using namespace uikit;
using uikit::test::UIKitTest;
using UIViewDrawing = UIKitTest;

// Fills itself with one colour and keeps a record of each draw. Tests use the count to see how
// often drawing ran and the colours to see which traits were current at the time.
class PaintingView : public UIView {
public:
    void draw(CGRect rect) override {
        ++draws;
        // The colour is resolved here, while drawing, so a dynamic paint is stored as its light or
        // dark value.
        colors.push_back(paint.cgColor());
        if (auto context = UIGraphicsGetCurrentContext()) {
            context->setFillColor(paint.cgColor());
            context->fill(rect);
        }
    }
    UIColor paint = UIColor::redColor();
    int draws = 0;
    std::vector<coregraphics::CGColor> colors;
};

TEST_F(UIViewDrawing, DrawRunsOncePerDisplayPassAndIntoImages) {
    auto view = std::make_shared<PaintingView>();
    view->setFrame({0, 0, 10, 10});
    window->addSubview(view);
    // Three requests before the next display pass are merged into one draw, while the view still
    // counts each request.
    view->setNeedsDisplay();
    view->setNeedsDisplay();
    view->setNeedsDisplay();
    EXPECT_EQ(view->draws, 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(view->draws, 1);
    EXPECT_EQ(view->setNeedsDisplayCount(), 3u);

    UIGraphicsImageRendererFormat format;
    // Two pixels to a point, so the 10-point image is 20 pixels wide.
    format.scale = 2;
    auto image = UIGraphicsImageRenderer({10, 10}, format).image([&](const UIGraphicsImageRendererContext&) {
        view->drawHierarchy(view->bounds(), false);
    });
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 20u);
    EXPECT_EQ(image->pixel(5, 5)[0], 255);
    // Drawing into the image calls draw() again, on top of the one from the display pass.
    EXPECT_EQ(view->draws, 2);
    auto jpeg = image->jpegData(0.7);
    ASSERT_GT(jpeg.count(), 2u);
    // FF D8 is the marker that begins a JPEG file.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);

    UIGraphicsBeginImageContextWithOptions({4, 4}, false, 1);
    UIGraphicsGetCurrentContext()->setFillColor({0, 0, 1, 1});
    UIGraphicsGetCurrentContext()->fill({0, 0, 4, 4});
    // The image has to be taken before the context ends, because after that there is no current
    // context to read from.
    auto old = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_FALSE(UIGraphicsGetCurrentContext());
    EXPECT_EQ(old->pixel(1, 1)[2], 255);
}

TEST_F(UIViewDrawing, NamedColoursResolveByTheDrawingViewsTraits) {
    auto folder = std::filesystem::path(quelmo::test::testHome()) / "Colors.bundle";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so it is closed and the text written out at the end of this
    // statement, before the bundle is opened.
    std::ofstream(folder / "Colors.json") << R"({"Brand": {"light": [255, 0, 0, 1], "dark": [0, 0, 255, 1]},
                                              "Plain": {"light": [0, 255, 0, 0.5]}, "Broken": {"light": "red"}})";
    auto bundle = foundation::Bundle::create(folder.string());
    ASSERT_TRUE(bundle);
    auto brand = UIColor::named("Brand", bundle);
    ASSERT_TRUE(brand);
    EXPECT_TRUE(brand->isDynamic());
    EXPECT_FALSE(UIColor::named("Missing", bundle));
    // The entry exists, but its light value is a string and not a list of components, so no colour
    // comes back.
    EXPECT_FALSE(UIColor::named("Broken", bundle));
    EXPECT_EQ(UIColor::named("Plain", bundle)->alpha(), 0.5);

    auto view = std::make_shared<PaintingView>();
    // The same dynamic colour is used in two ways: draw() resolves it while drawing, and the
    // layer's background holds a value already resolved.
    view->paint = *brand;
    view->setFrame({0, 0, 4, 4});
    view->setBackgroundColor(*brand);
    window->addSubview(view);
    EXPECT_EQ(*view->layer()->backgroundColor(), (coregraphics::CGColor{1, 0, 0, 1}));
    // The background follows the override at once, whereas the painted colour has to wait for the
    // next display pass.
    view->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    EXPECT_EQ(*view->layer()->backgroundColor(), (coregraphics::CGColor{0, 0, 1, 1}));
    ASSERT_TRUE(settle());  // the trait change redraws
    ASSERT_FALSE(view->colors.empty());
    EXPECT_EQ(view->colors.back(), (coregraphics::CGColor{0, 0, 1, 1}));
    // Outside drawing the system's (light) traits are current.
    EXPECT_EQ(brand->cgColor(), (coregraphics::CGColor{1, 0, 0, 1}));
}

TEST_F(UIViewDrawing, FontsExistOnceRegisteredAndLabelsMeasureWithThem) {
    // Asked before the registration below, which makes the font available to the whole process;
    // the other way round the name would be found.
    EXPECT_FALSE(UIFont::create("OpenSans", 16));
    ASSERT_TRUE(coretext::CTFontManagerRegisterFontsForURL(coretext::bundledFontURL("OpenSans-Regular.ttf"),
                                                           coretext::CTFontManagerScope::process)
                    .ok());
    auto font = UIFont::create("OpenSans", 16);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->familyName(), "Open Sans");
    EXPECT_EQ(UIFont::systemFontOfSize(17)->familyName(), "DejaVu Sans");
    EXPECT_TRUE(UIFont::boldSystemFontOfSize(17)->isBold());

    auto label = UILabel::create();
    label->setFont(font);
    label->setText("Wohnung");
    EXPECT_EQ(label->sizeThatFits({1000, 1000}).height, 22);
    // Zero lifts the limit on lines, so the text with a line break takes two lines of 22 points.
    // Setting the limit back to 1 measures a single line again.
    label->setNumberOfLines(0);
    label->setText("Wohnung\nZürich");
    EXPECT_EQ(label->sizeThatFits({1000, 1000}).height, 44);
    label->setNumberOfLines(1);
    EXPECT_EQ(label->sizeThatFits({1000, 1000}).height, 22);
    label->sizeToFit();
    EXPECT_EQ(label->frame().size.height, 22);

    // Text styles scale with the content-size category.
    EXPECT_EQ(UIFont::preferredFontForTextStyle(UIFontTextStyle::body)->pointSize(), 17);
    UITraitCollection big;
    big.preferredContentSizeCategory = UIContentSizeCategory::extraExtraExtraLarge;
    // The body style grows from 17 to 23 points in this category. UIFontMetrics must agree when it
    // scales 17 by itself.
    EXPECT_EQ(UIFont::preferredFontForTextStyle(UIFontTextStyle::body, big)->pointSize(), 23);
    EXPECT_NEAR(UIFontMetrics(UIFontTextStyle::body).scaledValueForValue(17, big), 23, 1e-9);
}

// A label keeps the glyphs it drew between draws; after any change it draws what a label
// made in the changed state draws.
TEST_F(UIViewDrawing, ALabelChangedAfterDrawingDrawsAsOneMadeThatWay) {
    // Draws just this label, on a canvas that stays 200 by 40 even when the label is smaller, so
    // that results can be compared byte by byte. A failed rendering gives an empty list.
    auto pixels = [](const std::shared_ptr<UILabel>& label) {
        UIGraphicsImageRendererFormat format;
        format.scale = 2;
        auto image = UIGraphicsImageRenderer({200, 40}, format).image([&](const UIGraphicsImageRendererContext&) {
            label->drawHierarchy(label->bounds(), false);
        });
        return image ? image->rgba() : std::vector<std::uint8_t>();
    };
    // Each call builds a new label in the same starting state and puts it in the window, so its
    // traits come from there.
    auto made = [&] {
        auto label = UILabel::create();
        label->setFrame({0, 0, 200, 40});
        label->setText("Flat 3 in Bern, 3.5 rooms");
        window->addSubview(label);
        return label;
    };
    struct Case {
        const char* name;
        std::function<void(UILabel&)> change;
        // Whether the change has to alter the pixels. Without this, a change that did nothing at
        // all would pass, as both labels would still look alike.
        bool visible;
    };
    const Case cases[] = {
        {"the same text again", [](UILabel& l) { l.setText("Flat 3 in Bern, 3.5 rooms"); }, false},
        {"another text", [](UILabel& l) { l.setText("Flat 4 in Thun"); }, true},
        {"attributed text",
         [](UILabel& l) {
             l.setAttributedText(foundation::NSAttributedString(
                 "Flat 3 in Bern", {{std::string(NSForegroundColorAttributeName), UIColor::redColor()}}));
         },
         true},
        {"the font", [](UILabel& l) { l.setFont(UIFont::boldSystemFontOfSize(20)); }, true},
        {"the colour", [](UILabel& l) { l.setTextColor(UIColor::blueColor()); }, true},
        {"the width",
         [](UILabel& l) {
             l.setFrame({0, 0, 90, 40});
         },
         true},
        {"the height",
         [](UILabel& l) {
             l.setFrame({0, 0, 200, 30});
         },
         true},
        {"the alignment", [](UILabel& l) { l.setTextAlignment(NSTextAlignment::right); }, true},
        {"disabled", [](UILabel& l) { l.setEnabled(false); }, true},
        {"dark traits", [](UILabel& l) { l.setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark); }, true},
        {"two lines",
         [](UILabel& l) {
             l.setNumberOfLines(2);
             l.setFrame({0, 0, 90, 40});
         },
         true},
        {"shrinking to fit",
         [](UILabel& l) {
             l.setAdjustsFontSizeToFitWidth(true);
             l.setMinimumScaleFactor(0.5);
             l.setFrame({0, 0, 120, 40});
         },
         true},
    };
    // The look of an unchanged label, which each case uses as its starting point.
    const auto before = pixels(made());
    ASSERT_FALSE(before.empty());
    for (const auto& c : cases) {
        auto drawn = made();
        EXPECT_EQ(pixels(drawn), before) << c.name;  // drawn once, then again from what it kept
        c.change(*drawn);
        // Takes the change before its first drawing, so it has no glyphs kept from an earlier
        // state and serves as the reference.
        auto fresh = made();
        c.change(*fresh);
        const auto after = pixels(drawn);
        EXPECT_EQ(after, pixels(fresh)) << c.name;
        // For "the same text again" the pixels must stay equal to the first drawing; for the other
        // cases they must differ.
        EXPECT_EQ(after != before, c.visible) << c.name;
        drawn->removeFromSuperview();
        fresh->removeFromSuperview();
    }
}

TEST_F(UIViewDrawing, LabelsThatAdjustFollowALaterTextSizeChange) {
    // The flag alone does not make a label grow: its font must also come from a text style or from
    // font metrics, as the five labels below show.
    auto makeLabel = [&](UIFontPtr font, bool adjusts) {
        auto label = UILabel::create();
        label->setFont(std::move(font));
        label->setText("Wohnung");
        label->setAdjustsFontForContentSizeCategory(adjusts);
        window->addSubview(label);
        return label;
    };
    auto preferred = makeLabel(UIFont::preferredFontForTextStyle(UIFontTextStyle::body), true);
    auto notAdjusting = makeLabel(UIFont::preferredFontForTextStyle(UIFontTextStyle::body), false);
    // Adjusting is on, but a plain system font belongs to no text style, so it stays at 17.
    auto fixed = makeLabel(UIFont::systemFontOfSize(17), true);
    const UIFontMetrics headline(UIFontTextStyle::headline);
    auto metricsScaled = makeLabel(headline.scaledFontForFont(UIFont::systemFontOfSize(20)), true);
    auto styled = makeLabel(UIFont::systemFontOfSize(17), true);
    // Here the font sits in the attributes of the text, so the adjustment has to reach into the
    // run and not just the label's font.
    styled->setAttributedText(foundation::NSAttributedString(
        "Zürich", {{std::string(NSFontAttributeName), UIFont::preferredFontForTextStyle(UIFontTextStyle::body)}}));
    ASSERT_TRUE(settle());
    const CGFloat heightBefore = preferred->intrinsicContentSize().height;

    UITraitCollection::setSystemContentSizeCategory(UIContentSizeCategory::extraExtraExtraLarge);
    // Passes the new category on to the window's views, which then pick their fonts again.
    window->traitEnvironmentDidChange();

    EXPECT_EQ(preferred->font()->pointSize(), 23);
    EXPECT_GT(preferred->intrinsicContentSize().height, heightBefore);
    EXPECT_EQ(notAdjusting->font()->pointSize(), 17);
    EXPECT_EQ(fixed->font()->pointSize(), 17);
    // The scaled size is rounded to whole points.
    EXPECT_EQ(metricsScaled->font()->pointSize(),
              std::round(20 * headline.scaleFactor(UIContentSizeCategory::extraExtraExtraLarge)));
    EXPECT_EQ(fontOfAttributes(styled->attributedText()->runs().front().attributes)->pointSize(), 23);
    EXPECT_EQ(preferred->font()->textStyleAttribute(), std::string(UIFontTextStyleRawValue(UIFontTextStyle::body)));

    // Back to the default size: the same labels shrink again, from their unscaled size.
    UITraitCollection::setSystemContentSizeCategory(UIContentSizeCategory::large);
    window->traitEnvironmentDidChange();
    EXPECT_EQ(preferred->font()->pointSize(), 17);
    // Exactly 20 again: scaling the already enlarged and rounded size back down could miss it.
    EXPECT_EQ(metricsScaled->font()->pointSize(), 20);
}

TEST_F(UIViewDrawing, EachAttributeRunOfALineDrawsInItsOwnColour) {
    auto label = UILabel::create();
    label->setFrame({0, 0, 120, 40});
    foundation::NSMutableAttributedString text(std::string("MMMMMM"));
    text.addAttribute(std::string(NSFontAttributeName), UIFont::systemFontOfSize(24), {0, 6});
    // Ranges are a start and a length, so the red covers letters 0 to 2 and the blue letters 3 to
    // 5 of the same line.
    text.addAttribute(std::string(NSForegroundColorAttributeName), UIColor::redColor(), {0, 3});
    text.addAttribute(std::string(NSForegroundColorAttributeName), UIColor::blueColor(), {3, 3});
    label->setAttributedText(foundation::NSAttributedString(text));
    window->addSubview(label);
    ASSERT_TRUE(settle());
    const auto width = label->currentLayout().lines.at(0).width;
    // Also keeps the arithmetic below in range: half is then at least 10, so half - 6 cannot go
    // below zero in an unsigned type.
    ASSERT_GT(width, 20);
    UIGraphicsImageRendererFormat format;
    format.scale = 1;
    auto image = UIGraphicsImageRenderer({120, 40}, format).image([&](const UIGraphicsImageRendererContext&) {
        label->drawHierarchy(label->bounds(), false);
    });
    ASSERT_TRUE(image);
    // Counts the strongly red and strongly blue pixels between two x positions.
    auto inks = [&](std::size_t from, std::size_t to) {
        std::pair<int, int> found{0, 0};
        for (std::size_t y = 0; y < image->pixelHeight(); ++y) {
            for (std::size_t x = from; x < to; ++x) {
                const auto px = image->pixel(x, y);
                // Leaves out the thin edges of the glyphs, where coverage is too low to judge a
                // colour.
                if (px[3] < 128) continue;
                if (px[0] > 180 && px[2] < 90) ++found.first;
                if (px[2] > 180 && px[0] < 90) ++found.second;
            }
        }
        return found;
    };
    // The six letters are alike, so the runs meet in the middle of the line. Six pixels on each
    // side of it are left out, because glyph edges near the border could count for the wrong run.
    const auto half = static_cast<std::size_t>(width / 2);
    const auto left = inks(0, half - 6);
    const auto right = inks(half + 6, static_cast<std::size_t>(width));
    EXPECT_GT(left.first, 0);
    EXPECT_EQ(left.second, 0) << "the first run is red only";
    EXPECT_GT(right.second, 0) << "the second run of the same line is blue";
    EXPECT_EQ(right.first, 0) << "width " << width << " image " << image->pixelWidth();
}

// A truncation whose kept text ended in a space, dropped before the ellipsis, drew the
// ellipsis split at the next run's start: its bytes apart, as replacement glyphs in that
// run's colour.
TEST_F(UIViewDrawing, ATruncatedLinesEllipsisDrawsWholeInItsLastRunsColour) {
    auto font = UIFont::systemFontOfSize(24);
    // Measures "MMM" with an ellipsis, so the real label can be made just wide enough for that and
    // no more.
    auto probe = UILabel::create();
    probe->setFont(font);
    // The three bytes are the UTF-8 form of the ellipsis, U+2026.
    probe->setText(std::string("MMM\xE2\x80\xA6"));
    const auto fits = probe->sizeThatFits({1000, 100}).width;
    auto label = UILabel::create();
    label->setFrame({0, 0, fits + 2, 40});
    foundation::NSMutableAttributedString text(std::string("MMM MMMMMMMMM"));
    text.addAttribute(std::string(NSFontAttributeName), font, {0, 13});
    // The red run has four characters, "MMM" and the space; the blue run has the nine letters
    // after it. Dropping the space leaves the ellipsis at the place where the blue run would
    // begin.
    text.addAttribute(std::string(NSForegroundColorAttributeName), UIColor::redColor(), {0, 4});
    text.addAttribute(std::string(NSForegroundColorAttributeName), UIColor::blueColor(), {4, 9});
    label->setAttributedText(foundation::NSAttributedString(text));
    window->addSubview(label);
    ASSERT_TRUE(settle());
    // Makes sure the case is the intended one: the space is gone and the ellipsis directly follows
    // the kept letters.
    ASSERT_EQ(label->currentLayout().lines.at(0).text, "MMM\xE2\x80\xA6");
    UIGraphicsImageRendererFormat format;
    format.scale = 1;
    auto image = UIGraphicsImageRenderer({fits + 2, 40}, format).image([&](const UIGraphicsImageRendererContext&) {
        label->drawHierarchy(label->bounds(), false);
    });
    ASSERT_TRUE(image);
    // Counted over the whole image, since a stray blue pixel in any place would mean that the
    // ellipsis took the wrong run's colour.
    int red = 0, blue = 0;
    for (std::size_t y = 0; y < image->pixelHeight(); ++y) {
        for (std::size_t x = 0; x < image->pixelWidth(); ++x) {
            const auto px = image->pixel(x, y);
            if (px[3] < 128) continue;
            if (px[0] > 180 && px[2] < 90) ++red;
            if (px[2] > 180 && px[0] < 90) ++blue;
        }
    }
    EXPECT_GT(red, 0);
    EXPECT_EQ(blue, 0) << "nothing of the cut-off blue run is drawn";
}

// A label sized by its fitting height draws its lines as far apart as it measured them: no
// band of empty rows above the first line or below the last.
TEST_F(UIViewDrawing, ALabelDrawsItsParagraphsLineSpacingAsItMeasuresIt) {
    auto label = UILabel::create();
    label->setNumberOfLines(0);
    NSParagraphStyle paragraph;
    paragraph.lineSpacing = 20;
    foundation::NSAttributedStringAttributes attributes;
    attributes[std::string(NSFontAttributeName)] = UIFont::systemFontOfSize(20);
    attributes[std::string(NSParagraphStyleAttributeName)] = paragraph;
    attributes[std::string(NSForegroundColorAttributeName)] = UIColor::blackColor();
    label->setAttributedText(foundation::NSAttributedString(std::string("MMM\nMMM\nMMM"), attributes));
    // Three lines with two gaps, so the height holds three line heights and 2 * 20 points of
    // spacing.
    const auto fitted = label->sizeThatFits({200, 1000});
    label->setFrame({0, 0, 200, fitted.height});
    window->addSubview(label);
    ASSERT_TRUE(settle());
    UIGraphicsImageRendererFormat format;
    format.scale = 1;
    auto image = UIGraphicsImageRenderer({200, fitted.height}, format).image([&](const UIGraphicsImageRendererContext&) {
        label->drawHierarchy(label->bounds(), false);
    });
    ASSERT_TRUE(image);
    // The rows that contain ink, from top to bottom. Each row is listed once, as the search leaves
    // it at the first opaque pixel.
    std::vector<std::size_t> inked;
    for (std::size_t y = 0; y < image->pixelHeight(); ++y)
        for (std::size_t x = 0; x < image->pixelWidth(); ++x)
            if (image->pixel(x, y)[3] > 128) {
                inked.push_back(y);
                break;
            }
    ASSERT_FALSE(inked.empty());
    // Takes the two gaps off the measured height and shares the rest among the three lines.
    const auto lineHeight = (fitted.height - 2 * paragraph.lineSpacing) / 3;
    // Half a line height is allowed, because capitals start somewhat below the top of their line
    // box.
    EXPECT_LT(double(inked.front()), lineHeight / 2) << "the first line starts at the top";
    EXPECT_GT(double(inked.back()), fitted.height - lineHeight / 2) << "the last line ends at the bottom";
    std::size_t widestGap = 0;
    // Counts the empty rows between two neighbours in the list: inked rows 10 and 35 have 24 empty
    // rows between them.
    for (std::size_t i = 1; i < inked.size(); ++i) widestGap = std::max(widestGap, inked[i] - inked[i - 1] - 1);
    EXPECT_GE(double(widestGap), paragraph.lineSpacing) << "the spacing lies between the lines";
}

// An image view wider than its picture draws it unscaled at the edge its content mode names.
TEST_F(UIViewDrawing, AnEdgeContentModeDrawsThePictureUnscaledAtThatEdge) {
    std::vector<std::uint8_t> red;
    // A hundred opaque red pixels, four bytes each, make a picture of 10 by 10.
    for (int i = 0; i < 10 * 10; ++i) red.insert(red.end(), {255, 0, 0, 255});
    struct Case {
        UIViewContentMode mode;
        CGRect inked;  // where the red lands in the 100 × 40 view
    };
    // An axis the mode doesn't name is centred: (40 - 10) / 2 = 15 down for left and right, (100 -
    // 10) / 2 = 45 across for top. The last case stretches the picture over the whole view, to
    // show that the others do not.
    const Case cases[] = {
        {UIViewContentMode::left, {0, 15, 10, 10}},
        {UIViewContentMode::right, {90, 15, 10, 10}},
        {UIViewContentMode::top, {45, 0, 10, 10}},
        {UIViewContentMode::bottomRight, {90, 30, 10, 10}},
        {UIViewContentMode::scaleToFill, {0, 0, 100, 40}},
    };
    for (const auto& c : cases) {
        auto view = std::make_shared<UIImageView>(CGRect{0, 0, 100, 40});
        view->setContentMode(c.mode);
        view->setImage(UIImage::create(10, 10, red));
        window->addSubview(view);
        ASSERT_TRUE(settle());
        UIGraphicsImageRendererFormat format;
        format.scale = 1;
        auto image = UIGraphicsImageRenderer({100, 40}, format).image([&](const UIGraphicsImageRendererContext&) {
            view->drawHierarchy(view->bounds(), false);
        });
        ASSERT_TRUE(image);
        // The null rectangle adds nothing to a union, so the first red pixel alone sets the
        // starting bounds. An empty rectangle at the origin could pull the result towards 0, 0.
        CGRect inked = CGRect::null();
        for (std::size_t y = 0; y < image->pixelHeight(); ++y)
            for (std::size_t x = 0; x < image->pixelWidth(); ++x)
                if (const auto px = image->pixel(x, y); px[3] > 128 && px[0] > 180)
                    inked = inked.unionWith({CGFloat(x), CGFloat(y), 1, 1});
        EXPECT_EQ(inked, c.inked) << static_cast<long>(c.mode);
        // Each case draws its own view, so the old one is taken out before the next is added.
        view->removeFromSuperview();
    }
}

// A bulleted paragraph: its first line starts at the first-line indent, the lines it wraps
// onto start under its text at the head indent, and each line's ink stays within its box.
TEST_F(UIViewDrawing, ALabelDrawsEachLineAtItsParagraphsIndent) {
    auto label = UILabel::create();
    label->setNumberOfLines(0);
    NSParagraphStyle paragraph;
    paragraph.firstLineHeadIndent = 6;
    paragraph.headIndent = 40;
    foundation::NSAttributedStringAttributes attributes;
    attributes[std::string(NSFontAttributeName)] = UIFont::systemFontOfSize(20);
    attributes[std::string(NSParagraphStyleAttributeName)] = paragraph;
    attributes[std::string(NSForegroundColorAttributeName)] = UIColor::blackColor();
    // The line break starts a second paragraph, so the first-line indent has to come back after a
    // wrapped line.
    label->setAttributedText(foundation::NSAttributedString(std::string("MMM MMM MMM MMM\nMMM MMM MMM"), attributes));
    const CGFloat width = 160;
    const auto fitted = label->sizeThatFits({width, 1000});
    label->setFrame({0, 0, width, fitted.height});
    window->addSubview(label);
    ASSERT_TRUE(settle());
    const auto layout = label->currentLayout();
    std::vector<CGFloat> indents;
    for (const auto& line : layout.lines) indents.push_back(line.indent);
    // Stops here if the lines break differently, because the loop below relies on one layout line
    // for each measured indent.
    ASSERT_EQ(indents, (std::vector<CGFloat>{6, 40, 6, 40})) << "each paragraph wraps once";
    UIGraphicsImageRendererFormat format;
    format.scale = 1;
    auto image = UIGraphicsImageRenderer({width, fitted.height}, format).image([&](const UIGraphicsImageRendererContext&) {
        label->drawHierarchy(label->bounds(), false);
    });
    ASSERT_TRUE(image);
    // The block of lines is centred vertically in the label, so the first line starts after half
    // of any height left over.
    CGFloat top = (fitted.height - layout.size.height) / 2;
    for (std::size_t n = 0; n < layout.lines.size(); ++n) {
        const auto& line = layout.lines[n];
        // Starts with the bounds turned inside out, so the first inked pixel sets both. A line
        // without ink keeps left at the image's width and fails the check on its start.
        std::size_t left = image->pixelWidth(), right = 0;
        for (auto y = std::size_t(top); y < std::size_t(top + line.height) && y < image->pixelHeight(); ++y)
            for (std::size_t x = 0; x < image->pixelWidth(); ++x)
                if (image->pixel(x, y)[3] > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GE(double(left), line.indent) << "line " << n;
        // The ink may begin up to four points after the indent, since a letter has some blank
        // space at its side.
        EXPECT_LT(double(left), line.indent + 4) << "line " << n;
        EXPECT_LE(double(right), line.indent + line.width + 1) << "line " << n;
        // Moves to the top of the next line's box: this line's height and the gap after it.
        top += line.height + layout.lineSpacing;
    }
}

// A text measurer of known widths for one test; the font's own comes back after it.
struct MeasurerInstalled {
    // The measurer is global, so it affects text laid out while this object lives. Keep the object
    // in a named variable for the whole test; a temporary would end at its own statement.
    explicit MeasurerInstalled(std::shared_ptr<coretext::TextMeasurer> measurer) {
        coretext::TextMeasurer::install(std::move(measurer));
    }
    // Runs when an ASSERT leaves the test early too, so later tests don't measure with the fixed
    // widths.
    ~MeasurerInstalled() { coretext::TextMeasurer::install(nullptr); }
    // Not copyable, because the first copy to end would take the measurer away while the other is
    // still in use.
    MeasurerInstalled(const MeasurerInstalled&) = delete;
    MeasurerInstalled& operator=(const MeasurerInstalled&) = delete;
};

// A text view of `text` that only shows it, 100 pt high, put in `window`.
std::shared_ptr<UITextView> readOnlyTextViewIn(UIView& window, const foundation::NSAttributedString& text,
                                               CGFloat width) {
    auto textView = UITextView::create({0, 0, width, 100});
    // Makes it a view for reading, the state in which the link tests below look up taps.
    textView->setEditable(false);
    textView->setAttributedText(text);
    window.addSubview(textView);
    return textView;
}

// A tap in a wrapped line's indent misses the link drawn after it; a tap on the link finds it.
TEST_F(UIViewDrawing, ATextViewFindsALinkOnAnIndentedLineWhereItIsDrawn) {
    const MeasurerInstalled measurer(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
    NSParagraphStyle paragraph;
    paragraph.headIndent = 50;
    foundation::NSAttributedStringAttributes plain;
    plain[std::string(NSFontAttributeName)] = UIFont::systemFontOfSize(17);
    plain[std::string(NSParagraphStyleAttributeName)] = paragraph;
    auto linked = plain;
    linked[std::string(NSLinkAttributeName)] = *foundation::URL::create("https://example.invalid/report");
    foundation::NSMutableAttributedString text;
    // With 14 characters the text needs 140 points and the view has 130 at most, so "cccc" wraps
    // and starts at the head indent of 50.
    text.appendAttributedString(foundation::NSAttributedString(std::string("aaaa bbbb "), plain));
    text.appendAttributedString(foundation::NSAttributedString(std::string("cccc"), linked));
    auto textView = readOnlyTextViewIn(*window, text, 130);
    ASSERT_TRUE(settle());
    auto label = textView->displayLabel();
    const auto layout = label->currentLayout();
    ASSERT_EQ(layout.lines.size(), 2u) << "label " << label->bounds().width() << " wide";
    ASSERT_EQ(layout.lines[1].text, "cccc");
    // The middle of the second line in the label's coordinates: half the free height, then the
    // first line and the gap, then half of the second line.
    const CGFloat secondLine = (label->bounds().height() - layout.size.height) / 2 + layout.lines[0].height +
                               layout.lineSpacing + layout.lines[1].height / 2;
    auto linkAt = [&](CGFloat x) { return textView->linkAtPoint(label->convertPointToView({x, secondLine}, textView)); };
    EXPECT_FALSE(linkAt(20)) << "in the indent";
    // The linked letters run from 50 to 90, so 55 falls on the first of them.
    auto hit = linkAt(55);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first.absoluteString(), "https://example.invalid/report");
    // This is x 95, five points after the last linked letter.
    EXPECT_FALSE(linkAt(50 + 40 + 5)) << "past the line's end";
}

// A line that mixes fonts places a tap by the widths its runs draw at, not by the first run's font.
TEST_F(UIViewDrawing, ATextViewFindsALinkSetInALargerFontThanTheTextBeforeIt) {
    // The table has no entries, so letters use the default width of 10, which grows with the font:
    // 10 at 16 points and 20 at 32 points.
    const MeasurerInstalled measurer(
        std::make_shared<coretext::TableTextMeasurer>(std::map<std::string, CGFloat, std::less<>>{}, 10, 20));
    foundation::NSAttributedStringAttributes plain;
    plain[std::string(NSFontAttributeName)] = UIFont::systemFontOfSize(16);
    auto linked = plain;
    linked[std::string(NSFontAttributeName)] = UIFont::systemFontOfSize(32);
    linked[std::string(NSLinkAttributeName)] = *foundation::URL::create("https://example.invalid/terms");
    foundation::NSMutableAttributedString text;
    text.appendAttributedString(foundation::NSAttributedString(std::string("aa"), plain));
    text.appendAttributedString(foundation::NSAttributedString(std::string("bb"), linked));
    auto textView = readOnlyTextViewIn(*window, text, 300);
    ASSERT_TRUE(settle());
    auto label = textView->displayLabel();
    const auto layout = label->currentLayout();
    ASSERT_EQ(layout.lines.size(), 1u);
    const CGFloat middle = label->bounds().height() / 2;
    auto linkAt = [&](CGFloat x) { return textView->linkAtPoint(label->convertPointToView({x, middle}, textView)); };
    EXPECT_FALSE(linkAt(15)) << "on the plain text, 10 pt a letter";
    // Past the two plain letters (20) and the first linked one (20), then 15 into the second. If
    // both runs were measured at 10 a letter, the line would end at 40 and this tap would miss.
    auto hit = linkAt(20 + 20 + 15);
    ASSERT_TRUE(hit) << "on the second linked letter, 20 pt a letter";
    EXPECT_EQ(hit->first.absoluteString(), "https://example.invalid/terms");
}

// A positive tail indent ends lines that far from the leading margin; zero or negative, that far
// back from the trailing one.
TEST_F(UIViewDrawing, TailIndentEndsLinesAsTheParagraphStyleMeasuresIt) {
    const MeasurerInstalled measurer(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
    struct Case {
        CGFloat tailIndent;
        CGFloat maxWidth;
        std::size_t lines;
    };
    // The text is 9 * 10 = 90 wide. In 100 points a tail indent of -30 leaves 70 and one of 50
    // leaves 50, so both wrap. An indent of 200 cannot widen the line past 100. A width of 0 sets
    // no limit, so there just the positive indent wraps the text.
    for (const auto& c : {Case{0, 100, 1}, Case{-30, 100, 2}, Case{50, 100, 2}, Case{200, 100, 1}, Case{50, 0, 2},
                          Case{0, 0, 1}}) {
        NSParagraphStyle paragraph;
        paragraph.tailIndent = c.tailIndent;
        foundation::NSAttributedStringAttributes attributes;
        attributes[std::string(NSFontAttributeName)] = UIFont::systemFontOfSize(17);
        attributes[std::string(NSParagraphStyleAttributeName)] = paragraph;
        const auto layout = layoutAttributedString(foundation::NSAttributedString(std::string("aaaa bbbb"), attributes),
                                                   c.maxWidth, 0, NSLineBreakMode::byWordWrapping);
        EXPECT_EQ(layout.lines.size(), c.lines) << "tail indent " << c.tailIndent << " in " << c.maxWidth;
    }
}

TEST_F(UIViewDrawing, FixedMeasurerGivesLabelsHandComputedSizes) {
    // Ten points a character and 20 a line, so sizes are plain products: 11 characters make 110 by
    // 20.
    coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
    auto label = UILabel::create();
    label->setText("Haus am See");
    EXPECT_EQ(label->intrinsicContentSize(), (CGSize{110, 20}));
    label->setNumberOfLines(2);
    EXPECT_EQ(label->sizeThatFits({75, 100}), (CGSize{70, 40}));  // "Haus am" / "See"
    label->setNumberOfLines(1);
    // 75 points hold seven characters, so six letters are kept and the ellipsis is the seventh.
    label->setFrame({0, 0, 75, 20});
    EXPECT_EQ(label->currentLayout().lines.at(0).text, "Haus a\u2026");
    // A text longer than its set lines ends its last line in the ellipsis.
    label->setNumberOfLines(2);
    // The first line breaks at the space after "Haus am". The rest is too long for the second
    // line, which keeps six characters and the ellipsis.
    label->setText("Haus am See mit Garten");
    label->setFrame({0, 0, 75, 40});
    ASSERT_EQ(label->currentLayout().lines.size(), 2u);
    EXPECT_EQ(label->currentLayout().lines.at(0).text, "Haus am");
    EXPECT_EQ(label->currentLayout().lines.at(1).text, "See mi\u2026");
    EXPECT_EQ(sizeWithAttributes("abc", {}), (CGSize{30, 20}));
    // Installing null brings back the usual measuring.
    coretext::TextMeasurer::install(nullptr);
}

TEST_F(UIViewDrawing, EverySymbolTheSystemAsksForResolvesToAGlyph) {
    // The names the system's code and the platform's own views ask for.
    const char* const names[] = {
        "arrow.clockwise",
        "arrow.up.forward.app",
        "bed.double",
        "bell",
        "bookmark",
        "camera",
        "checkmark",
        "checkmark.circle.fill",
        "chevron.backward",
        "chevron.forward",
        "chevron.right",
        "circle",
        "circle.fill",
        "dollarsign.circle",
        "ellipsis",
        "envelope",
        "exclamationmark.bubble",
        "eye",
        "eyeglasses",
        "heart",
        "heart.fill",
        "info.circle",
        "largecircle.fill.circle",
        "list.bullet",
        "location",
        "magnifyingglass",
        "mappin.and.ellipse",
        "message",
        "minus",
        "pencil",
        "phone",
        "plus",
        "plus.circle",
        "signature",
        "square.and.arrow.up",
        "trash",
        "xmark",
        "xmark.circle.fill",
    };
    // The trace puts the symbol's name into a failure message, as the checks are the same for each
    // one.
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto image = UIImage::systemName(name);
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->isSymbolImage());
        EXPECT_GT(image->size().width, 4);
        EXPECT_GT(image->size().height, 10);
        // The size told before the glyph is drawn is the drawing's.
        EXPECT_EQ(image->rgba().size(), image->pixelWidth() * image->pixelHeight() * 4);
        // Some glyph is drawn: not an empty box.
        auto pixels = image->renderedPixels(UIColor::blackColor());
        std::size_t inked = 0;
        // Alpha is the fourth byte of each pixel, so the loop starts at 3 and steps by 4. It
        // counts the pixels that are more than half covered.
        for (std::size_t i = 3; i < pixels.size(); i += 4) inked += pixels[i] > 128 ? 1 : 0;
        EXPECT_GT(inked, 10u);
    }
    // An empty and a filled circle differ.
    EXPECT_NE(UIImage::systemName("circle")->renderedPixels(std::nullopt),
              UIImage::systemName("circle.fill")->renderedPixels(std::nullopt));
}

// A template image takes its tint's colour in every pixel and keeps its own coverage,
// scaled by the tint's alpha and rounded to the nearest step; an original keeps its pixels.
TEST_F(UIViewDrawing, ATintedTemplateTakesTheTintsColourAndScalesEachPixelsAlpha) {
    // Four pixels with different colours and the alphas 0, 1, 128 and 255, which cover both ends
    // of the range and its middle.
    const std::vector<std::uint8_t> rgba = {10, 20, 30, 0, 40, 50, 60, 1, 70, 80, 90, 128, 1, 2, 3, 255};
    auto original = UIImage::create(2, 2, rgba);
    ASSERT_TRUE(original);
    const UIColor tint(0.2, 0.5, 1.0, 0.3);
    // An image made from bytes is not a template by default, so the tint has no effect on it.
    EXPECT_EQ(original->renderedPixels(tint), rgba);
    const auto tinted = original->withRenderingMode(UIImageRenderingMode::alwaysTemplate)->renderedPixels(tint);
    // 0.2 * 255 = 51, 0.5 * 255 = 127.5 rounds up; 1 * 0.3, 128 * 0.3 and 255 * 0.3 are 0.3, 38.4 and 76.5.
    EXPECT_EQ(tinted, (std::vector<std::uint8_t>{51, 128, 255, 0, 51, 128, 255, 0, 51, 128, 255, 38, 51, 128, 255, 77}));
}

TEST_F(UIViewDrawing, SymbolImagesAreSharedTintedAndUnknownNamesNull) {
    EXPECT_FALSE(UIImage::systemName("no.such.symbol"));
    auto heart = UIImage::systemName("heart.fill");
    ASSERT_TRUE(heart);
    // Compares pointers: asking twice for the same symbol gives the same object. A configuration
    // makes it a different image, which is shared in the same way.
    EXPECT_EQ(UIImage::systemName("heart.fill"), heart);
    auto medium = UIImageSymbolConfiguration::configurationWithPointSize(17, UIImageSymbolWeight::medium);
    auto heartMedium = UIImage::systemName("heart.fill", medium);
    EXPECT_NE(heartMedium, heart);
    EXPECT_EQ(UIImage::systemName("heart.fill", medium), heartMedium);
    EXPECT_TRUE(heart->isTemplate());
    EXPECT_FALSE(heart->withRenderingMode(UIImageRenderingMode::alwaysOriginal)->isTemplate());
    // The list of names and the lookup must agree, so each listed name has to give an image.
    for (const auto& name : UIImage::systemNames()) EXPECT_TRUE(UIImage::systemName(name)) << name;
    // A copy made before the symbol is first drawn shows the same glyph.
    auto star = UIImage::systemName("star", UIImageSymbolConfiguration::configurationWithPointSize(31));
    ASSERT_TRUE(star);
    // The copy is taken before either image has been drawn, and it is also the first of the two
    // whose bytes are needed.
    auto starCopy = star->withRenderingMode(UIImageRenderingMode::alwaysOriginal);
    EXPECT_EQ(starCopy->rgba(), star->rgba());
    EXPECT_TRUE(std::any_of(starCopy->rgba().begin(), starCopy->rgba().end(), [](auto byte) { return byte > 128; }));

    auto view = UIImageView::create(heart);
    view->setTintColor(UIColor::redColor());
    window->addSubview(view);
    auto contents = view->layer()->contents();
    ASSERT_TRUE(contents);
    bool red = false;
    for (std::size_t i = 0; i + 3 < contents->rgba().size(); i += 4) {
        // Looks for an opaque pixel with full red and no green, which shows that the tint reached
        // the layer's contents.
        red = red || (contents->rgba()[i] == 255 && contents->rgba()[i + 3] == 255 && contents->rgba()[i + 1] == 0);
    }
    EXPECT_TRUE(red);
    // The view's natural size is the symbol's own size, which the tint leaves unchanged.
    EXPECT_EQ(view->intrinsicContentSize(), heart->size());
}

TEST_F(UIViewDrawing, ATemplateImageIsTintedAnewWhenItsViewJoinsADarkWindowOrATintedSuperview) {
    // The colour of the opaque pixels of the layer's contents (they are all one colour for a template).
    auto inkOf = [](const UIImageView& view) -> std::optional<std::array<int, 3>> {
        auto contents = view.layer()->contents();
        if (!contents) return std::nullopt;
        const auto& rgba = contents->rgba();
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (rgba[i + 3] == 255) return std::array<int, 3>{rgba[i], rgba[i + 1], rgba[i + 2]};
        return std::nullopt;
    };
    // Set before the views are made, so the dark traits are already there when a view joins.
    window->setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    ASSERT_TRUE(settle());
    auto symbol = UIImage::systemName("heart.fill");
    ASSERT_TRUE(symbol);

    // Made outside any window, where the dynamic tint resolves light (black).
    auto view = UIImageView::create(symbol);
    // The first colour is for light and the second for dark.
    view->setTintColor(UIColor::dynamic(UIColor::blackColor(), UIColor::whiteColor()));
    EXPECT_EQ(inkOf(*view), (std::array<int, 3>{0, 0, 0}));
    window->addSubview(view);
    // Read straight after joining, without settling: the image is tinted anew as part of
    // addSubview and not at the next display pass.
    EXPECT_EQ(inkOf(*view), (std::array<int, 3>{255, 255, 255}));

    // No tint of its own: it takes the tint of the superview it joins, and of the next one.
    auto plain = UIImageView::create(symbol);
    auto red = UIView::create({0, 0, 100, 100});
    red->setTintColor(UIColor::redColor());
    // This superview is in no window, so a tint is inherited from the superview alone.
    red->addSubview(plain);
    EXPECT_EQ(inkOf(*plain), (std::array<int, 3>{255, 0, 0}));
    auto green = UIView::create({0, 0, 100, 100});
    green->setTintColor(UIColor::greenColor());
    window->addSubview(green);
    // Adding the view here also moves it out of the red one, and its tint has to follow.
    green->addSubview(plain);
    EXPECT_EQ(inkOf(*plain), (std::array<int, 3>{0, 255, 0}));
}

TEST_F(UIViewDrawing, IndicatorEffectViewAndFeedback) {
    auto spinner = UIActivityIndicatorView::create();
    // A spinner hides itself while it is not animating, from its creation on.
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(UIActivityIndicatorView::create(UIActivityIndicatorViewStyle::large)->intrinsicContentSize(),
              (CGSize{37, 37}));

    auto blur = UIVisualEffectView::create(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::dark));
    blur->setFrame({0, 0, 100, 50});
    // The content view fills the effect view and follows its frame without a layout call in
    // between.
    EXPECT_EQ(blur->contentView()->frame(), (CGRect{0, 0, 100, 50}));
    // The dark style shows as a dark background colour on the layer, so a low red value is enough
    // to recognise it.
    EXPECT_LT(blur->layer()->backgroundColor()->red, 0.2);

    // Feedback has no visible result, so it is checked through a log, with one entry for each call
    // in the order made.
    UIImpactFeedbackGenerator(UIImpactFeedbackStyle::light).impactOccurred();
    UINotificationFeedbackGenerator().notificationOccurred(UINotificationFeedbackType::success);
    AudioServicesPlaySystemSound(1157);
    EXPECT_EQ(recordedFeedback(), (std::vector<std::string>{"impact light", "notification success", "sound 1157"}));
}

TEST_F(UIViewDrawing, AnEffectViewKeepsItsWashWhenItJoinsAWindowOfTheSameTraits) {
    // The blur is put in a holder outside the window first, so it joins together with its
    // superview and not by a direct addSubview.
    auto holder = UIView::create(window->bounds());
    auto blur = UIVisualEffectView::create(UIBlurEffect::effectWithStyle(UIBlurEffectStyle::dark));
    blur->setFrame(holder->bounds());
    holder->addSubview(blur);
    window->addSubview(holder);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(blur->layer()->backgroundColor().has_value()) << "joining the window cleared the wash";
    EXPECT_LT(blur->layer()->backgroundColor()->red, 0.2);
    // Taking the effect away must clear the colour, which shows that the wash checked above came
    // from the effect.
    blur->setEffect(std::nullopt);
    EXPECT_FALSE(blur->layer()->backgroundColor().has_value());
}

}  // namespace
