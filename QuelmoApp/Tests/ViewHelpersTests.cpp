#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/NSAttributedString.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/CAGradientLayer+QMA.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAOverlayActivityIndicatorView.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/QMAShadowViews.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UIImage+Icons.hpp"
#include "QuelmoApp/Classes/UIKitExtensions/UILabel+Measurement.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"

using quelmoapp::QMAOverlayActivityIndicatorView;

namespace {

TEST(LabelMeasurement, RoundTillHalfGoesToTheNextHalfAndWholeValuesOneHalfFurther) {
    struct Case {
        double value, rounded;
    };
    for (const auto& c : {Case{20.2, 20.5}, Case{20.5, 21}, Case{20.7, 21}, Case{20, 20.5}, Case{19.6, 20},
                          Case{19.4, 19.5}, Case{0, 0.5}}) {
        EXPECT_EQ(quelmoapp::roundTillHalf(c.value), c.rounded) << c.value;
    }
}

class LabelTruncationTest : public ::testing::Test {
protected:
    void SetUp() override { quelmoapptest::useApplicationMainBundle(); }

    // The text's measured height at the label's width, as the truncation test rounds it.
    double roundedHeight(const foundation::NSAttributedString& text, double width) {
        auto rect =
            uikit::attributedStringBoundingRect(text, {width, 1e9}, uikit::NSStringDrawingUsesLineFragmentOrigin);
        return quelmoapp::roundTillHalf(rect.size.height);
    }
};

TEST_F(LabelTruncationTest, TruncatedExactlyWhenTheRoundedTextHeightExceedsTheLabelHeight) {
    uikit::UILabel label(uikit::CGRect{0, 0, 120, 20});
    EXPECT_FALSE(quelmoapp::isAttributedTextTruncated(label)) << "no attributed text";

    foundation::NSAttributedString text(
        "A bright flat with a view of the lake, two balconies and a garden shared with the neighbours",
        {{std::string(uikit::NSFontAttributeName), std::any(uikit::UIFont::systemFontOfSize(17))}});
    label.setNumberOfLines(1);
    label.setAttributedText(text);
    const double needed = roundedHeight(text, 120);
    ASSERT_GT(needed, 20) << "the text wraps to several lines at this width";

    label.setFrame(uikit::CGRect{0, 0, 120, needed});
    EXPECT_FALSE(quelmoapp::isAttributedTextTruncated(label)) << "number of lines plays no part";
    label.setFrame(uikit::CGRect{0, 0, 120, needed - 0.25});
    EXPECT_TRUE(quelmoapp::isAttributedTextTruncated(label));
}

TEST_F(LabelTruncationTest, KeysGiveTheLocalizedTextAndReadBackEmpty) {
    uikit::UILabel label;
    quelmoapp::setStringId(label, "detail.onRequest");
    EXPECT_EQ(label.text(), foundation::NSLocalizedString("detail.onRequest"));
    EXPECT_NE(label.text(), "detail.onRequest");
    EXPECT_EQ(quelmoapp::stringId(label), "");
    quelmoapp::setAttributedStringId(label, "detail.onRequest");
    EXPECT_EQ(label.attributedText()->string(), foundation::NSLocalizedString("detail.onRequest"));
    EXPECT_EQ(quelmoapp::attributedStringId(label), "");
}

TEST(ColorComponents, AreDividedBy255AndAlphaKept) {
    auto color = quelmoapp::QMASwiftUtilities::colorWithRed(255, 128, 0, 1);
    EXPECT_DOUBLE_EQ(color.red(), 1.0);
    EXPECT_NEAR(color.green(), 0.502, 0.001);
    EXPECT_DOUBLE_EQ(color.blue(), 0.0);
    EXPECT_DOUBLE_EQ(color.alpha(), 1.0);
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 375, 812});
        window->makeKeyAndVisible();
    }
    void TearDown() override { QMAOverlayActivityIndicatorView::hide(); }

    static long boxesIn(const uikit::UIViewPtr& view) {
        long count = 0;
        for (const auto& sub : view->subviews()) count += sub == QMAOverlayActivityIndicatorView::overlay();
        return count;
    }

    std::shared_ptr<uikit::UIWindow> window;
};

