// The in-app browser over pages of the local listing service: the address
// check and its notification, loading and history buttons, the open-in-browser
// sheet, refused schemes of later navigations and certificate failures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIToolbar.hpp"
#include "QMCore/Classes/QMCNotifications.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/Tests/ScreenTestSupport.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Wait.hpp"

using namespace qmuiviewcontrollers;

namespace {

// The refusal texts the browser posts, in order.
class InvalidUrlRecorder {
public:
    // Observes the notification for as long as the recorder lives. Tests create one just before
    // the step they examine, so refusals from earlier loading are not in its list.
    InvalidUrlRecorder()
        : token_(foundation::NotificationCenter::defaultCenter()->addObserver(
              std::string(qmcore::QMCNotificationsInvalidUrl), nullptr, nullptr,
              [this](const foundation::Notification& notification) {
                  // The pointer is null when the notification carries no string under this key. A
                  // marker text is stored in that case, so the notification still counts.
                  const auto* text = notification.userInfoValue<std::string>(
                      std::string(qmcore::QMCNotificationsInvalidUrlUserInfoKey));
                  reasons.push_back(text ? *text : "<no reason>");
                  if (notification.userInfo) entries = notification.userInfo->size();
              })) {}
    std::vector<std::string> reasons;
    // Number of user info entries in the latest notification, to show that the reason travels
    // alone.
    std::size_t entries = 0;

private:
    // Declared last and so destroyed first, before the members its callback writes to.
    std::shared_ptr<foundation::NotificationObserverToken> token_;
};

// Hands on whatever URL::create returns, so a text that is no URL gives a request without one.
foundation::URLRequest requestFor(const std::string& text) {
    return foundation::URLRequest(foundation::URL::create(text));
}

TEST(BrowserAddressCheck, OnlyHttpsWithAHostIsAcceptedAndTheLastFailingCheckIsReported) {
    struct Case {
        std::optional<std::string> address;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"https://www.quelmo.test/en/about", std::nullopt},
        {"http://www.quelmo.test/en/about",
         "Error: 'validateUrlOf:' urlRequest.URL.absoluteString starting with 'http://', url: "
         "http://www.quelmo.test/en/about"},
        {"HTTPS://www.quelmo.test/",
         "Error: 'validateUrlOf:' urlRequest.URL.absoluteString not starting with 'https://', url: "
         "HTTPS://www.quelmo.test/"},
        {"ftp://files.quelmo.test/a",
         "Error: 'validateUrlOf:' urlRequest.URL.absoluteString not starting with 'https://', url: "
         "ftp://files.quelmo.test/a"},
        {"https:/no-host", "Error: 'validateUrlOf:' urlRequest.URL.host nil, url: https:/no-host"},
        {"mailto:info@quelmo.test", "Error: 'validateUrlOf:' urlRequest.URL.host nil, url: mailto:info@quelmo.test"},
        // Without a URL every check fails; the host's is the last.
        {std::nullopt, "Error: 'validateUrlOf:' urlRequest.URL.host nil, url: (null)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.value_or("no URL"));
        // One recorder for each case, so the count of 1 below means a single notification for this
        // address, however many checks it failed.
        InvalidUrlRecorder recorder;
        std::optional<foundation::URL> url;
        if (c.address) {
            url = foundation::URL::create(*c.address);
            ASSERT_TRUE(url);
        }
        // The answer and the notification must agree: an address is accepted exactly when the case
        // expects no reason.
        EXPECT_EQ(QMUIVCBrowserViewController::isUrlSchemeOfUrlRequestValid(foundation::URLRequest(url)), !c.reason);
        if (c.reason) {
            ASSERT_EQ(recorder.reasons.size(), 1U);
            EXPECT_EQ(recorder.reasons[0], *c.reason);
            EXPECT_EQ(recorder.entries, 1U);
        } else {
            EXPECT_TRUE(recorder.reasons.empty());
        }
    }
}

// Runs the browser against a listing service started for each test. The browser is kept in a
// member because the waiting and alert helpers, and the clean-up, work on it.
class Browser : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
    }
    // A test may end with the browser still presented, also after a failed assertion. It is
    // dismissed and the interface settled before the base class takes the screen down.
    void TearDown() override {
        if (browser && root->presentedViewController()) {
            root->dismiss(false);
            ASSERT_TRUE(uikit::settle());
        }
        ScreenTest::TearDown();
    }
    // The service is reached over plain http, so the check for new browsers refuses these
    // addresses; the tests load them by another way in.
    std::string address(const std::string& path) const { return service->baseURL() + path; }

    // Presents the browser over the root as the application does for its own pages.
    void presentBrowser(const std::string& url) {
        // initWithRequest builds the stack without the address check that createBrowserWithRequest
        // applies, which is what lets an http page of the local service load here.
        auto stack = QMUIVCBrowserViewController::initWithRequest(requestFor(url), std::string("Page"));
        ASSERT_TRUE(stack);
        browser = std::dynamic_pointer_cast<QMUIVCBrowserViewController>(stack->topViewController());
        ASSERT_TRUE(browser);
        EXPECT_EQ(browser->navigationController(), stack);
        root->present(stack, true);
        ASSERT_TRUE(uikit::settle());
        ASSERT_TRUE(browser->webView());
        ASSERT_TRUE(waitForLoad());
    }
    // Both conditions are needed: a web view that has not begun to load is not loading either, and
    // only its URL shows that a page was requested.
    bool waitForLoad() {
        return quelmo::test::runMainUntil(
            [&] { return browser->webView()->URL() && !browser->webView()->isLoading(); });
    }
    // A button that no longer exists counts as disabled.
    bool enabled(const std::weak_ptr<uikit::UIBarButtonItem>& item) const {
        auto locked = item.lock();
        return locked && locked->isEnabled();
    }
    // Gives nullptr when the controller on top is not an alert, so the tests use it both to find
    // an alert and to prove that there is none.
    std::shared_ptr<uikit::UIAlertController> topAlert() const {
        return std::dynamic_pointer_cast<uikit::UIAlertController>(QMUIAlerts::retrieveTopViewController());
    }

    std::shared_ptr<quelmo::test::ListingService> service;
    std::shared_ptr<QMUIVCBrowserViewController> browser;
};

