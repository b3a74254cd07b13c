#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/Foundation/NSUserActivity.hpp"

#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCNonRotatingNavigationController/QMUIVCNonRotatingNavigationController.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAStateApplicationService.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkDetailPageAdvID.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkSweepstake.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeeplinkingManagerServiceBehaviour.hpp"
#include "QuelmoApp/Classes/Core/QMAAppDelegate.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/DetailPageViewController+DeepLinkPresenter.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMAAppDelegateOperationQueueManager.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMADeepLinkPageNavigation.hpp"
#include "QuelmoApp/Classes/Presentation/Navigation/QMANavigationManager.hpp"
#include "QuelmoApp/Classes/Presentation/ViewControllers/StartScreen/SearchHostingController.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapp::DetailPageViewController;
using quelmoapp::QMADeepLinkManager;
using quelmoapp::QMAGtmParameters;
using quelmoapp::QMANavigationTabBarController;
using quelmoapp::TabBarItemIndex;
using uikit::UINavigationController;
using Operations = quelmoapp::QMAAppDelegateOperationQueueManager::QMAOperations;

constexpr const char* kListing = "3000000001";

class DeepLinkPagePresenter : public ::testing::Test {
protected:
    void SetUp() override {
        quelmo::test::useManualClock();
        quelmoapptest::useApplicationMainBundle();
        // The page loads its listing: from the local service, never another host.
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started) << started.error()->localizedDescription();
        service = started.value();
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        window->makeKeyAndVisible();
        delegate = std::make_shared<quelmoapp::QMAAppDelegate>();
        delegate->setWindow(window);
        uikit::UIApplication::sharedApplication()->setDelegate(delegate);
        tabs = quelmoapptest::showApplicationTabBar(window);
        ASSERT_TRUE(tabs);
    }
    void TearDown() override {
        // A page on screen finishes loading its listing (and the bar's fade that follows) first.
        if (auto page = presentedPage()) {
            EXPECT_TRUE(foundation::RunLoop::main().runUntil([&] {
                auto spinner = page->spinner.lock();
                return !spinner || !spinner->isAnimating();
            }));
        }
        drain();
        if (service) {
            EXPECT_TRUE(service->stop());
        }
    }

    /// Runs the main loop until the launch queue is empty and its completions' hand-overs have run.
    void drain() {
        const auto& queue = quelmoapp::QMAAppDelegateOperationQueueManager::shared()->queue();
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return queue->operationCount() == 0; }));
        bool handedOver = false;
        foundation::DispatchQueue::main()->async([&] { handedOver = true; });
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return handedOver; }));
        ASSERT_TRUE(uikit::settle());
    }
    void presentAndSettle(const std::string& advId = kListing) {
        DetailPageViewController::presentDeepLinkPage(advId);
        drain();
    }
    /// The navigation controller the tab bar presents, and its detail page.
    std::shared_ptr<UINavigationController> presentedStack() const {
        return std::dynamic_pointer_cast<UINavigationController>(tabs->presentedViewController());
    }
    std::shared_ptr<DetailPageViewController> presentedPage() const {
        auto stack = presentedStack();
        if (!stack || stack->viewControllers().empty()) return nullptr;
        return std::dynamic_pointer_cast<DetailPageViewController>(stack->viewControllers().front());
    }
    bool pending(Operations name) const {
        return quelmoapp::QMAAppDelegateOperationQueueManager::shared()->operationsCompleted().contains(name);
    }

    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<quelmoapp::QMAAppDelegate> delegate;
    std::shared_ptr<QMANavigationTabBarController> tabs;
};

