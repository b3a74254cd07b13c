#include <gtest/gtest.h>

#include <any>

#include "Platform/CoreText/CTFontManager.hpp"
#include "QuelmoApp/Classes/Core/Text/QMAttributedString.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"

using quelmoapp::QMAttributedString;
using quelmoapp::styled;
using Style = quelmoapp::QMAttributedString::Style;
using uikit::UIColor;
using uikit::UIFont;
using uikit::UIFontTextStyle;

namespace {

class QMAttributedStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)coretext::CTFontManagerRegisterFontsForURL(
            foundation::URL::fileURLWithPath(quelmo::test::binaryDirectory() + "/Fonts/OpenSans-Semibold.ttf"),
            coretext::CTFontManagerScope::process);
        quelmoapptest::useApplicationMainBundle();
        uikit::UITraitCollection::setSystemContentSizeCategory(uikit::UIContentSizeCategory::large);
    }
    void TearDown() override {
        uikit::UITraitCollection::setSystemContentSizeCategory(uikit::UIContentSizeCategory::large);
    }

    static const foundation::NSAttributedStringAttributes& attributesOfRun(const QMAttributedString& text,
                                                                          std::size_t run) {
        return text.rawValue().runs().at(run).attributes;
    }
    template <class T>
    static std::optional<T> attribute(const QMAttributedString& text, std::size_t run, std::string_view name) {
        const auto& attributes = attributesOfRun(text, run);
        auto found = attributes.find(name);
        if (found == attributes.end()) return std::nullopt;
        return std::any_cast<T>(found->second);
    }
    /// The text of each run, to see where the pieces begin and end.
    static std::vector<std::string> runTexts(const QMAttributedString& text) {
        std::vector<std::string> texts;
        for (const auto& run : text.rawValue().runs()) texts.push_back(run.text);
        return texts;
    }
};

}  // namespace

TEST_F(QMAttributedStringTest, LiteralTextCarriesNoAttributes) {
    QMAttributedString plain = "3 rooms";
    EXPECT_EQ(plain.rawValue().string(), "3 rooms");
    auto joined = QMAttributedString::interpolated("3 ", std::string("rooms"), std::string_view(" left"));
    EXPECT_EQ(joined.rawValue().string(), "3 rooms left");
    for (const auto& run : joined.rawValue().runs()) EXPECT_TRUE(run.attributes.empty()) << run.text;
    auto noStyles = QMAttributedString::interpolated("A ", styled("B", {}));
    for (const auto& run : noStyles.rawValue().runs()) EXPECT_TRUE(run.attributes.empty()) << run.text;
}

TEST_F(QMAttributedStringTest, StylesOfAPieceMergeInOrderWithTheLaterOneOfAnAttributeWinning) {
    uikit::NSParagraphStyle centred;
    centred.alignment = uikit::NSTextAlignment::center;
    auto bold = UIFont::boldSystemFontOfSize(20);
    auto text = QMAttributedString::interpolated(
        "Price: ",
        styled("CHF 1'200", {Style::color(UIColor::redColor()), Style::bgColor(UIColor::yellowColor()),
                             Style::color(UIColor::blueColor()), Style::font(bold), Style::paragraph(centred)}),
        " per month");
    EXPECT_EQ(text.rawValue().string(), "Price: CHF 1'200 per month");
    ASSERT_EQ(runTexts(text), (std::vector<std::string>{"Price: ", "CHF 1'200", " per month"}));
    EXPECT_TRUE(attributesOfRun(text, 0).empty());
    EXPECT_TRUE(attributesOfRun(text, 2).empty());
    EXPECT_EQ(attributesOfRun(text, 1).size(), 4u);
    EXPECT_EQ(attribute<UIColor>(text, 1, uikit::NSForegroundColorAttributeName), UIColor::blueColor());
    EXPECT_EQ(attribute<UIColor>(text, 1, uikit::NSBackgroundColorAttributeName), UIColor::yellowColor());
    EXPECT_EQ(attribute<uikit::UIFontPtr>(text, 1, uikit::NSFontAttributeName), bold);
    EXPECT_EQ(attribute<uikit::NSParagraphStyle>(text, 1, uikit::NSParagraphStyleAttributeName)->alignment,
              uikit::NSTextAlignment::center);

    // A brand font after a font replaces it, and the other way round.
    auto brandLast = QMAttributedString::interpolated(
        styled("Headline", {Style::font(bold), Style::qmFont(UIFontTextStyle::headline)}));
    EXPECT_EQ((*attribute<uikit::UIFontPtr>(brandLast, 0, uikit::NSFontAttributeName))->fontName(), "OpenSans-Semibold");
    auto fontLast = QMAttributedString::interpolated(
        styled("Headline", {Style::qmFont(UIFontTextStyle::headline), Style::font(bold)}));
    EXPECT_EQ(attribute<uikit::UIFontPtr>(fontLast, 0, uikit::NSFontAttributeName), bold);
}

