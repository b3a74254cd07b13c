#include <gtest/gtest.h>

#include <fstream>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/Foundation/FileManager.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UIMenuController.hpp"
#include "Platform/UIKit/UIPasteboard.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMButton.hpp"
#include "QuelmoApp/Classes/Presentation/Controls/QMLabel.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"

using quelmoapp::ScaledFont;
using uikit::UIContentSizeCategory;
using uikit::UIFont;
using uikit::UIFontTextStyle;

namespace {

/// The brand faces the font table names, as the application registers them.
void registerBrandFontsForScaledFontTests() {
    for (const char* file : {"OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf"}) {
        (void)coretext::CTFontManagerRegisterFontsForURL(
            foundation::URL::fileURLWithPath(quelmo::test::binaryDirectory() + "/Fonts/" + file),
            coretext::CTFontManagerScope::process);
    }
}

class ScaledFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerBrandFontsForScaledFontTests();
        quelmoapptest::useApplicationMainBundle();
        uikit::UITraitCollection::setSystemContentSizeCategory(UIContentSizeCategory::large);
    }
    void TearDown() override {
        uikit::UITraitCollection::setSystemContentSizeCategory(UIContentSizeCategory::large);
    }

    /// A bundle holding only "<family>.plist" with `contents`.
    std::shared_ptr<foundation::Bundle> bundleWithFontTable(const std::string& family, const std::string& contents) {
        auto directory = quelmo::test::testHome() + "/FontTable-" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                         std::to_string(++bundles);
        EXPECT_TRUE(foundation::FileManager::defaultManager().createDirectory(directory, true).ok());
        std::ofstream(directory + "/" + family + ".plist") << contents;
        return foundation::Bundle::create(directory);
    }
    static std::string fontTable(const std::string& entries) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries + "</dict></plist>";
    }
    static std::string entry(UIFontTextStyle style, const std::string& name, const std::string& size) {
        std::string text = "<key>" + std::string(uikit::UIFontTextStyleRawValue(style)) + "</key><dict>";
        if (!name.empty()) text += "<key>fontName</key><string>" + name + "</string>";
        if (!size.empty()) text += "<key>fontSize</key>" + size;
        return text + "</dict>";
    }
    static void expectPreferredFont(const ScaledFont& fonts, UIFontTextStyle style) {
        auto font = fonts.font(style);
        auto preferred = UIFont::preferredFontForTextStyle(style);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->fontName(), preferred->fontName());
        EXPECT_EQ(font->pointSize(), preferred->pointSize());
    }

    int bundles = 0;
};

}  // namespace

TEST_F(ScaledFontTest, TheShippedTableGivesEveryStyleABrandFaceThatFollowsTheTextSize) {
    auto fonts = ScaledFont::defaultQMFont();
    ASSERT_TRUE(fonts->styleDictionary());
    EXPECT_EQ(fonts->styleDictionary()->size(), 11u);
    for (auto style : quelmoapp::allTextStyles()) {
        auto description = fonts->fontDescription(style);
        ASSERT_TRUE(description) << uikit::UIFontTextStyleRawValue(style);
        auto font = fonts->font(style);
        EXPECT_EQ(font->familyName(), "Open Sans") << uikit::UIFontTextStyleRawValue(style);
        EXPECT_EQ(font->pointSize(), description->fontSize);
    }
    EXPECT_EQ(fonts->font(UIFontTextStyle::headline)->fontName(), "OpenSans-Semibold");

    uikit::UITraitCollection::setSystemContentSizeCategory(UIContentSizeCategory::accessibilityLarge);
    auto body = fonts->font(UIFontTextStyle::body);
    EXPECT_EQ(body->familyName(), "Open Sans");
    EXPECT_EQ(body->pointSize(), std::round(17 * uikit::UIFontMetrics(UIFontTextStyle::body)
                                                     .scaleFactor(UIContentSizeCategory::accessibilityLarge)));
    EXPECT_GT(body->pointSize(), 17);
}