TEST_F(DeepLinkPagePresenter, ClosesWhatIsPresentedThenShowsThePageFullScreenWithDoneOverTheStartTab) {
    // The search tab shows the start screen, one page deep.
    auto startTab = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers().front());
    ASSERT_TRUE(startTab);
    startTab->setViewControllers(
        {std::make_shared<quelmoapp::SearchHostingController>(), std::make_shared<uikit::UIViewController>()}, false);
    tabs->setSelectedIndex(quelmoapp::rawValue(TabBarItemIndex::watchlist));
    tabs->selectedViewController()->present(UINavigationController::create(std::make_shared<uikit::UIViewController>()),
                                            false);
    ASSERT_TRUE(uikit::settle());
    std::weak_ptr<uikit::UIViewController> earlier = tabs->presentedViewController();

    presentAndSettle();

    EXPECT_TRUE(earlier.expired()) << "the page presented before the link is dismissed";
    auto stack = presentedStack();
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->modalPresentationStyle(), uikit::UIModalPresentationStyle::fullScreen);
    auto page = presentedPage();
    ASSERT_TRUE(page);
    // The stack starts opaque; once the listing's pictures show, the page makes its bar transparent over them.
    EXPECT_EQ(stack->navigationBar()->isTranslucent(),
              page->currentBarStyle() == uikit::UIStatusBarStyle::lightContent);
    EXPECT_EQ(page->advId(), std::optional<std::string>(kListing));
    auto done = page->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->systemItem(), uikit::UIBarButtonSystemItem::done);
    EXPECT_EQ(done->target(), DetailPageViewController::deepLinkDoneTarget());
    ASSERT_TRUE(done->action());
    EXPECT_EQ(done->action()->name, "doneAction:");

    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::search)
        << "the link's switch opens the start-screen tab under the page";
    EXPECT_EQ(startTab->viewControllers().size(), 1u) << "the start-screen tab is back at its first page";
    EXPECT_FALSE(pending(Operations::deeplinking)) << "the page operation completed";
    EXPECT_FALSE(pending(Operations::switchToSearchViewController));
}

struct IdiomCase {
    const char* name;
    uikit::UIUserInterfaceIdiom idiom;
    bool nonRotating;
    unsigned long orientations;
};
void PrintTo(const IdiomCase& c, std::ostream* out) { *out << c.name; }

class DeepLinkPageOrientation : public DeepLinkPagePresenter, public ::testing::WithParamInterface<IdiomCase> {};

TEST_P(DeepLinkPageOrientation, APhoneKeepsThePageInPortraitATabletLetsItTurn) {
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(GetParam().idiom);
    presentAndSettle();
    auto stack = presentedStack();
    ASSERT_TRUE(stack);
    EXPECT_EQ(std::dynamic_pointer_cast<qmuiviewcontrollers::QMUIVCNonRotatingNavigationController>(stack) != nullptr,
              GetParam().nonRotating);
    EXPECT_EQ(stack->supportedInterfaceOrientations(), GetParam().orientations);
    ASSERT_TRUE(presentedPage());
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::phone);
}

INSTANTIATE_TEST_SUITE_P(Idioms, DeepLinkPageOrientation,
                         ::testing::Values(IdiomCase{"Phone", uikit::UIUserInterfaceIdiom::phone, true,
                                                     uikit::UIInterfaceOrientationMaskPortrait},
                                           IdiomCase{"Tablet", uikit::UIUserInterfaceIdiom::pad, false,
                                                     uikit::UIInterfaceOrientationMaskAllButUpsideDown}),
                         [](const ::testing::TestParamInfo<IdiomCase>& info) { return std::string(info.param.name); });

struct TrackingCase {
    const char* name;
    std::optional<std::string> link;
    QMAGtmParameters stored;
};
void PrintTo(const TrackingCase& c, std::ostream* out) { *out << c.name; }

class DeepLinkPageTracking : public DeepLinkPagePresenter, public ::testing::WithParamInterface<TrackingCase> {};

TEST_P(DeepLinkPageTracking, OnScreenThePageKeepsTheLinksCampaignQueryAndCleansUpTheLinkState) {
    auto& links = QMADeepLinkManager::sharedInstance();
    links.setDeepLinkCurrentType(quelmoapp::QMADeepLinkType::detailPage);
    links.setDeepLinkProcessingState(quelmoapp::QMADeepLinkProcessingState::underWay);
    links.setDeepLinkDetailPageUrlForGtmTracking(GetParam().link);
    quelmoapp::QMADeepLinkDetailPageAdvID::sharedInstance().setAdvId(kListing);
    quelmoapp::QMAGtmTrackingManager::sharedInstance()->setStoredPdpGtmParameters({});

    presentAndSettle();

    ASSERT_TRUE(presentedPage());
    EXPECT_EQ(quelmoapp::QMAGtmTrackingManager::sharedInstance()->storedPdpGtmParameters(), GetParam().stored);
    EXPECT_EQ(links.deepLinkCurrentType(), quelmoapp::QMADeepLinkType::none) << "the link state is reset";
    EXPECT_EQ(links.deepLinkProcessingState(), quelmoapp::QMADeepLinkProcessingState::idle);
    EXPECT_FALSE(quelmoapp::QMADeepLinkDetailPageAdvID::sharedInstance().advId());
}

const QMAGtmParameters kIdAndType{{"listingID", kListing}, {"page_type", "pdp"}};