TEST_F(QMAttributedStringTest, AttributedPiecesAndJoinedValuesKeepTheirOwnAttributes) {
    foundation::NSAttributedString linked(
        "the listing", {{std::string(uikit::NSLinkAttributeName), std::string("https://listing.test/1")}});
    auto red = QMAttributedString::interpolated(styled("Sold", {Style::color(UIColor::redColor())}));
    auto sentence = QMAttributedString::interpolated("See ", linked, ": ", red);
    ASSERT_EQ(runTexts(sentence), (std::vector<std::string>{"See ", "the listing", ": ", "Sold"}));
    EXPECT_EQ(attribute<std::string>(sentence, 1, uikit::NSLinkAttributeName), "https://listing.test/1");
    EXPECT_EQ(attribute<UIColor>(sentence, 3, uikit::NSForegroundColorAttributeName), UIColor::redColor());

    auto withEmpty = QMAttributedString() + red;
    ASSERT_EQ(runTexts(withEmpty), std::vector<std::string>{"Sold"});
    EXPECT_EQ(attribute<UIColor>(withEmpty, 0, uikit::NSForegroundColorAttributeName), UIColor::redColor());

    auto both = red + QMAttributedString(" since May");
    ASSERT_EQ(runTexts(both), (std::vector<std::string>{"Sold", " since May"}));
    EXPECT_EQ(attribute<UIColor>(both, 0, uikit::NSForegroundColorAttributeName), UIColor::redColor());
    EXPECT_TRUE(attributesOfRun(both, 1).empty());
    EXPECT_EQ(red.rawValue().string(), "Sold");  // the operands stay as they were
}

TEST_F(QMAttributedStringTest, ABrandFontPieceTakesTheTextSizeOfTheMomentItIsBuilt) {
    auto before = QMAttributedString::interpolated(styled("12 results", {Style::qmFont(UIFontTextStyle::headline)}));
    uikit::UITraitCollection::setSystemContentSizeCategory(uikit::UIContentSizeCategory::accessibilityExtraLarge);
    auto after = QMAttributedString::interpolated(styled("12 results", {Style::qmFont(UIFontTextStyle::headline)}));

    auto fontBefore = *attribute<uikit::UIFontPtr>(before, 0, uikit::NSFontAttributeName);
    auto fontAfter = *attribute<uikit::UIFontPtr>(after, 0, uikit::NSFontAttributeName);
    EXPECT_EQ(fontBefore->fontName(), "OpenSans-Semibold");
    EXPECT_EQ(fontBefore->pointSize(), 17);
    EXPECT_EQ(fontAfter->fontName(), "OpenSans-Semibold");
    EXPECT_GT(fontAfter->pointSize(), fontBefore->pointSize());
    EXPECT_EQ((*attribute<uikit::UIFontPtr>(before, 0, uikit::NSFontAttributeName))->pointSize(), 17);
}
