// Measuring text is kept by what it depends on: the same text, fonts, options and measurer are
// measured once, and any change of them is measured anew and gives what a first measurement gives.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "Platform/CoreText/TextMeasurer.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/Tests/UIKitFixture.hpp"
#include "Platform/UIKit/UIButton.hpp"
#include "Platform/UIKit/UILabel.hpp"

namespace uikit::test {
namespace {

// Each byte advances half the point size, a little more in a face of a longer name (a bold face);
// a line is 1.25 point sizes high. Counts what it is asked.
class CountingMeasurer final : public coretext::TextMeasurer {
public:
    // The name's length modulo 16 adds 0 to 15 sixty-fourths, so a name of 16 letters adds
    // nothing. A name of 10 letters at 20 points gives 20 * (0.5 + 10/64) = 13.125 per byte.
    CGFloat width(std::string_view text, const coretext::CTFont& font) const override {
        ++widths;
        const auto faceShare = static_cast<CGFloat>(font.postScriptName().size() % 16) / 64;
        return static_cast<CGFloat>(text.size()) * font.pointSize() * (0.5 + faceShare);
    }
    CGFloat lineHeight(const coretext::CTFont& font) const override { return font.pointSize() * 1.25; }
    // Mutable because width() is const yet has to count. Line heights are not counted.
    mutable std::atomic<int> widths{0};
};

// Puts a new measurer, with its count at zero, in place for one scope and takes it out at the end.
// Copying is forbidden because the copy's destructor would take the measurer out while the
// original still needs it.
struct CountingMeasurerInstalled {
    CountingMeasurerInstalled() : measurer(std::make_shared<CountingMeasurer>()) {
        coretext::TextMeasurer::install(measurer);
    }
    ~CountingMeasurerInstalled() { coretext::TextMeasurer::install(nullptr); }
    CountingMeasurerInstalled(const CountingMeasurerInstalled&) = delete;
    CountingMeasurerInstalled& operator=(const CountingMeasurerInstalled&) = delete;
    std::shared_ptr<CountingMeasurer> measurer;
};

class UITextMeasurement : public UIKitTest {};

std::shared_ptr<UILabel> wrappingLabel(const std::string& text) {
    auto label = UILabel::create();
    label->setText(text);
    // Zero means no limit on lines, so the width offered decides how the text wraps and how high
    // it gets.
    label->setNumberOfLines(0);
    label->setFont(UIFont::systemFontOfSize(20));
    return label;
}

TEST_F(UITextMeasurement, TheSameTextFontAndWidthAreMeasuredOnceForEveryLabelAndButtonThatShowsThem) {
    CountingMeasurerInstalled installed;
    auto first = wrappingLabel("kept measurements of a label");
    const auto size = first->sizeThatFits({100, 0});
    const int measured = installed.measurer->widths;
    // Guards the comparisons below: if nothing had been measured here, an unchanged count would
    // say nothing.
    ASSERT_GT(measured, 0);
    EXPECT_EQ(first->sizeThatFits({100, 0}), size);
    // A different label with equal text, font and options, so the kept result cannot belong to a
    // single label.
    EXPECT_EQ(wrappingLabel("kept measurements of a label")->sizeThatFits({100, 0}), size);
    // A colour or an alignment moves no line.
    first->setTextColor(UIColor::systemRedColor());
    first->setTextAlignment(NSTextAlignment::center);
    EXPECT_EQ(first->sizeThatFits({100, 0}), size);
    // Checked once for all the repeated calls above, since a single new measurement in any of them
    // would raise the count.
    EXPECT_EQ(installed.measurer->widths, measured);

    auto button = UIButton::create();
    button->setTitle("Continue", UIControlStateNormal);
    const auto buttonSize = button->intrinsicContentSize();
    const int afterButton = installed.measurer->widths;
    EXPECT_EQ(button->intrinsicContentSize(), buttonSize);
    EXPECT_EQ(installed.measurer->widths, afterButton);
}

// Each change is measured anew, and its size is what the same label gives under a measurer that
// has measured nothing yet.
TEST_F(UITextMeasurement, AnyChangeOfTextAttributesFontLineBreakingLinesOrWidthIsMeasuredAnew) {
    // A change acts on the label or on the width offered to it, which is why it gets both.
    struct Case {
        const char* change;
        std::function<void(UILabel&, CGFloat& width)> apply;
    };
    const std::vector<Case> cases = {
        {"text", [](UILabel& l, CGFloat&) { l.setText("another text of the label"); }},
        {"font", [](UILabel& l, CGFloat&) { l.setFont(UIFont::systemFontOfSize(14)); }},
        {"font weight", [](UILabel& l, CGFloat&) { l.setFont(UIFont::boldSystemFontOfSize(20)); }},
        {"line break mode", [](UILabel& l, CGFloat&) { l.setLineBreakMode(NSLineBreakMode::byCharWrapping); }},
        {"number of lines", [](UILabel& l, CGFloat&) { l.setNumberOfLines(1); }},
        {"width", [](UILabel&, CGFloat& width) { width = 60; }},
        {"attributed fonts",
         [](UILabel& l, CGFloat&) {
             // The characters are the same as in the plain label; only the font of the second part
             // differs, so a match on text alone would give the wrong size.
             foundation::NSMutableAttributedString text;
             text.appendAttributedString(foundation::NSAttributedString(
                 "kept measurements ", {{std::string(NSFontAttributeName), UIFont::systemFontOfSize(20)}}));
             text.appendAttributedString(foundation::NSAttributedString(
                 "of a label", {{std::string(NSFontAttributeName), UIFont::systemFontOfSize(30)}}));
             l.setAttributedText(text);
         }},
        {"paragraph indent",
         [](UILabel& l, CGFloat&) {
             // Text and font size stay as they were, leaving the indent and line spacing to make
             // the difference.
             NSParagraphStyle paragraph;
             paragraph.headIndent = 30;
             paragraph.lineSpacing = 4;
             l.setAttributedText(foundation::NSAttributedString(
                 "kept measurements of a label", {{std::string(NSFontAttributeName), UIFont::systemFontOfSize(20)},
                                                  {std::string(NSParagraphStyleAttributeName), paragraph}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        CGFloat width = 100;
        // Declared outside the block so that both sizes outlive the first measurer and can be
        // compared at the end.
        CGSize changed, fresh;
        int measuredBefore = 0;
        {
            // The block ends this measurer before the next is installed; its destructor would
            // otherwise take out the later one.
            CountingMeasurerInstalled installed;
            auto label = wrappingLabel("kept measurements of a label");
            const auto before = label->sizeThatFits({width, 0});
            measuredBefore = installed.measurer->widths;
            c.apply(*label, width);
            changed = label->sizeThatFits({width, 0});
            EXPECT_GT(installed.measurer->widths, measuredBefore);
            // A change must also alter the size, or an outdated result would pass unnoticed.
            EXPECT_NE(changed, before);
        }
        CountingMeasurerInstalled installed;
        auto label = wrappingLabel("kept measurements of a label");
        // The width case writes its 60 here the second time, while `width` still holds the 60 from
        // the first pass, so both sizes are measured at the same width.
        CGFloat ignored = 100;
        c.apply(*label, ignored);
        fresh = label->sizeThatFits({width, 0});
        EXPECT_EQ(changed, fresh);
    }
}

// A measurer put in place after a measurement answers the next one.
TEST_F(UITextMeasurement, AnotherMeasurerMeasuresAnew) {
    // The same label is used for both measurements and never altered, so only the measurer can
    // account for a new result.
    auto label = wrappingLabel("measured twice");
    CGSize first;
    {
        CountingMeasurerInstalled installed;
        first = label->sizeThatFits({500, 0});
    }
    coretext::TextMeasurer::install(std::make_shared<coretext::FixedAdvanceTextMeasurer>(10, 20));
    const auto second = label->sizeThatFits({500, 0});
    coretext::TextMeasurer::install(nullptr);
    // One line at 20 points is 20 * 1.25 = 25 high under the counting measurer.
    EXPECT_EQ(first.height, 25);
    // Fourteen characters at 10 each make 140, and the line height is the 20 given to the second
    // measurer, so the old height of 25 would show at once.
    EXPECT_EQ(second, (CGSize{140, 20}));
}

}  // namespace
}  // namespace uikit::test
