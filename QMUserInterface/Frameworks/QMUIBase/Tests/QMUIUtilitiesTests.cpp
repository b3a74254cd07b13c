// The UI utilities: hairline width, colours from 0-255, the visual formats that
// pin a view to its superview, layer styling by key, the resource bundles,
// the brand fonts and the names of storyboards and interface files.

#include <gtest/gtest.h>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIFont+Convenience.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIStoryboard+Storyboards.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIView+QMUIAutoLayoutSupport.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIView+QMUILayerStylingInspectable.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"

using namespace qmuibase;
using uikit::CGRect;
using uikit::UIView;

namespace {

struct PinnedView {
    uikit::UIViewPtr parent = UIView::create(CGRect{0, 0, 300, 200});
    uikit::UIViewPtr view = UIView::create();
    PinnedView() {
        parent->addSubview(view);
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    CGRect laidOut() {
        parent->layoutIfNeeded();
        return view->frame();
    }
};

namespace screens {
class ResultListViewController {};
}  // namespace screens

}  // namespace

TEST(QMUIUtilities, HairlineWidthOnATwoTimesScreenAndExactHairlineBorders) {
    uikit::UIScreen::mainScreen().setScale(2);
    EXPECT_EQ(QMUIUtilities::hairlineWidth(), 0.5);
    auto view = UIView::create();
    setQmBorderWidth(*view, 0.5);
    EXPECT_TRUE(hasHairlineBorder(*view));
    setQmBorderWidth(*view, 0.50001);
    EXPECT_FALSE(hasHairlineBorder(*view));
    setQmBorderWidth(*view, 2);
    setHasHairlineBorder(*view, false);
    EXPECT_EQ(qmBorderWidth(*view), 2);
    setHasHairlineBorder(*view, true);
    EXPECT_EQ(qmBorderWidth(*view), 0.5);
}

TEST(QMUIUtilities, ColoursFromWholeComponents) {
    auto color = QMUIUtilities::colorWithRed(255, 128, 0, 1);
    EXPECT_DOUBLE_EQ(color.red(), 1.0);
    EXPECT_DOUBLE_EQ(color.green(), 128.0 / 255.0);
    EXPECT_DOUBLE_EQ(color.blue(), 0.0);
    EXPECT_DOUBLE_EQ(color.alpha(), 1.0);
    // Outside 0-255 goes through unchecked.
    EXPECT_DOUBLE_EQ(QMUIUtilities::colorWithRed(510, 0, 0, 0.5).red(), 2.0);
}

TEST(QMUIUtilities, TheVisualFormatsAskedFor) {
    EXPECT_EQ(QMUIUtilities::fillConstraintFormats({8.9, 8.9, 8.9, 8.9}),
              (std::vector<std::string>{"H:|-8-[view]-8-|", "V:|-8-[view]-8-|"}));
    EXPECT_EQ(fillParentConstraintFormats(), (std::vector<std::string>{"H:|-0-[view]-0-|", "V:|-0-[view]-0-|"}));
    EXPECT_EQ(parentConstraintFormatsWithEdgeInsets({10, 16, 0, 16}),
              (std::vector<std::string>{"H:|-16.0-[view]-16.0-|", "V:|-10.0-[view]-0.0-|"}));
    EXPECT_EQ(parentConstraintFormatsWithEdgeInsets({0.5, 2.25, 0, 0})[1], "V:|-0.5-[view]-0.0-|");
    EXPECT_EQ(parentConstraintFormatsWithHeight(44, 8, 16, 16),
              (std::vector<std::string>{"H:|-16-[view]-16-|", "V:|-8-[view(44)]"}));
}

TEST(QMUIUtilities, PinningLaysTheViewOutInsideItsSuperview) {
    PinnedView fill;
    QMUIUtilities::setFillContraintsForView(fill.view, {8.9, 8.9, 8.9, 8.9});
    EXPECT_EQ(fill.laidOut(), (CGRect{8, 8, 284, 184}));
    EXPECT_EQ(QMUIUtilities::constraintsForView(fill.view).size(), 4u);
    // The utility adds without removing.
    QMUIUtilities::setFillContraintsForView(fill.view);
    EXPECT_EQ(QMUIUtilities::constraintsForView(fill.view).size(), 8u);

    PinnedView insets;
    installParentConstraintsWithEdgeInsets(insets.view, {10, 16, 0, 16});
    installParentConstraintsWithEdgeInsets(insets.view, {10, 16, 0, 16});
    EXPECT_EQ(currentConstraints(insets.view).size(), 4u);
    EXPECT_EQ(insets.laidOut(), (CGRect{16, 10, 268, 190}));

    PinnedView height;
    installParentConstraintsWithHeight(height.view, 44, 8, 16, 16);
    EXPECT_EQ(height.laidOut(), (CGRect{16, 8, 268, 44}));
    removeCurrentConstraints(height.view);
    EXPECT_TRUE(currentConstraints(height.view).empty());
    // The extension leaves the autoresizing translation to the caller.
    auto translating = UIView::create();
    height.parent->addSubview(translating);
    installFillParentConstraints(translating);
    EXPECT_TRUE(translating->translatesAutoresizingMaskIntoConstraints());
}

TEST(QMUIUtilities, AViewWithoutSuperviewIsLeftAlone) {
    auto lonely = UIView::create();
    QMUIUtilities::setFillContraintsForView(lonely);
    installFillParentConstraints(lonely);
    installParentConstraintsWithHeight(lonely, 44, 8, 16, 16);
    removeCurrentConstraints(lonely);
    EXPECT_TRUE(currentConstraints(lonely).empty());
    EXPECT_TRUE(QMUIUtilities::constraintsForView(lonely).empty());
    EXPECT_TRUE(lonely->constraints().empty());
}

TEST(QMUIUtilities, LayerStylingReadsAndWritesTheLayer) {
    auto view = UIView::create();
    setQmCornerRadius(*view, 6);
    EXPECT_TRUE(view->layer()->masksToBounds());
    EXPECT_EQ(qmCornerRadius(*view), 6);
    setQmCornerRadius(*view, 0);
    EXPECT_FALSE(view->layer()->masksToBounds());

    setQmBorderColor(*view, uikit::UIColor::redColor());
    EXPECT_EQ(qmBorderColor(*view), uikit::UIColor::redColor());
    setQmBorderColor(*view, std::nullopt);
    EXPECT_FALSE(qmBorderColor(*view));
    EXPECT_FALSE(view->layer()->borderColor());

    setQmShadowColor(*view, uikit::UIColor::blueColor());
    setQmShadowOpacity(*view, 0.25f);
    setQmShadowRadius(*view, 4);
    setQmShadowOffset(*view, {0, 2});
    EXPECT_EQ(qmShadowColor(*view), uikit::UIColor::blueColor());
    EXPECT_EQ(view->layer()->shadowOpacity(), 0.25f);
    EXPECT_EQ(qmShadowRadius(*view), 4);
    EXPECT_EQ(qmShadowOffset(*view), (uikit::CGSize{0, 2}));
}

TEST(QMUIUtilities, ResourceBundlesAreFoundInTheMainBundleOrAreNil) {
    // The test program's folder is its main bundle; the controls' bundle is built beside it.
    if (auto controls = QMUIUtilities::ControlsResourcesBundle()) {
        EXPECT_TRUE(controls->bundlePath().ends_with("QMUIControlsResources.bundle"));
    }
    // Without a main bundle the screens' bundle is looked for beside the libraries, where the build puts it.
    setenv(std::string(foundation::Bundle::mainBundleEnvironmentKey).c_str(), "/nonexistent-main-bundle", 1);
    if (auto screens = QMUIUtilities::ViewControllersResourcesBundle()) {
        EXPECT_TRUE(screens->bundlePath().ends_with("QMUIViewControllersResources.bundle"));
    }
}

TEST(QMUIUtilities, BrandFontsAreNilUntilInstalled) {
    EXPECT_FALSE(quelmoFontRegular(14));
    EXPECT_FALSE(QMUIUtilities::fontBoldWithSize(14));
}

TEST(QMUIUtilities, BrandFontsByWeight) {
    for (const char* file :
         {"OpenSans-Light.ttf", "OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf"}) {
        ASSERT_TRUE(coretext::CTFontManagerRegisterFontsForURL(coretext::bundledFontURL(file),
                                                               coretext::CTFontManagerScope::process))
            << file;
    }
    struct Case {
        uikit::UIFontPtr font;
        std::string_view name;
    } cases[] = {{quelmoFontLight(12), "OpenSans-Light"},
                 {quelmoFontRegular(13), "OpenSans"},
                 {quelmoFontSemiBold(14), "OpenSans-Semibold"},
                 {quelmoFontBold(15), "OpenSans-Bold"}};
    uikit::CGFloat size = 12;
    for (const auto& c : cases) {
        ASSERT_TRUE(c.font) << c.name;
        EXPECT_EQ(c.font->fontName(), c.name);
        EXPECT_EQ(c.font->pointSize(), size++);
    }
    EXPECT_EQ(QMUIUtilities::fontSemiboldWithSize(10)->fontName(), "OpenSans-Semibold");
}

TEST(Storyboards, NamesOfTheApplicationsStoryboards) {
    EXPECT_EQ(filename(Storyboard::navigationTabBar), "QMANavigationTabBarStoryboard");
    EXPECT_EQ(filename(Storyboard::splashScreen), "QMASplashScreenStoryboard");
    EXPECT_EQ(filename(Storyboard::gradientActivityIndicator), "QMAGradientActivityIndicatorStoryboard");
    EXPECT_EQ(filename(Storyboard::objectPreview), "QMAObjectPreviewStoryboard");
    EXPECT_EQ(storyboardFromRawValue("objectPreview"), Storyboard::objectPreview);
    EXPECT_FALSE(storyboardFromRawValue("ObjectPreview"));
    EXPECT_FALSE(storyboardFromRawValue(""));
}

TEST(Storyboards, IdentifiersAreTheBareTypeName) {
    EXPECT_EQ(storyboardIdentifier<screens::ResultListViewController>(), "ResultListViewController");
    EXPECT_EQ(xibIdentifier<uikit::UIView>(), "UIView");
}
