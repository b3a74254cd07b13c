/*
 * Checks how a form styling definition answers for a control style: with a font, a text colour and
 * a set of attributes. One test loads the styling shipped in the main bundle, the others build a
 * definition from a dictionary in the test. A lookup goes from the style to a font identifier,
 * from there to a font entry, and through that entry's colour identifier to a colour, so each link
 * can fail alone. The fixture registers the font files before each test, since the font checks
 * need the family to be known to the process.
 */
#include <gtest/gtest.h>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Extensions/UIColor+Quelmo.hpp"
#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCFormViewController/QMUIVCFormStylingDefinition.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/FormTestSupport.hpp"

using namespace formtest;
using qmuiviewcontrollers::QMUIVCFormStylingDefinition;

class FormStyling : public ::testing::Test {
protected:
    // A face that fails to register is a fatal failure here, so GoogleTest skips the test body and
    // no misleading font mismatch is reported.
    void SetUp() override {
        prepareFormProcess("de");
        // The light face first, as the installed faces may come: a name must still give its own face.
        for (const char* file : {"OpenSans-Light.ttf", "OpenSans-Regular.ttf", "OpenSans-Semibold.ttf"}) {
            auto registered = coretext::CTFontManagerRegisterFontsForURL(
                foundation::URL::fileURLWithPath(quelmo::test::binaryDirectory() + "/Fonts/" + file),
                coretext::CTFontManagerScope::process);
            ASSERT_TRUE(registered.ok()) << file;
        }
    }
};

TEST_F(FormStyling, TheShippedStylingGivesEveryControlAFontAndAColour) {
    auto definition = QMUIVCFormStylingDefinition::loadFromBundle();
    ASSERT_NE(definition, nullptr);
    for (auto style :
         {qmuiviewcontrollers::QMUIVCFormControlStyleLabel, qmuiviewcontrollers::QMUIVCFormControlStyleValue,
          qmuiviewcontrollers::QMUIVCFormControlStyleButton,
          qmuiviewcontrollers::QMUIVCFormControlStyleSegmentedControl,
          qmuiviewcontrollers::QMUIVCFormControlStyleTextField, qmuiviewcontrollers::QMUIVCFormControlStyleValueField,
          qmuiviewcontrollers::QMUIVCFormControlStyleTextView,
          qmuiviewcontrollers::QMUIVCFormControlStylePlaceholderView}) {
        auto font = definition->fontForControlStyle(style);
        // Fatal, because the next line dereferences the font.
        ASSERT_NE(font, nullptr) << style;
        EXPECT_EQ(font->familyName(), "Open Sans") << style;
        EXPECT_TRUE(definition->textColorForControlStyle(style).has_value()) << style;
    }
    // Styles that share a font identifier share font and colour.
    EXPECT_EQ(*definition->fontForControlStyle("TextField"), *definition->fontForControlStyle("TextView"));
    EXPECT_EQ(definition->textColorForControlStyle("TextField"), definition->textColorForControlStyle("TextView"));
    // The family name is the same for all faces, so only the font name can tell the semibold from
    // the regular one.
    EXPECT_EQ(definition->fontForControlStyle("Value")->fontName(), "OpenSans-Semibold");
    // Row titles, typed texts and placeholders are in the regular face, as the rows the styling leaves alone.
    for (auto style : {"Label", "TextField", "TextView", "SegmentedControl", "PlaceholderView"}) {
        // "OpenSans" is the regular face's own name. A lookup that took the first registered face
        // of the family would answer with the light one and fail here.
        EXPECT_EQ(definition->fontForControlStyle(style)->fontName(), "OpenSans") << style;
    }
    EXPECT_EQ(definition->textColorForControlStyle("Value"), qmuiutils::quelmoGrey90());
    // A style the definition doesn't list gets null, not some default font.
    EXPECT_EQ(definition->fontForControlStyle("Headline"), nullptr);
    EXPECT_EQ(definition->attributesForControlStyle("Headline"), nullptr);
}

