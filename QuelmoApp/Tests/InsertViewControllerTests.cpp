#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/CoreText/CTFontManager.hpp"
#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/UIKit/NSAttributedString+UIKit.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreenAudit.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/Fonts/ScaledFont.hpp"
#include "QuelmoApp/Classes/Core/URLOpener.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertTableViews.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertViewController.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/Insert/InsertionOfferViewModel.hpp"
#include "QuelmoApp/Tests/AnalyticsTestSupport.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Screen/PhoneScreen.hpp"

namespace {

using quelmoapp::InsertionOfferViewModel;
using quelmoapp::InsertViewController;

void registerBrandFontsForInsertTests() {
    for (const char* file : {"OpenSans-Regular.ttf", "OpenSans-Semibold.ttf", "OpenSans-Bold.ttf"}) {
        (void)coretext::CTFontManagerRegisterFontsForURL(coretext::bundledFontURL(file),
                                                         coretext::CTFontManagerScope::process);
    }
}

uikit::UIFontPtr fontAt(const foundation::NSAttributedString& text, std::size_t index) {
    const auto* value = text.attributeAtIndex(uikit::NSFontAttributeName, index);
    return value ? std::any_cast<uikit::UIFontPtr>(*value) : nullptr;
}

class InsertTab : public quelmo::test::PhoneScreenTest {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        registerBrandFontsForInsertTests();
        quelmoapp::AnalyticsEvent::resetClassStateForTesting();
        quelmoapp::AnalyticsEvent::setSink(sink);
        navigation = std::dynamic_pointer_cast<uikit::UINavigationController>(InsertViewController::instance());
        ASSERT_TRUE(navigation);
        ASSERT_EQ(navigation->viewControllers().size(), 1u);
        page = std::dynamic_pointer_cast<InsertViewController>(navigation->topViewController());
        ASSERT_TRUE(page);
        ASSERT_TRUE(quelmoapp::adoptsViewControlerInstantiable(*page));
        quelmo::test::PhoneScreen::Options options;
        options.root = navigation;
        startPhone(std::move(options));
    }
    void TearDown() override {
        quelmo::test::PhoneScreenTest::TearDown();
        quelmoapp::AnalyticsEvent::setSink(nullptr);
    }

    std::vector<std::string> sentNames() const {
        std::vector<std::string> names;
        for (const auto& event : sink->events()) names.push_back(event.name());
        return names;
    }

    std::shared_ptr<quelmoapp::RecordingAnalyticsSink> sink = std::make_shared<quelmoapp::RecordingAnalyticsSink>();
    std::shared_ptr<uikit::UINavigationController> navigation;
    std::shared_ptr<InsertViewController> page;
};

TEST_F(InsertTab, ShowsTheHeaderTheSummaryAndTheOfferOverTwoButtons) {
    auto table = page->tableView.lock();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfSections(), 1);
    ASSERT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<quelmoapp::InsertSummaryTableViewCell>(
        table->cellForRowAtIndexPath(uikit::IndexPath::forRow(0, 0))));
    auto offer = std::dynamic_pointer_cast<quelmoapp::InsertionOfferTableViewCell>(
        table->cellForRowAtIndexPath(uikit::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->bodyLabel.lock()->attributedText()->string(),
              foundation::NSLocalizedString("insertion.banner.ios.text"));
    EXPECT_TRUE(std::dynamic_pointer_cast<quelmoapp::InsertTableHeaderView>(table->headerViewForSection(0)));

    const auto title = foundation::NSLocalizedString("search.tab.ads.short");
    EXPECT_EQ(page->title(), title);
    EXPECT_EQ(page->navigationItem()->title(), title);
    EXPECT_EQ(page->navigationItem()->largeTitleDisplayMode(), uikit::UINavigationItemLargeTitleDisplayMode::always);
    EXPECT_TRUE(navigation->navigationBar()->prefersLargeTitles());

    auto create = page->createAdButton.lock();
    auto myAds = page->myAdsButton.lock();
    ASSERT_TRUE(create && myAds);
    EXPECT_EQ(create->currentTitle(), foundation::NSLocalizedString("insertion.button.create"));
    EXPECT_EQ(myAds->currentTitle(), foundation::NSLocalizedString("insertion.button.view"));
    EXPECT_GT(create->imageView()->frame().minX(), create->titleLabel()->frame().minX())
        << "the icon stands after the title";
    auto stack = page->buttonsStackView.lock();
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->layer()->shadowOpacity(), 0.2f);
    EXPECT_EQ(stack->layer()->shadowRadius(), 10);
    EXPECT_TRUE(stack->layer()->shouldRasterize());
    ASSERT_TRUE(stack->layer()->shadowPath());
    EXPECT_EQ(stack->layer()->shadowPath()->boundingBox(), stack->bounds()) << "the shadow follows the laid-out stack";
    EXPECT_LE(table->frame().maxY(), stack->frame().minY()) << "no row hides behind the buttons";
    EXPECT_LE(stack->frame().maxY(), window->bounds().height() - page->view()->safeAreaInsets().bottom);

    const auto findings = phone.audit();
    EXPECT_TRUE(findings.empty()) << uikit::describeScreenAuditFindings(findings);
}