INSTANTIATE_TEST_SUITE_P(
    Links, DeepLinkPageTracking,
    ::testing::Values(
        TrackingCase{
            "CampaignQuery",
            "https://www.quelmo.example/web/en/rent/3000000001?utm_source=alert&utm_medium=email",
            {{"listingID", kListing}, {"page_type", "pdp"}, {"screen_string", "utm_source=alert&utm_medium=email"}}},
        TrackingCase{"QueryEndsAtTheNextQuestionMark",
                     "https://www.quelmo.example/web/en/buy/3000000001?utm_campaign=spring?ref=mail",
                     {{"listingID", kListing}, {"page_type", "pdp"}, {"screen_string", "utm_campaign=spring"}}},
        TrackingCase{"QueryWithoutCampaign", "https://www.quelmo.example/web/en/rent/3000000001?lang=de", kIdAndType},
        TrackingCase{"CampaignOnlyAfterTheSecondQuestionMark",
                     "https://www.quelmo.example/web/en/rent/3000000001?lang=de?utm_source=x", kIdAndType},
        TrackingCase{"NoQuery", "https://www.quelmo.example/web/en/rent/3000000001", kIdAndType},
        TrackingCase{"NoLinkKept", std::nullopt, {}}),
    [](const ::testing::TestParamInfo<TrackingCase>& info) { return std::string(info.param.name); });

TEST_F(DeepLinkPagePresenter, DoneLetsEventsFlowAgainAndClosesThePage) {
    presentAndSettle();
    auto page = presentedPage();
    ASSERT_TRUE(page);
    std::weak_ptr<UINavigationController> stack = presentedStack();
    quelmoapp::AnalyticsEvent::setSuppressTrackingTillPresentedPdpClosed(true);

    EXPECT_TRUE(page->navigationItem()->leftBarButtonItem()->performAction());
    ASSERT_TRUE(uikit::settle());

    EXPECT_FALSE(quelmoapp::AnalyticsEvent::suppressTrackingTillPresentedPdpClosed());
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_TRUE(stack.expired()) << "the page and its stack are released";
    EXPECT_EQ(window->rootViewController(), tabs);
}

TEST_F(DeepLinkPagePresenter, DoneWithNothingPresentedStillLetsEventsFlowAgain) {
    quelmoapp::AnalyticsEvent::setSuppressTrackingTillPresentedPdpClosed(true);
    DetailPageViewController::doneAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_FALSE(quelmoapp::AnalyticsEvent::suppressTrackingTillPresentedPdpClosed());
    EXPECT_EQ(window->rootViewController(), tabs);
    EXPECT_FALSE(tabs->presentedViewController());
}

TEST_F(DeepLinkPagePresenter, ASecondLinkWhileTheFirstIsPendingIsDropped) {
    DetailPageViewController::presentDeepLinkPage(kListing);
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return pending(Operations::deeplinking); }));
    DetailPageViewController::presentDeepLinkPage("3000000002");
    drain();

    auto page = presentedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->advId(), kListing);
    EXPECT_FALSE(pending(Operations::deeplinking));
    // Nothing of the second link waits to show later.
    DetailPageViewController::doneAction(nullptr);
    drain();
    EXPECT_FALSE(tabs->presentedViewController());
}

TEST_F(DeepLinkPagePresenter, BeforeTheTabBarIsTheRootNothingOpens) {
    auto splash = std::make_shared<uikit::UIViewController>();
    window->setRootViewController(splash);
    ASSERT_TRUE(uikit::settle());
    DetailPageViewController::presentDeepLinkPage(kListing);
    drain();
    EXPECT_FALSE(splash->presentedViewController());
    EXPECT_FALSE(pending(Operations::deeplinking)) << "no link operation is queued";
}

/// Links continued and activated through the deep-linking service's behaviour, with the application's
/// navigation installed, as the application handles them.
class DeepLinkPageNavigation : public DeepLinkPagePresenter {
protected:
    using AppStartTypes = quelmoapp::QMAStateApplicationService::AppStartTypes;

    void SetUp() override {
        DeepLinkPagePresenter::SetUp();
        links().setNavigation(std::make_shared<quelmoapp::QMADeepLinkPageNavigation>());
        quelmoapp::QMAStateApplicationService::setAppStartTypes(AppStartTypes::warm);
    }
    static QMADeepLinkManager& links() { return QMADeepLinkManager::sharedInstance(); }
    bool continueLink(const std::string& link) {
        auto activity = foundation::NSUserActivity::create(std::string(foundation::NSUserActivityTypeBrowsingWeb));
        activity->setWebpageURL(foundation::URL::create(link));
        quelmoapp::QMARestorationHandler handler = [](const std::vector<std::shared_ptr<foundation::NSObject>>&) {};
        return service.applicationContinueUserActivity(*uikit::UIApplication::sharedApplication(), activity, handler);
    }
    void becomeActive() { service.applicationDidBecomeActiveNotificationHandler(foundation::Notification{}); }