TEST_F(ScaledFontTest, WithoutAUsableTableEveryStyleGetsThePreferredSystemFont) {
    const std::string good = entry(UIFontTextStyle::body, "OpenSans", "<real>17</real>");
    struct Case {
        std::string why;
        std::shared_ptr<foundation::Bundle> bundle;
    };
    const std::vector<Case> cases{
        {"no table", bundleWithFontTable("OtherFamily", fontTable(good))},
        {"an entry without fontSize", bundleWithFontTable("OpenSans", fontTable(good + entry(UIFontTextStyle::title1, "OpenSans-Bold", "")))},
        {"an entry without fontName", bundleWithFontTable("OpenSans", fontTable(good + entry(UIFontTextStyle::title1, "", "<real>28</real>")))},
        {"a size that is text", bundleWithFontTable("OpenSans", fontTable(good + entry(UIFontTextStyle::title1, "OpenSans-Bold", "<string>28</string>")))},
        {"not a property list", bundleWithFontTable("OpenSans", "{ fontSize = 17 ")},
        {"a root that is no dictionary", bundleWithFontTable("OpenSans", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ScaledFont fonts("OpenSans", c.bundle);
        EXPECT_FALSE(fonts.styleDictionary());
        EXPECT_FALSE(fonts.fontDescription(UIFontTextStyle::body));
        for (auto style : quelmoapp::allTextStyles()) expectPreferredFont(fonts, style);
    }
}

TEST_F(ScaledFontTest, AFontThatIsNotInstalledFallsBackForItsStyleAlone) {
    ScaledFont fonts("OpenSans",
                     bundleWithFontTable("OpenSans", fontTable(entry(UIFontTextStyle::body, "OpenSans", "<integer>18</integer>") +
                                                               entry(UIFontTextStyle::title2, "NoSuchFace-Black", "<real>22</real>"))));
    ASSERT_TRUE(fonts.styleDictionary());
    EXPECT_EQ(fonts.font(UIFontTextStyle::body)->familyName(), "Open Sans");
    EXPECT_EQ(fonts.font(UIFontTextStyle::body)->pointSize(), 18);
    expectPreferredFont(fonts, UIFontTextStyle::title2);
    expectPreferredFont(fonts, UIFontTextStyle::caption1);  // no entry
}

TEST_F(ScaledFontTest, OnlyTheElevenRecognisedStylesCountAsAFontsTextStyle) {
    for (auto style : quelmoapp::allTextStyles()) {
        EXPECT_EQ(quelmoapp::textStyle(*UIFont::preferredFontForTextStyle(style)), style);
        EXPECT_EQ(quelmoapp::textStyle(*UIFont::preferredFontForTextStyle(style)->withSize(40)), style);
    }
    EXPECT_EQ(quelmoapp::textStyle(*UIFont::systemFontOfSize(17)), std::nullopt);
    auto outside = UIFont::systemFontOfSize(17)->withTextStyleAttribute(std::string("UICTFontTextStyleEmphasizedBody"));
    EXPECT_EQ(quelmoapp::textStyle(*outside), std::nullopt);
}

namespace {

class SharedControlsTest : public ScaledFontTest {
protected:
    void SetUp() override {
        ScaledFontTest::SetUp();
        clock = &quelmo::test::useManualClock();
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        uikit::UIScreen::mainScreen().setScale(3);
        window = uikit::UIWindow::create();
        window->makeKeyAndVisible();
        ASSERT_TRUE(uikit::settle());
    }
    void TearDown() override {
        EXPECT_TRUE(uikit::settle());
        ScaledFontTest::TearDown();
    }
    /// As an interface file makes a view: archive constructor, set attributes, awakeFromNib.
    template <class View, class Configure>
    std::shared_ptr<View> fromInterfaceFile(Configure configure) {
        uikit::UICoder coder(nullptr, std::nullopt, std::nullopt, {20, 100, 200, 44});
        auto view = std::make_shared<View>(coder);
        configure(*view);
        view->awakeFromNib();
        window->addSubview(view);
        return view;
    }

    foundation::ManualClock* clock = nullptr;
    std::shared_ptr<uikit::UIWindow> window;
};

}  // namespace

TEST_F(SharedControlsTest, InterfaceFileFontsOfATextStyleBecomeTheBrandFontOthersStay) {
    auto button = fromInterfaceFile<quelmoapp::QMButton>([](quelmoapp::QMButton& b) {
        b.titleLabel()->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyle::headline));
    });
    EXPECT_EQ(button->titleLabel()->font()->fontName(), "OpenSans-Semibold");
    EXPECT_TRUE(button->titleLabel()->adjustsFontForContentSizeCategory());

    auto styled = fromInterfaceFile<quelmoapp::QMLabel>(
        [](quelmoapp::QMLabel& l) { l.setFont(UIFont::preferredFontForTextStyle(UIFontTextStyle::caption1)); });
    EXPECT_EQ(styled->font()->familyName(), "Open Sans");
    EXPECT_EQ(styled->font()->pointSize(), 12);
    EXPECT_TRUE(styled->adjustsFontForContentSizeCategory());

    auto fixed = fromInterfaceFile<quelmoapp::QMLabel>([](quelmoapp::QMLabel& l) { l.setFont(UIFont::systemFontOfSize(14)); });
    EXPECT_EQ(fixed->font()->fontName(), UIFont::systemFontOfSize(14)->fontName());
    EXPECT_EQ(fixed->font()->pointSize(), 14);
    EXPECT_FALSE(fixed->adjustsFontForContentSizeCategory());

    // Made in code, a label keeps the font it is given.
    auto inCode = std::make_shared<quelmoapp::QMLabel>(uikit::CGRect{0, 0, 100, 20});
    inCode->setFont(UIFont::preferredFontForTextStyle(UIFontTextStyle::body));
    inCode->awakeFromNib();
    EXPECT_EQ(inCode->font()->fontName(), UIFont::preferredFontForTextStyle(UIFontTextStyle::body)->fontName());
}