// The http address of the service is refused with one notification and nullptr. The https address
// gives a navigation controller around the browser and leaves the count at 1.
TEST_F(Browser, CreateAnswersANavigationControllerOnlyForAnAcceptedAddress) {
    InvalidUrlRecorder recorder;
    EXPECT_EQ(QMUIVCBrowserViewController::createBrowserWithRequest(requestFor(address("/web/en/listing/3000000001")),
                                                                    std::string("Listing")),
              nullptr);
    EXPECT_EQ(recorder.reasons.size(), 1U);

    auto stack = QMUIVCBrowserViewController::createBrowserWithRequest(requestFor("https://www.quelmo.test/en/legal"),
                                                                       std::string("Legal"));
    ASSERT_TRUE(stack);
    auto created = std::dynamic_pointer_cast<QMUIVCBrowserViewController>(stack->topViewController());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->title(), "Legal");
    EXPECT_EQ(created->urlRequest()->url()->absoluteString(), "https://www.quelmo.test/en/legal");
    EXPECT_TRUE(created->canAutoRotate());
    // Nothing loads before the browser is shown.
    EXPECT_FALSE(created->isViewLoaded());
    EXPECT_EQ(recorder.reasons.size(), 1U);
}

TEST_F(Browser, TheToolbarEndsAboveTheHomeIndicatorAndThePageFillsTheRoomAboveIt) {
    presentBrowser(address("/web/en/listing/3000000001"));
    std::shared_ptr<uikit::UIToolbar> toolbar;
    // The toolbar is looked up among the direct subviews of the browser's view by its type.
    for (const auto& view : browser->view()->subviews()) {
        if (auto bar = std::dynamic_pointer_cast<uikit::UIToolbar>(view)) toolbar = bar;
    }
    ASSERT_TRUE(toolbar);
    // Pending layout is carried out first; otherwise the frames read below could still be the
    // earlier ones.
    browser->view()->layoutIfNeeded();
    const auto bar = toolbar->convertRectToView(toolbar->bounds(), nullptr);
    const auto page = browser->workaroundView->convertRectToView(browser->workaroundView->bounds(), nullptr);
    const auto foot = window->bounds().height() - window->safeAreaInsets().bottom;
    // Without a bottom inset the foot would be the window's own edge, and the test could not tell
    // a toolbar that respects the inset from one that ignores it.
    ASSERT_GT(window->safeAreaInsets().bottom, 0);
    EXPECT_EQ(bar.maxY(), foot);
    EXPECT_EQ(bar.size.height, 44);
    EXPECT_EQ(page.maxY(), bar.minY());
    EXPECT_EQ(page.size.width, window->bounds().width());
}