    quelmoapp::QMADeeplinkingManagerServiceBehaviour service;
};

TEST_F(DeepLinkPageNavigation, AWarmStartLinkOpensItsPageAtTheNextActivationWithItsCampaign) {
    ASSERT_TRUE(continueLink("https://www.quelmo.example/web/en/rent/3000000001?utm_source=mail"));
    drain();
    EXPECT_FALSE(tabs->presentedViewController()) << "the page waits for the activation";

    becomeActive();
    drain();

    auto page = presentedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->advId(), kListing);
    EXPECT_EQ(quelmoapp::QMAGtmTrackingManager::sharedInstance()->storedPdpGtmParameters().at("screen_string"),
              "utm_source=mail");
    EXPECT_EQ(links().deepLinkCurrentType(), quelmoapp::QMADeepLinkType::none) << "the link is done with";
    EXPECT_EQ(links().deepLinkProcessingState(), quelmoapp::QMADeepLinkProcessingState::idle);
    EXPECT_TRUE(continueLink("https://www.quelmo.example/web/en/rent/3000000002")) << "a later link is accepted";
}

TEST_F(DeepLinkPageNavigation, APhonesColdStartLinkOpensItsPageAtOnceAndOnlyOnce) {
    quelmoapp::QMAStateApplicationService::setAppStartTypes(AppStartTypes::coldNoSr);
    links().setDeepLinkColdstartFlag(true);
    ASSERT_TRUE(continueLink("https://www.quelmo.example/web/en/buy/3000000001"));
    drain();
    auto page = presentedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->advId(), kListing);

    becomeActive();
    drain();
    EXPECT_EQ(presentedPage(), page) << "the activation opens nothing more";
}

TEST_F(DeepLinkPageNavigation, ASweepstakeLinkSelectsTheStartScreenTabPresentsNothingAndIsCleanedUp) {
    auto startTab = std::dynamic_pointer_cast<UINavigationController>(tabs->viewControllers().front());
    ASSERT_TRUE(startTab);
    startTab->setViewControllers({std::make_shared<quelmoapp::SearchHostingController>()}, false);
    quelmoapp::setSelectedTabBarIndex(*tabs, TabBarItemIndex::watchlist);
    ASSERT_TRUE(uikit::settle());
    ASSERT_TRUE(continueLink("https://www.quelmo.example/sweepstake/summer"));
    becomeActive();
    drain();
    EXPECT_EQ(quelmoapp::selectedTabBarIndex(*tabs), TabBarItemIndex::search);
    EXPECT_FALSE(tabs->presentedViewController()) << "neither a detail page nor the legacy search page";
    EXPECT_EQ(links().deepLinkCurrentType(), quelmoapp::QMADeepLinkType::none);
    EXPECT_EQ(links().deepLinkProcessingState(), quelmoapp::QMADeepLinkProcessingState::idle);
    EXPECT_FALSE(quelmoapp::QMADeepLinkSweepstake::sharedInstance().sweepstake());
}

TEST_F(DeepLinkPageNavigation, AClickTrackingLinkOpensItsPageOnceResolvedOverTheListingService) {
    auto started = quelmo::test::ListingService::start();
    ASSERT_TRUE(started.ok()) << (started.ok() ? "" : started.error()->localizedDescription());
    auto listingService = started.value();
    const auto base = foundation::URL::create(listingService->baseURL());
    ASSERT_TRUE(base && base->host());
    auto& detailPage = quelmoapp::QMADeepLinkDetailPageAdvID::sharedInstance();
    detailPage.setClickTrackingHost(*base->host());
    auto answer =
        listingService->controlAnswer("POST", "click-links", std::string("{\"target\": \"") + kListing + "\"}");
    ASSERT_TRUE(answer.ok());
    const auto& body = answer.value();  // {"token": "<hex>"}
    const auto open = body.find('"', body.find(':'));
    const auto close = body.find('"', open + 1);
    ASSERT_NE(close, std::string::npos) << body;

    ASSERT_TRUE(continueLink(listingService->baseURL() + "/ct/" + body.substr(open + 1, close - open - 1)));
    becomeActive();
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return detailPage.pendingResolutions() == 0; }));
    drain();

    auto page = presentedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->advId(), kListing);
    EXPECT_EQ(quelmoapp::QMAGtmTrackingManager::sharedInstance()->storedPdpGtmParameters().at("listingID"), kListing);
    EXPECT_TRUE(listingService->stop().ok());
}

}  // namespace