TEST_F(SharedControlsTest, LoadingHidesTheTitleBehindATurningIndicatorAndBringsItBack) {
    auto button = fromInterfaceFile<quelmoapp::LoadingQMButton>(
        [](quelmoapp::LoadingQMButton& b) { b.setTitle(std::string("Save"), uikit::UIControlStateNormal); });
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(button->activityIndicatorIfMade());

    button->loading(true);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal), std::string());
    const auto& indicator = button->activityIndicatorIfMade();
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isAnimating());
    EXPECT_EQ(indicator->superview().get(), button.get());
    EXPECT_FALSE(indicator->translatesAutoresizingMaskIntoConstraints());
    EXPECT_EQ(indicator->center().x, button->bounds().size.width / 2);
    EXPECT_EQ(indicator->center().y, button->bounds().size.height / 2);

    button->loading(false);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->titleForState(uikit::UIControlStateNormal), std::string("Save"));
    EXPECT_FALSE(indicator->isAnimating());
}

TEST_F(SharedControlsTest, AnAlphaButtonDimsOnlyWhenItsEnabledStateIsSet) {
    auto button = std::make_shared<quelmoapp::QMAButton>();
    button->setAlphaForDisabledState(0.5);
    EXPECT_EQ(button->alpha(), 1.0);
    button->setEnabled(false);
    EXPECT_EQ(button->alpha(), 0.5);
    button->setEnabled(true);
    EXPECT_EQ(button->alpha(), 1.0);
}

TEST_F(SharedControlsTest, ACopyableLabelOffersOnlyCopyAndCopiesItsText) {
    auto label = quelmoapp::QMCopyableLabel::create({20, 100, 200, 30});
    label->setText(std::string("Bright flat near the lake"));
    window->addSubview(label);
    EXPECT_TRUE(label->isUserInteractionEnabled());
    EXPECT_TRUE(label->canPerformAction(uikit::UIResponderStandardEditActionCopy, nullptr));
    EXPECT_FALSE(label->canPerformAction("paste:", nullptr));

    uikit::UIEventDriver touches;
    touches.longPress(label);
    auto& menu = uikit::UIMenuController::sharedMenuController();
    EXPECT_TRUE(label->isFirstResponder());
    ASSERT_TRUE(menu.isMenuVisible());
    touches.longPress(label);  // with the menu showing, a second press changes nothing
    EXPECT_TRUE(menu.isMenuVisible());
    EXPECT_EQ(menu.visibleItemTitles(), std::vector<std::string>{"Copy"});

    EXPECT_TRUE(menu.performItemWithTitle("Copy"));
    EXPECT_EQ(uikit::UIPasteboard::generalPasteboard().string(), std::string("Bright flat near the lake"));
    EXPECT_FALSE(menu.isMenuVisible());
    label->resignFirstResponder();
}