// Walks one step forward and back through the history. On the first page neither direction is
// open; after the link only back is, and after going back only forward. Stop is off and refresh on
// once the page has loaded.
TEST_F(Browser, APresentedBrowserLoadsItsPageAndItsButtonsFollowTheHistory) {
    presentBrowser(address("/web/en/listing/3000000001"));
    auto webView = browser->webView();
    EXPECT_EQ(webView->title(), "Listing 3000000001");
    EXPECT_EQ(webView->superview(), browser->workaroundView);
    EXPECT_EQ(webView->frame(), browser->workaroundView->bounds());
    EXPECT_EQ(browser->navigationItem()->leftBarButtonItem()->title(), "button.back");
    EXPECT_FALSE(enabled(browser->backButtonItem));
    EXPECT_FALSE(enabled(browser->forwardButtonItem));
    EXPECT_FALSE(enabled(browser->stopButtonItem));
    EXPECT_TRUE(enabled(browser->refreshButtonItem));
    EXPECT_FALSE(browser->activityIndicator->isAnimating());

    ASSERT_TRUE(webView->activateLink("tour"));
    // The URL is set from the first page on, so waiting for the end of loading is enough here,
    // unlike after presenting.
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(webView->title(), "Virtual tour of listing 3000000001");
    EXPECT_TRUE(enabled(browser->backButtonItem));
    EXPECT_FALSE(enabled(browser->forwardButtonItem));

    browser->backAction(nullptr);
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(webView->title(), "Listing 3000000001");
    EXPECT_FALSE(enabled(browser->backButtonItem));
    EXPECT_TRUE(enabled(browser->forwardButtonItem));

    // Done dismisses the browser. The test still holds the web view, which is why its page can be
    // read after the screen is gone.
    browser->doneAction(nullptr);
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Leaving the screen blanks the page.
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(webView->URL()->absoluteString(), "about:blank");
}

TEST_F(Browser, OpenInTheSystemBrowserTakesThePageNowShown) {
    presentBrowser(address("/web/en/listing/3000000001"));
    auto webView = browser->webView();
    ASSERT_TRUE(webView->activateLink("tour"));
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !webView->isLoading(); }));

    // The shared application keeps a running list of open requests, so the test compares with the
    // count before the tap and reads the last entry.
    const auto openedBefore = uikit::UIApplication::sharedApplication()->openRequests().size();
    browser->moreAction(browser->actionButtonItem.lock());
    auto sheet = topAlert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), uikit::UIAlertControllerStyle::actionSheet);
    EXPECT_EQ(sheet->title(), "QMCUIVCBrowserViewController.actionSheet.title");
    ASSERT_EQ(sheet->actions().size(), 2U);
    EXPECT_EQ(sheet->actions()[1]->title(), "button.cancel");
    EXPECT_EQ(sheet->actions()[1]->style(), uikit::UIAlertActionStyle::cancel);
    // The sheet can be inspected at once, but its presentation is left to finish before an action
    // is tapped, as that dismisses it again.
    ASSERT_TRUE(uikit::settle());
    ASSERT_TRUE(sheet->tapActionWithTitle("QMCUIVCBrowserViewController.actionSheet.buttonOpenInSafari"));
    ASSERT_TRUE(uikit::settle());
    auto opened = uikit::UIApplication::sharedApplication()->openRequests();
    ASSERT_EQ(opened.size(), openedBefore + 1);
    // The address is that of the tour reached by the link and not the one the browser was created
    // with.
    EXPECT_EQ(opened.back().url.absoluteString(), address("/web/tour/3000000001"));
    EXPECT_TRUE(opened.back().options.empty());
}

// Later navigations are held to a looser rule than the first address: http and https both pass,
// other schemes are refused. A refused link leaves URL and title as they were and posts one
// reason, so two links give two.
TEST_F(Browser, APageCannotLeadToAScriptOrALocalFile) {
    presentBrowser(address("/web/browser/links"));
    auto webView = browser->webView();
    ASSERT_EQ(webView->title(), "Links");
    // Created after the page has loaded, so the list starts empty for the links.
    InvalidUrlRecorder recorder;
    for (const char* link : {"script", "file"}) {
        SCOPED_TRACE(link);
        ASSERT_TRUE(webView->activateLink(link));
        ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !webView->isLoading(); }));
        EXPECT_EQ(webView->URL()->absoluteString(), address("/web/browser/links"));
        EXPECT_EQ(webView->title(), "Links");
    }
    ASSERT_EQ(recorder.reasons.size(), 2U);
    // Only the beginning is compared, because the script's own text follows the scheme. The file
    // address is compared in full.
    EXPECT_EQ(recorder.reasons[0].rfind(
                  "Error: 'validateUrlOf:' urlRequest.URL.scheme neither 'http' nor 'https', url: javascript:", 0),
              0U);
    EXPECT_EQ(recorder.reasons[1],
              "Error: 'validateUrlOf:' urlRequest.URL.scheme neither 'http' nor 'https', url: file:///etc/hosts");

    // A web address still loads.
    ASSERT_TRUE(webView->activateLink("listing"));
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(webView->title(), "Listing 3000000001");
    EXPECT_EQ(recorder.reasons.size(), 2U);
}