TEST_F(OverlayTest, OneBoxAtATimeAndHideGivesTheKeyWindowBackItsTouches) {
    auto other = uikit::UIView::create(uikit::CGRect{0, 0, 300, 300});
    window->addSubview(other);

    QMAOverlayActivityIndicatorView::showIn(other);
    EXPECT_FALSE(window->isUserInteractionEnabled()) << "the key window is blocked even for another view";
    auto first = QMAOverlayActivityIndicatorView::overlay();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), other);
    EXPECT_TRUE(first->floatsOverContent()) << "the box covers the content on purpose";

    QMAOverlayActivityIndicatorView::showWith("Loading");
    auto second = QMAOverlayActivityIndicatorView::overlay();
    EXPECT_FALSE(first->superview()) << "the earlier box is gone";
    EXPECT_EQ(second->superview(), window);
    EXPECT_EQ(boxesIn(window), 1);
    EXPECT_EQ(QMAOverlayActivityIndicatorView::loadingText(), "Loading");
    bool hasIndicator = false, hasText = false;
    for (const auto& sub : second->subviews()) {
        if (auto indicator = std::dynamic_pointer_cast<uikit::UIActivityIndicatorView>(sub))
            hasIndicator = indicator->accessibilityIdentifier() == "QMAOverlayActivityIndicatorView";
        if (auto label = std::dynamic_pointer_cast<uikit::UILabel>(sub)) hasText = label->text() == "Loading";
    }
    EXPECT_TRUE(hasIndicator);
    EXPECT_TRUE(hasText);

    QMAOverlayActivityIndicatorView::hide();
    EXPECT_TRUE(window->isUserInteractionEnabled());
    EXPECT_FALSE(second->superview());
    EXPECT_FALSE(QMAOverlayActivityIndicatorView::overlay());
    EXPECT_FALSE(QMAOverlayActivityIndicatorView::overlayTarget());

    window->setUserInteractionEnabled(false);
    QMAOverlayActivityIndicatorView::hide();
    EXPECT_TRUE(window->isUserInteractionEnabled()) << "hide without a box only re-enables the window";
}

TEST_F(OverlayTest, ALongTextWrapsInsideTheBoxAboveTheIndicator) {
    for (const char* text :
         {"Loading", "Standort wird ermittelt…", "Localizzazione…", "Hochladen…", "Caricamento…", "Envoi en cours…"}) {
        QMAOverlayActivityIndicatorView::showWith(text);
        window->layoutIfNeeded();
        auto box = QMAOverlayActivityIndicatorView::overlay();
        ASSERT_TRUE(box);
        std::shared_ptr<uikit::UILabel> label;
        std::shared_ptr<uikit::UIActivityIndicatorView> indicator;
        for (const auto& sub : box->subviews()) {
            if (auto found = std::dynamic_pointer_cast<uikit::UILabel>(sub)) label = found;
            if (auto found = std::dynamic_pointer_cast<uikit::UIActivityIndicatorView>(sub)) indicator = found;
        }
        ASSERT_TRUE(label && indicator);
        const auto frame = label->frame();
        EXPECT_GE(frame.minX(), 0) << text;
        EXPECT_LE(frame.maxX(), box->bounds().width()) << text;
        EXPECT_LE(frame.maxY(), indicator->frame().minY() - 8) << text << ": clear of the indicator";
        EXPECT_GE(frame.minY(), 0) << text;
        const auto layout = label->currentLayout();
        ASSERT_FALSE(layout.lines.empty()) << text;
        EXPECT_FALSE(layout.lines.back().truncated) << text;
        EXPECT_GE(layout.lines.back().end, std::string(text).size()) << "every word shows: " << text;
        // Lines break between words, never inside one.
        for (std::size_t l = 0; l + 1 < layout.lines.size(); ++l)
            EXPECT_EQ(std::string(text)[layout.lines[l].end - 1], ' ') << text << ": line " << l;
        EXPECT_LE(layout.size.height, frame.height() + 0.5) << text;
    }
}

// The texts the application shows in the box read in every language, not as their keys.
TEST_F(OverlayTest, TheBoxsTextsHaveTheirWordsInEveryLanguage) {
    for (const char* language : {"en", "de", "fr", "it"}) {
        foundation::Locale::setPreferredLanguages(std::vector<std::string>{language});
        for (const char* key : {"overlay.activity.uploading", "search.locating"})
            EXPECT_NE(foundation::NSLocalizedString(key), key) << language;
    }
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
}

