/*
 * Feeds web links to the deep-link service as user activities and checks what they leave behind:
 * the state in the shared managers, the navigation calls and the alert on screen. A link is first
 * accepted or refused by continueActivity(); on a warm start, navigation begins only with
 * becomeActive(). The managers are singletons that outlive a test, so SetUp() puts them back to a
 * known state. A second fixture adds a local listing service for click-tracking links, whose
 * listing is known only after the main run loop has handled the resolution.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/LocalizedString.hpp"
#include "Platform/Foundation/NSUserActivity.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "QuelmoApp/Classes/Analytics/AnalyticsEvent.hpp"
#include "QuelmoApp/Classes/Core/ApplicationServices/QMAStateApplicationService.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkDetailPageAdvID.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkManager.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeepLinkSweepstake.hpp"
#include "QuelmoApp/Classes/Core/DeepLinks/QMADeeplinkingManagerServiceBehaviour.hpp"
#include "QuelmoApp/Classes/Core/Tracking/QMAGtmTrackingManager.hpp"
#include "QuelmoApp/Tests/QuelmoAppTestSupport.hpp"
#include "TestSupport/Harness.hpp"
#include "TestSupport/ListingService.hpp"

namespace {

using quelmoapp::QMADeepLinkDetailPageAdvID;
using quelmoapp::QMADeeplinkingManagerServiceBehaviour;
using quelmoapp::QMADeepLinkManager;
using quelmoapp::QMADeepLinkProcessingState;
using quelmoapp::QMADeepLinkSweepstake;
using quelmoapp::QMADeepLinkType;
using AppStartTypes = quelmoapp::QMAStateApplicationService::AppStartTypes;

/// Records where handled links lead.
class RecordingNavigation final : public quelmoapp::QMADeepLinkNavigation {
public:
    void presentDeepLinkPage(const std::string& listingId) override { calls.push_back("present " + listingId); }
    void switchToSearchController() override { calls.push_back("switch to search"); }
    void prepareForDeeplinking() override { calls.push_back("prepare for deep linking"); }
    // Kept in call order, so comparing the whole vector also proves that no other navigation call
    // was made.
    std::vector<std::string> calls;
};

// Another type still gives an activity with a webpage URL, so a refusal can be put down to the
// type alone.
std::shared_ptr<foundation::NSUserActivity> webActivity(
    const std::string& link, std::string_view type = foundation::NSUserActivityTypeBrowsingWeb) {
    auto activity = foundation::NSUserActivity::create(std::string(type));
    activity->setWebpageURL(foundation::URL::create(link));
    return activity;
}

// The fixture's own members are new for each test, while the managers behind manager() and
// detailPage() are shared by the whole process.
class DeepLinks : public ::testing::Test {
protected:
    void SetUp() override {
        quelmoapptest::useApplicationMainBundle();
        window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
        window->makeKeyAndVisible();
        root = std::make_shared<uikit::UIViewController>();
        // alertTitle() and dismissAlert() look at what this controller presents, so it has to be
        // the window's root before a link is handled.
        window->setRootViewController(root);
        ASSERT_TRUE(uikit::settle());
        // Replaces the recorder of an earlier test; otherwise the shared manager would not report
        // to the list this test reads.
        manager().setNavigation(navigation);
        // Each case starts from no link, whichever ran before it in this process.
        manager().resetAllDeepLinkProperties();
        // Cleared on its own because the kept link can outlive a clean-up of the other properties,
        // as EnteringTheBackgroundClearsByState shows.
        manager().setDeepLinkDetailPageUrlForGtmTracking(std::nullopt);
        detailPage().setDetailPageAdvIdSendGridDelayBlock(nullptr);
        quelmoapp::AnalyticsEvent::setSuppressTrackingTillPresentedPdpClosed(false);
        // Warm is the default here; a test for a cold start sets its own type after this.
        quelmoapp::QMAStateApplicationService::setAppStartTypes(AppStartTypes::warm);
    }

    static QMADeepLinkManager& manager() { return QMADeepLinkManager::sharedInstance(); }
    static QMADeepLinkDetailPageAdvID& detailPage() { return QMADeepLinkDetailPageAdvID::sharedInstance(); }

    // Returns whether the service accepted the link. The restoration handler does nothing, as the
    // tests judge by this result and the managers' state.
    bool continueActivity(const std::shared_ptr<foundation::NSUserActivity>& activity) {
        quelmoapp::QMARestorationHandler handler = [](const std::vector<std::shared_ptr<foundation::NSObject>>&) {};
        return service.applicationContinueUserActivity(*uikit::UIApplication::sharedApplication(), activity, handler);
    }
    // Calls the handler directly, so activation happens exactly where a test asks for it and can
    // be checked before and after.
    void becomeActive() { service.applicationDidBecomeActiveNotificationHandler(foundation::Notification{}); }

    /// The title of the alert on screen, after it has settled; none without one.
    std::optional<std::string> alertTitle() {
        // The cast gives null both when nothing is presented and when the presented controller is
        // not an alert. This does not wait, so callers settle first.
        auto alert = std::dynamic_pointer_cast<uikit::UIAlertController>(root->presentedViewController());
        if (!alert) return std::nullopt;
        return alert->title();
    }
    // Lets the presentation finish before dismissing, then waits again so that the next case
    // starts with nothing on the root. Does nothing if nothing is presented.
    void dismissAlert() {
        if (root->presentedViewController()) {
            EXPECT_TRUE(uikit::settle());
            root->dismiss(false);
            EXPECT_TRUE(uikit::settle());
        }
    }
    // Expected titles are looked up by key, so the checks do not depend on the wording or the
    // language.
    static std::string text(const char* key) { return foundation::NSLocalizedString(key); }

    std::shared_ptr<RecordingNavigation> navigation = std::make_shared<RecordingNavigation>();
    QMADeeplinkingManagerServiceBehaviour service;
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<uikit::UIViewController> root;
};

// One row of the classification table. An empty optional means that the value must be absent, and
// a null alertTitleKey that no alert may appear.
struct LinkCase {
    std::string name;
    std::string link;
    std::string activityType;
    bool handled;
    QMADeepLinkType type;
    std::optional<std::string> advId;
    std::optional<std::string> sweepstake;
    const char* alertTitleKey;
};

// An id needs at least nine digits here: 300000001 is taken whole, 30000001 is refused, and
// 3000000011123 is cut to 3000000011. The sweepstake row also ends in ten digits, yet must leave
// the listing id empty.
TEST_F(DeepLinks, LinksAreClassifiedAndTheListingIdTakenByTheDigitRules) {
    const std::string web(foundation::NSUserActivityTypeBrowsingWeb);
    const std::vector<LinkCase> cases = {
        {"a sweepstake with an id is a sweepstake", "https://www.quelmo.example/sweepstake/summer/3000000011", web,
         true, QMADeepLinkType::sweepstake, std::nullopt, "/sweepstake/summer/3000000011", nullptr},
        {"thirteen digits give the first ten", "https://www.quelmo.example/web/en/rent/3000000011123", web, true,
         QMADeepLinkType::detailPage, "3000000011", std::nullopt, nullptr},
        {"ten digits", "https://www.quelmo.example/web/en/rent/3000000011", web, true, QMADeepLinkType::detailPage,
         "3000000011", std::nullopt, nullptr},
        {"nine digits", "https://www.quelmo.example/web/de/buy/300000001?utm_source=mail", web, true,
         QMADeepLinkType::detailPage, "300000001", std::nullopt, nullptr},
        {"eight digits give no id", "https://www.quelmo.example/web/en/rent/30000001", web, false,
         QMADeepLinkType::none, std::nullopt, std::nullopt, nullptr},
        {"a link without :// is refused with an alert", "quelmo:web/en/rent/3000000011", web, false,
         QMADeepLinkType::none, std::nullopt, std::nullopt, "alertDeepLinkNoProcessibilityAlertTitle"},
        {"an activity that is not web browsing", "https://www.quelmo.example/web/en/rent/3000000011",
         "com.quelmo.repeatLastSearch", false, QMADeepLinkType::none, std::nullopt, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one set of managers, so an accepted link has to be cleared before the
        // next row is tried.
        manager().resetAllDeepLinkProperties();
        auto activity = webActivity(c.link, c.activityType);
        // Even "quelmo:web/en/rent/3000000011" must parse as a URL, so that its refusal comes from
        // the link rules and not from a missing URL.
        ASSERT_TRUE(activity->webpageURL().has_value());
        EXPECT_EQ(continueActivity(activity), c.handled);
        EXPECT_EQ(manager().deepLinkCurrentType(), c.type);
        EXPECT_EQ(detailPage().advId(), c.advId);
        EXPECT_EQ(QMADeepLinkSweepstake::sharedInstance().sweepstake(), c.sweepstake);
        // Acceptance alone only reaches started; the activation moves the state on.
        EXPECT_EQ(manager().deepLinkProcessingState(),
                  c.handled ? QMADeepLinkProcessingState::started : QMADeepLinkProcessingState::idle);
        if (c.type == QMADeepLinkType::detailPage) {
            // The link is kept whole, including the query: the nine-digit row expects
            // "?utm_source=mail" to be still there.
            EXPECT_EQ(manager().deepLinkDetailPageUrlForGtmTracking(), c.link);
        }
        EXPECT_FALSE(quelmoapp::AnalyticsEvent::isExternalLaunch());
        // Gives a pending alert time to appear, so that a missing one is really missing and not
        // just late.
        ASSERT_TRUE(uikit::settle());
        EXPECT_EQ(alertTitle(), c.alertTitleKey ? std::optional(text(c.alertTitleKey)) : std::nullopt);
        dismissAlert();
        EXPECT_TRUE(navigation->calls.empty()) << "a warm start opens nothing before the activation";
    }
}

TEST_F(DeepLinks, AnUnmatchedLinkLeavesLaterLinksWelcomeAndALinkUnderWayRefusesTheNext) {
    // The path holds no digits to take an id from, so the link is refused and the state stays
    // idle, which leaves room for the next one.
    EXPECT_FALSE(continueActivity(webActivity("https://www.quelmo.example/web/en/help")));
    EXPECT_EQ(manager().deepLinkProcessingState(), QMADeepLinkProcessingState::idle);
    EXPECT_TRUE(continueActivity(webActivity("https://www.quelmo.example/web/en/rent/3000000011")));
    becomeActive();
    // On a warm start the activation prepares the navigation but does not yet present the listing.
    // The state stays under way, and the next link is refused.
    EXPECT_EQ(manager().deepLinkProcessingState(), QMADeepLinkProcessingState::underWay);
    EXPECT_EQ(navigation->calls, std::vector<std::string>{"prepare for deep linking"});
    EXPECT_FALSE(continueActivity(webActivity("https://www.quelmo.example/web/en/rent/3000000022")));
    // The refused link must not overwrite the id of the one under way: 3000000011 stays, not
    // 3000000022.
    EXPECT_EQ(detailPage().advId(), "3000000011");
}

TEST_F(DeepLinks, OnAColdStartADetailLinkOpensAtOnceAndTheActivationLeavesItToThatPath) {
    quelmoapp::QMAStateApplicationService::setAppStartTypes(AppStartTypes::coldNoSr);
    uikit::UIDevice::currentDevice().setUserInterfaceIdiom(uikit::UIUserInterfaceIdiom::phone);
    // Start type, phone idiom and flag are set before the link arrives, because on this path the
    // page is presented within continueActivity() itself.
    manager().setDeepLinkColdstartFlag(true);
    EXPECT_TRUE(continueActivity(webActivity("https://www.quelmo.example/web/en/buy/3000000033")));
    EXPECT_EQ(navigation->calls, std::vector<std::string>{"present 3000000033"});
    becomeActive();
    // The unchanged list shows that the activation neither presents the page a second time nor
    // adds the preparation call of a warm start.
    EXPECT_EQ(navigation->calls, std::vector<std::string>{"present 3000000033"});
    EXPECT_FALSE(detailPage().hasDetailPageAdvIdSendGridDelayBlock());

    // A sweepstake on a cold start installs the block that switches to the search tab.
    manager().resetAllDeepLinkProperties();
    EXPECT_TRUE(continueActivity(webActivity("https://www.quelmo.example/sweepstake")));
    // The block is run by hand. The true result and the last recorded call show that it was
    // installed and reaches the navigation.
    EXPECT_TRUE(QMADeepLinkSweepstake::sharedInstance().runSweepstakePhoneColdstartBlock());
    EXPECT_EQ(navigation->calls.back(), "switch to search");
    // Cleaning up the sweepstake also returns the shared manager to idle and clears its type, so
    // no separate reset is needed.
    QMADeepLinkSweepstake::sharedInstance().cleanUpSweepstake();
    EXPECT_EQ(manager().deepLinkProcessingState(), QMADeepLinkProcessingState::idle);
    EXPECT_EQ(manager().deepLinkCurrentType(), QMADeepLinkType::none);
}

// The three parts build on each other: the kept link from the first and the cold-start flag from
// the second are checked again further down.
TEST_F(DeepLinks, EnteringTheBackgroundClearsByState) {
    // Accepted but never activated: everything goes.
    EXPECT_TRUE(continueActivity(webActivity("https://www.quelmo.example/web/en/rent/3000000011")));
    // The clean-up chooses by state, so a wrong state here would make the checks below test
    // another branch.
    ASSERT_EQ(manager().deepLinkProcessingState(), QMADeepLinkProcessingState::started);
    manager().cleanUpDeepLinkPropertiesWhenAppGoesToBackground();
    EXPECT_EQ(manager().deepLinkProcessingState(), QMADeepLinkProcessingState::idle);
    EXPECT_EQ(manager().deepLinkCurrentType(), QMADeepLinkType::none);
    EXPECT_EQ(detailPage().advId(), std::nullopt);
    // The link for tracking survives although the id and type are gone.
    EXPECT_EQ(manager().deepLinkDetailPageUrlForGtmTracking(), "https://www.quelmo.example/web/en/rent/3000000011");

    // Finished without a type: only the state returns to idle.
    manager().setDeepLinkProcessingState(QMADeepLinkProcessingState::finished);
    // The flag serves as a marker: it survives when only the state is reset and is cleared by a
    // full reset.
    manager().setDeepLinkColdstartFlag(true);
    manager().cleanUpDeepLinkPropertiesWhenAppGoesToBackground();
    EXPECT_EQ(manager().deepLinkProcessingState(), QMADeepLinkProcessingState::idle);
    EXPECT_TRUE(manager().deepLinkColdstartFlag());

    // Finished with a type still set: a full reset.
    manager().setDeepLinkProcessingState(QMADeepLinkProcessingState::finished);
    // The type is the difference from the part before, where it was none after the first clean-up.
    manager().setDeepLinkCurrentType(QMADeepLinkType::detailPage);
    detailPage().setAdvId("3000000011");
    manager().cleanUpDeepLinkPropertiesWhenAppGoesToBackground();
    EXPECT_EQ(manager().deepLinkCurrentType(), QMADeepLinkType::none);
    EXPECT_EQ(detailPage().advId(), std::nullopt);
    // Set in the second part and untouched since, so it is this clean-up that cleared it.
    EXPECT_FALSE(manager().deepLinkColdstartFlag());

    // The tag tracking clears the kept link only after a detail page's parameters.
    manager().resetDeepLinkUrlForGtmTracking(quelmoapp::QMAGtmTrackingManagerUsage::resultList);
    // This is still the link accepted at the top, which all three clean-ups left in place.
    EXPECT_TRUE(manager().deepLinkDetailPageUrlForGtmTracking().has_value());
    manager().resetDeepLinkUrlForGtmTracking(quelmoapp::QMAGtmTrackingManagerUsage::detailPageSecond);
    EXPECT_FALSE(manager().deepLinkDetailPageUrlForGtmTracking().has_value());
}

// Click-tracking links over the local listing service.
class ClickTrackingLinks : public DeepLinks {
protected:
    // The base set-up runs first, as it resets the shared managers and builds the window; the
    // click-tracking host is then set on top.
    void SetUp() override {
        DeepLinks::SetUp();
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started.ok()) << (started.ok() ? "" : started.error()->localizedDescription());
        listingService = started.value();
        const auto base = foundation::URL::create(listingService->baseURL());
        ASSERT_TRUE(base && base->host());
        // Only the host name is handed over, without scheme or port, so links built on the
        // service's base URL match it.
        detailPage().setClickTrackingHost(*base->host());
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at a fatal failure, and then there may be no
        // service to stop.
        if (listingService) {
            EXPECT_TRUE(listingService->stop().ok());
        }
    }

    /// A click-tracking link to `target` (a listing id or "home").
    std::string clickLink(const std::string& target) {
        auto answer = listingService->controlAnswer("POST", "click-links", "{\"target\": \"" + target + "\"}");
        EXPECT_TRUE(answer.ok());
        if (!answer.ok()) return {};
        // {"token": "<hex>"}
        const auto& body = answer.value();
        // With {"token": "ab12"} the colon is at 8 and the quotes around the value at 10 and 15,
        // so substr(11, 4) gives ab12. Starting at the colon skips the quotes of the key.
        const auto colon = body.find(':');
        const auto open = body.find('"', colon);
        const auto close = body.find('"', open + 1);
        // Checking once at the end is enough: a search from npos finds nothing, and if open is
        // npos, open + 1 wraps to 0 but open itself still fails the test.
        if (colon == std::string::npos || open == std::string::npos || close == std::string::npos) return {};
        return listingService->baseURL() + "/ct/" + body.substr(open + 1, close - open - 1);
    }
    /// Continues the link, activates, and waits until its resolution was handled.
    void followClickLink(const std::string& link) {
        // A fatal assertion returns only from this helper, so the caller's own checks still run
        // after it.
        ASSERT_TRUE(continueActivity(webActivity(link))) << "a click-tracking link is accepted before it resolves";
        // The target is not known yet, so the link counts as a detail page until it is resolved,
        // even if it leads to a page without a listing.
        EXPECT_EQ(manager().deepLinkCurrentType(), QMADeepLinkType::detailPage);
        EXPECT_TRUE(quelmoapp::AnalyticsEvent::suppressTrackingTillPresentedPdpClosed());
        // Activated before the run loop is turned here, so the preparation is recorded ahead of
        // the page.
        becomeActive();
        // The count falling back to zero marks the resolution as handled. The lambda needs no
        // capture because detailPage() is static.
        ASSERT_TRUE(foundation::RunLoop::main().runUntil([] { return detailPage().pendingResolutions() == 0; }));
        ASSERT_TRUE(uikit::settle());
    }

    std::shared_ptr<quelmo::test::ListingService> listingService;
};

TEST_F(ClickTrackingLinks, ALinkToAListingOpensItsPageOnceResolved) {
    const auto link = clickLink("3000000001");
    followClickLink(link);
    EXPECT_EQ(navigation->calls, (std::vector<std::string>{"prepare for deep linking", "present 3000000001"}));
    EXPECT_EQ(manager().deepLinkProcessingState(), QMADeepLinkProcessingState::finished);
    // The id is dropped once the page was presented; the recorded call is what proves that the
    // right one was used.
    EXPECT_EQ(detailPage().advId(), std::nullopt);
    // What is kept is the resolved listing link, not the "/ct/" link that was followed. A missing
    // link becomes empty text and fails the two searches below.
    const auto kept = manager().deepLinkDetailPageUrlForGtmTracking().value_or("");
    EXPECT_NE(kept.find("/web/en/"), std::string::npos) << kept;
    EXPECT_NE(kept.find("/3000000001"), std::string::npos) << kept;
    EXPECT_EQ(alertTitle(), std::nullopt);
}

TEST_F(ClickTrackingLinks, FailedResolutionsShowTheirAlertAndResetEverything) {
    struct FailureCase {
        std::string name;
        // A function rather than a string, so that a link is requested, and its fault set, only
        // when its row runs.
        std::function<std::string()> link;
        const char* alertTitleKey;
    };
    const std::vector<FailureCase> cases = {
        {"an unknown token answers 404", [&] { return listingService->baseURL() + "/ct/unknown-token"; },
         "alertDetailpageNotInDBErrorTitle"},
        {"a page without a listing id", [&] { return clickLink("home"); }, "alertDetailpageNotInDBErrorTitle"},
        {"a dropped connection",
         [&] {
             auto link = clickLink("3000000001");
             // The + 1 drops the leading slash: a link ending in "/ct/ab12" gives the route
             // "ct/ab12". The fault thus applies to this token's route and is in place before the
             // link is followed.
             const auto path = link.substr(link.find("/ct/") + 1);
             EXPECT_TRUE(listingService->setFault({.route = path, .drop = true}).ok());
             return link;
         },
         "alertDeepLinkNoProcessibilityAlertTitle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the rows, and the check below compares the whole list.
        navigation->calls.clear();
        followClickLink(c.link());
        EXPECT_EQ(alertTitle(), text(c.alertTitleKey));
        // The activation had already prepared the navigation when the resolution failed, but no
        // page may follow.
        EXPECT_EQ(navigation->calls, std::vector<std::string>{"prepare for deep linking"});
        EXPECT_EQ(manager().deepLinkCurrentType(), QMADeepLinkType::none);
        // A failure goes back to idle, while a successful resolution ends in finished.
        EXPECT_EQ(manager().deepLinkProcessingState(), QMADeepLinkProcessingState::idle);
        // Suppression began when the link was accepted. With no page to close later, the failure
        // itself has to lift it.
        EXPECT_FALSE(quelmoapp::AnalyticsEvent::suppressTrackingTillPresentedPdpClosed());
        // Fails only if block and id are both left. A block alone is tolerated, which is why it is
        // removed by hand before the next row.
        EXPECT_FALSE(detailPage().hasDetailPageAdvIdSendGridDelayBlock() && detailPage().advId());
        dismissAlert();
        detailPage().setDetailPageAdvIdSendGridDelayBlock(nullptr);
    }
}

// The configured host is a mere prefix of the link's host, so this fails if hosts are matched by
// prefix or substring instead of as a whole.
TEST_F(DeepLinks, AHostThatOnlyContainsTheClickTrackingHostIsRefusedAndNothingIsFetched) {
    detailPage().setClickTrackingHost("links.quelmo.example");
    EXPECT_FALSE(continueActivity(webActivity("https://links.quelmo.example.attacker.test/ls/click?upn=abc")));
    // Read right after the refusal, without turning the run loop, so a resolution that had been
    // started would still be counted.
    EXPECT_EQ(detailPage().pendingResolutions(), 0);
    EXPECT_FALSE(quelmoapp::AnalyticsEvent::suppressTrackingTillPresentedPdpClosed());
    EXPECT_FALSE(manager().deepLinkDetailPageUrlForGtmTracking());
}

TEST_F(ClickTrackingLinks, OnlyTheClickTrackingHostItselfIsResolved) {
    // A link that merely holds the host in its text is not fetched; without an id it is not a link at all.
    EXPECT_FALSE(continueActivity(
        webActivity("https://www.quelmo.example/redirect?to=" + detailPage().clickTrackingHost() + "/ct/abc")));
    EXPECT_EQ(detailPage().pendingResolutions(), 0);
    // Suppression goes with accepting a click-tracking link, so it has to stay off here.
    EXPECT_FALSE(quelmoapp::AnalyticsEvent::suppressTrackingTillPresentedPdpClosed());
}

}  // namespace