// The stack is presented by hand, since presentBrowser waits for a loaded page and would fail on a
// connection that yields none.
TEST_F(Browser, ACertificateFailureOffersToCloseTheBrowser) {
    // The service speaks plain HTTP: a TLS handshake with it fails as a secure connection does.
    auto secure = address("/web/en/listing/3000000001");
    // Replaces the four characters of "http" and leaves "://", port and path, so the request still
    // goes to the same service.
    secure.replace(0, 4, "https");
    auto stack = QMUIVCBrowserViewController::initWithRequest(requestFor(secure), std::string("Listing"));
    ASSERT_TRUE(stack);
    browser = std::dynamic_pointer_cast<QMUIVCBrowserViewController>(stack->topViewController());
    ASSERT_TRUE(browser);
    root->present(stack, true);
    ASSERT_TRUE(uikit::settle());
    // The handshake fails some time after the browser appears, so the test waits for the alert
    // itself.
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return topAlert() != nullptr; }));
    auto alert = topAlert();
    EXPECT_EQ(alert->title(), "alertSslErrorTitle");
    EXPECT_EQ(alert->message(), "alertSsLErrorMessage");
    // The failed load must also end the loading state: the indicator stands still and there is
    // nothing left to stop.
    EXPECT_FALSE(browser->activityIndicator->isAnimating());
    EXPECT_FALSE(enabled(browser->stopButtonItem));
    ASSERT_TRUE(uikit::settle());
    // Confirming the alert closes the whole browser and leaves the root with nothing presented.
    ASSERT_TRUE(alert->tapActionWithTitle("button.ok"));
    ASSERT_TRUE(uikit::settle());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Passes made-up errors straight to the failure callback, so each case is tried without a network.
// The first case contains "SSL error" and must still stay silent, so matching text alone does not
// raise the alert; the third has the same words in another domain and does.
TEST_F(Browser, OnlyCertificateFailuresShowTheAlertAndAPlugInLoadIsNone) {
    presentBrowser(address("/web/en/listing/3000000001"));
    auto webView = browser->webView();
    // Keeps the navigation controller alive after a case has closed it, so that the same browser
    // can be presented again.
    auto stack = browser->navigationController();
    struct Case {
        foundation::ErrorPtr error;
        bool alerts;
    };
    const Case cases[] = {
        {foundation::NSError::withDescription("WebKitErrorDomain", 204, "Plug-in handled load (SSL error)"), false},
        {foundation::NSError::withDescription("NSURLErrorDomain", -1004, "Could not connect to the server."), false},
        {foundation::NSError::withDescription("NSURLErrorDomain", -1202, "The certificate is invalid: SSL error"),
         true},
        // The untranslated pattern is its key, which a description may carry too.
        {foundation::NSError::withDescription("NSURLErrorDomain", -1200, "sslErrorDetectingPattern"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error->localizedDescription());
        browser->webViewDidFailProvisionalNavigation(*webView, nullptr, c.error);
        EXPECT_EQ(topAlert() != nullptr, c.alerts);
        // The callback leaves the page already shown in place, with or without an alert.
        EXPECT_EQ(webView->title(), "Listing 3000000001");
        if (auto alert = topAlert()) {
            ASSERT_TRUE(uikit::settle());
            // The alert is over the browser; closing the browser takes it along.
            ASSERT_TRUE(alert->tapActionWithTitle("button.ok"));
            ASSERT_TRUE(uikit::settle());
            EXPECT_EQ(root->presentedViewController(), nullptr);
            root->present(stack, false);
            ASSERT_TRUE(uikit::settle());
            // Leaving the screen blanks the page, so the next case may start only when the listing
            // has loaded again; its title check would otherwise meet the blank page.
            ASSERT_TRUE(quelmo::test::runMainUntil([&] { return webView->title() == "Listing 3000000001"; }));
        }
    }
}

}  // namespace