TEST(AspectFitImage, KeepsTheAspectWithinTheTargetSize) {
    auto image = uikit::UIImage::create(200, 100, std::vector<std::uint8_t>(200 * 100 * 4, 255));
    ASSERT_TRUE(image);
    auto fitted = quelmoapp::aspectFitImage(*image, {100, 100});
    ASSERT_TRUE(fitted);
    EXPECT_DOUBLE_EQ(fitted->size().width, 100);
    EXPECT_DOUBLE_EQ(fitted->size().height, 50);
}

TEST(Icons, EveryIconIsItsSymbolWithItsWeight) {
    for (const auto& icon : {quelmoapp::icons::trash(), quelmoapp::icons::location(), quelmoapp::icons::ellipsis(),
                             quelmoapp::icons::magnifyingglass(), quelmoapp::icons::forwardApp(),
                             quelmoapp::icons::exclamationMarkBubble(), quelmoapp::icons::message(),
                             quelmoapp::icons::doubleBed(), quelmoapp::icons::bell(), quelmoapp::icons::dollarSign(),
                             quelmoapp::icons::signature(), quelmoapp::icons::eye(), quelmoapp::icons::eyeGlasses(),
                             quelmoapp::icons::xMark(), quelmoapp::icons::pencil(), quelmoapp::icons::heartImage(),
                             quelmoapp::icons::squareAndArrowUpImage(), quelmoapp::icons::heartFillImage()}) {
        ASSERT_TRUE(icon);
        EXPECT_TRUE(icon->isSymbolImage());
    }
    uikit::UIImageSymbolConfiguration light;
    light.weight = uikit::UIImageSymbolWeight::light;
    EXPECT_EQ(quelmoapp::icons::trash(), uikit::UIImage::systemName("trash", light));
}

TEST(GradientLayers, OpacityAnimatesOnlyFromTheCurrentOpacity) {
    auto layer = quartzcore::CAGradientLayer::layer();
    layer->setOpacity(1);
    quelmoapp::animateOpacity(*layer, 0.5F, 0.0F, 0.3);
    EXPECT_FLOAT_EQ(layer->opacity(), 1);
    EXPECT_FALSE(layer->animationForKey("FadeAnim"));
    quelmoapp::animateOpacity(*layer, 1.0F, 0.0F, 0.3);
    EXPECT_FLOAT_EQ(layer->opacity(), 0);
    EXPECT_TRUE(layer->animationForKey("FadeAnim"));

    auto shade = quelmoapp::detailPageGradient({300, 200});
    EXPECT_EQ(shade->locations(), (std::vector<uikit::CGFloat>{0, 0.1, 1}));
    EXPECT_EQ(shade->position().x, 150);
    EXPECT_EQ(shade->position().y, 100);
    // Over the bar's buttons the shade stays half dark; only below the bar does it fade out.
    auto barShade = quelmoapp::detailPageGradient({300, 150}, 102);
    ASSERT_TRUE(barShade->locations() && barShade->locations()->size() == 3u);
    EXPECT_DOUBLE_EQ(barShade->locations()->at(1), 102.0 / 150);
    EXPECT_DOUBLE_EQ(barShade->colors().at(1).alpha, 0.42);
    auto fade = quelmoapp::fadeOut(uikit::CGRect{0, 0, 320, 100});
    EXPECT_EQ(fade->locations(), (std::vector<uikit::CGFloat>{0.89, 1}));
    EXPECT_EQ(fade->colors().size(), 2u);
}

TEST(ShadowViews, ReapplyTheirShadowPathWhenTheSizeChanges) {
    quelmoapp::TableCellShadowView view(uikit::CGRect{0, 0, 100, 50});
    view.setFrame(uikit::CGRect{0, 0, 200, 80});
    ASSERT_TRUE(view.layer()->shadowPath());
    EXPECT_EQ(view.layer()->shadowPath()->boundingBox().size.width, 200);
    EXPECT_EQ(view.layer()->cornerRadius(), 10);
    EXPECT_FLOAT_EQ(view.layer()->shadowOpacity(), 1.0F);
    quelmoapp::RoundedCornersView rounded(uikit::CGRect{0, 0, 10, 10});
    EXPECT_EQ(rounded.layer()->cornerCurve(), quartzcore::CALayerCornerCurve::continuous);
}

}  // namespace