TEST_F(InsertTab, TheButtonsOpenTheirPagesAndTrackTheirNavigation) {
    auto remote = std::make_shared<quelmoapptest::RemoteConfigurationStub>();
    auto opener = std::make_shared<quelmoapp::UIApplicationURLOpener>(uikit::UIApplication::sharedApplication());
    uikit::UIScreenDriver driver(window);
    struct Case {
        const char* what;
        bool createAdsURLEnabled;
        const char* buttonKey;
        bool myAds;
        const char* goal;
        const char* element;
    };
    const Case cases[] = {
        {"create with the create flow", true, "insertion.button.create", false, "createAd", "tapCTA"},
        {"create without it opens the ads page", false, "insertion.button.create", false, "createAd", "tapCTA"},
        {"my ads", true, "insertion.button.view", true, "viewAds", "tapButton"},
    };
    for (const auto& c : cases) {
        remote->createAdsURL = c.createAdsURLEnabled;
        quelmoapp::InsertionFlowHandler handler(opener, remote, quelmoapp::InsertionSourceScreen::insert);
        const auto expected = c.myAds ? handler.myAdsFlowURL() : handler.insertionFlowURL();
        ASSERT_TRUE(expected) << c.what;
        EXPECT_EQ(expected->absoluteString().find("/my-ads/") != std::string::npos, c.myAds || !c.createAdsURLEnabled)
            << c.what << ": the ads page stands in for the create flow when the remote flag is off";
        page->setFlowHandler(std::move(handler));
        const auto opened = uikit::UIApplication::sharedApplication()->openRequests().size();
        const auto before = sink->events().size();
        ASSERT_TRUE(driver.tapLabel(foundation::NSLocalizedString(c.buttonKey))) << c.what;
        ASSERT_TRUE(phone.settle());
        const auto requests = uikit::UIApplication::sharedApplication()->openRequests();
        ASSERT_EQ(requests.size(), opened + 1) << c.what;
        EXPECT_EQ(requests.back().url.absoluteString(), expected->absoluteString()) << c.what;
        ASSERT_EQ(sink->events().size(), before + 1) << c.what;
        const auto& event = sink->events().back();
        EXPECT_EQ(event.name(), "navigate") << c.what;
        const auto texts = quelmoapp::test::eventTexts(event);
        EXPECT_EQ(texts.at("interaction_container"), "ads") << c.what;
        EXPECT_EQ(texts.at("interaction_goal"), c.goal) << c.what;
        EXPECT_EQ(texts.at("interaction_element"), c.element) << c.what;
    }
}

TEST_F(InsertTab, EveryAppearanceTracksTheScreenOnce) {
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"screen_ads"}));
    navigation->pushViewController(std::make_shared<uikit::UIViewController>(), false);
    ASSERT_TRUE(phone.settle());
    navigation->popViewController(false);
    ASSERT_TRUE(phone.settle());
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"screen_ads", "screen_ads"}));
}

TEST(InsertionOfferViewModel, OnlyTheFirstOccurrenceOfTheBoldPhraseIsBold) {
    quelmoapptest::useApplicationMainBundle();
    registerBrandFontsForInsertTests();
    const quelmoapp::ScaledFont brand("OpenSans");
    const auto regular = brand.font(uikit::UIFontTextStyle::subheadline);
    const auto bold = brand.font(uikit::UIFontTextStyle::headline);
    ASSERT_TRUE(regular->fontName() != bold->fontName() || regular->pointSize() != bold->pointSize());
    struct Case {
        const char* what;
        std::string text, phrase;
        std::size_t boldFrom, boldLength;  // UTF-16
    };
    const std::vector<Case> cases = {
        {"at its first occurrence", "30 Tage gratis, 30 Tage gratis", "30 Tage gratis", 0, 14},
        {"after non-ASCII text", "Jetzt «gratis» inserieren", "gratis", 7, 6},
        {"absent", "Inserieren Sie jetzt", "gratis", 0, 0},
        {"an empty phrase", "Inserieren Sie jetzt", "", 0, 0},
    };
    for (const auto& c : cases) {
        const auto body = InsertionOfferViewModel::bodyText(c.text, c.phrase);
        ASSERT_EQ(body.string(), c.text) << c.what;
        for (std::size_t i = 0; i < body.length(); ++i) {
            const bool inBold = c.boldLength > 0 && i >= c.boldFrom && i < c.boldFrom + c.boldLength;
            const auto font = fontAt(body, i);
            ASSERT_TRUE(font) << c.what;
            const auto& wanted = inBold ? bold : regular;
            ASSERT_EQ(font->fontName(), wanted->fontName()) << c.what << " at " << i;
            ASSERT_EQ(font->pointSize(), wanted->pointSize()) << c.what << " at " << i;
            const auto* color = body.attributeAtIndex(uikit::NSForegroundColorAttributeName, i);
            ASSERT_TRUE(color) << c.what;
        }
    }
    EXPECT_EQ(InsertionOfferViewModel().bodyText()->string(),
              foundation::NSLocalizedString("insertion.banner.ios.text"));
}

}  // namespace