TEST_F(FormStyling, LookupsFollowStyleThenIdentifierThenAttributes) {
    // Installed before the definition is built, so that messages logged while it resolves its
    // entries are caught too.
    auto log = CapturedFormLog::install();
    // Traced for one style: Label leads to "big", which is Open Sans at 17 points with colour
    // "main", and "main" names quelmoBlue60. The other entries each break this chain at a
    // different link.
    const Dict root{
        {"Colors", Dict{{"main", Dict{{"name", "quelmoBlue60"}}}, {"lost", Dict{{"name", "noSuchColour"}}}}},
        {"Fonts", Dict{{"big", Dict{{"Name", "Open Sans"}, {"Size", 17}, {"ColorID", "main"}}},
                       {"missingFont", Dict{{"Name", "No Such Sans"}, {"Size", 12}, {"ColorID", "main"}}},
                       {"missingColour", Dict{{"Name", "Open Sans"}, {"Size", 11}, {"ColorID", "lost"}}}}},
        {"ControlStyles", Dict{{"Label", "big"},
                               {"Value", "big"},
                               {"Button", "missingFont"},
                               {"TextView", "missingColour"},
                               {"TextField", "undefined"}}},
    };
    auto definition = QMUIVCFormStylingDefinition::initWithRootDict(&root);
    ASSERT_EQ(definition->fontForControlStyle("Label")->pointSize(), 17);
    EXPECT_EQ(*definition->fontForControlStyle("Label"), *definition->fontForControlStyle("Value"));
    EXPECT_EQ(definition->textColorForControlStyle("Label"), qmuiutils::quelmoBlue60());
    // What resolved of a partial entry stays usable.
    EXPECT_EQ(definition->fontForControlStyle("Button"), nullptr);
    // "missingFont" names an unknown family but a valid colour, so only the font is lost.
    EXPECT_TRUE(definition->textColorForControlStyle("Button").has_value());
    EXPECT_NE(definition->fontForControlStyle("TextView"), nullptr);
    // The reverse case: the font resolves at 11 points, while "lost" leads to a colour name that
    // doesn't exist.
    EXPECT_FALSE(definition->textColorForControlStyle("TextView").has_value());
    // The style is listed, but its identifier "undefined" has no entry under Fonts, so there are
    // no attributes at all.
    EXPECT_EQ(definition->attributesForControlStyle("TextField"), nullptr);
    // Here the first link is absent: ControlStyles has no such style.
    EXPECT_EQ(definition->fontForControlStyle("PlaceholderView"), nullptr);
    EXPECT_TRUE(log->waitFor("No Such Sans"));
    EXPECT_TRUE(log->waitFor("noSuchColour"));

    // An empty dictionary is valid input and gives a definition that knows nothing; only a null
    // one is refused, as the next test shows.
    const Dict empty;
    auto bare = QMUIVCFormStylingDefinition::initWithRootDict(&empty);
    EXPECT_TRUE(bare->fonts().empty());
    EXPECT_EQ(bare->textColorForControlStyle("Label"), std::nullopt);
}

TEST_F(FormStyling, ADefinitionWithoutADictionaryIsAProgrammingError) {
    try {
        QMUIVCFormStylingDefinition::initWithRootDict(nullptr);
        FAIL() << "no exception";
    } catch (const foundation::NSException& exception) {
        EXPECT_EQ(exception.name(), foundation::NSInvalidArgumentException);
        EXPECT_EQ(exception.reason(), "'rootDict' must not be 'nil'!");
    }
    // A bundle that lacks the styling is an ordinary outcome, answered with null, whereas the null
    // dictionary above throws.
    auto elsewhere = foundation::Bundle::create(quelmo::test::testHome());
    EXPECT_EQ(QMUIVCFormStylingDefinition::loadFromBundle(elsewhere), nullptr);  // no FormStyling there
}
