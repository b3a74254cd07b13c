/*
 * Tests the opt-out web page from the script placed in it to the stored result. The controller's
 * script binds the page's opt-out link to a native message; that message opts the user out, shows
 * a confirmation and leaves a do-not-track cookie for the page's host. Most tests load the page
 * from a listing service started for each test, then post or hand over messages and run the clock
 * until the outcome is there. The opt-out state and the shared cookie store outlive a test, so
 * both are reset before and after each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "Platform/Foundation/HTTPCookieStorage.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "Platform/WebKit/WKWebView.hpp"
#include "TervoNativeSDK/Source/OptOut/TervoNativeWebViewController.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"
#include "TervoNativeSDK/Tests/TervoNativeTestSupport.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using tervonativesdk::TervoNative;
using tervonativesdk::TervoNativeWebViewController;

// The search goes by name alone and returns the first match, whatever its domain, or nothing if
// there is none.
std::optional<foundation::HTTPCookie> sharedDoNotTrackCookie() {
    for (const auto& cookie : foundation::HTTPCookieStorage::shared()->cookies())
        if (cookie.name() == "ferk_2_dnt") return cookie;
    return std::nullopt;
}

class OptOutPageTest : public tervotest::ClockedTest {
protected:
    void SetUp() override {
        auto started = quelmo::test::ListingService::start();
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service = started.value();
        TervoNative::optIn();
        clearDoNotTrackCookies();
    }
    void TearDown() override {
        clock.advance(1);  // lets a confirmation's animation end
        TervoNative::optIn();
        clearDoNotTrackCookies();
    }
    // The store is searched again after every deletion, so cookies of the same name for several
    // domains all go, and nothing is deleted while the list is being walked.
    static void clearDoNotTrackCookies() {
        while (auto cookie = sharedDoNotTrackCookie()) foundation::HTTPCookieStorage::shared()->deleteCookie(*cookie);
    }
    std::string pageAddress() const { return service->baseURL() + "/web/privacy/opt-out"; }
    void loadOptOutPage(const std::shared_ptr<webkit::WKWebView>& webView) {
        webView->load(foundation::URLRequest(quelmo::test::url(pageAddress())));
        // Loading runs on after the call returns, so the clock has to run until the page is
        // finished. A failed assertion leaves only this helper, hence the ASSERT_NO_FATAL_FAILURE
        // around the calls.
        ASSERT_TRUE(clock.runUntil([&] { return !webView->isLoading(); }));
        ASSERT_TRUE(webView->URL());
    }
    // A non-persistent store keeps each test's web-view cookies apart.
    static std::shared_ptr<webkit::WKWebViewConfiguration> ownConfiguration() {
        auto configuration = webkit::WKWebViewConfiguration::create();
        configuration->setWebsiteDataStore(webkit::WKWebsiteDataStore::nonPersistentDataStore());
        return configuration;
    }

    // The controller on screen, so that it can present its confirmation.
    void showInWindow(const std::shared_ptr<TervoNativeWebViewController>& controller) {
        uikit::UIScreen::mainScreen().setBounds({0, 0, 390, 844});
        window = uikit::UIWindow::create();
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
    }
    static std::shared_ptr<uikit::UIAlertController> presentedAlert(const TervoNativeWebViewController& controller) {
        // The cast gives null both when nothing is presented and when the presented controller is
        // not an alert, so callers can use it as a condition to wait for.
        return std::dynamic_pointer_cast<uikit::UIAlertController>(controller.presentedViewController());
    }

    std::shared_ptr<quelmo::test::ListingService> service;
    // The fixture holds the window so that it stays alive for the whole test and does not end with
    // showInWindow.
    std::shared_ptr<uikit::UIWindow> window;
};

TEST_F(OptOutPageTest, TheScriptFindsTheButtonByItsIdOrByItsDoNotTrackHandlerInTheMainFrameOnly) {
    // Without a usable ID the script looks for the first link whose click handler mentions
    // Ferk2.doNotTrack in its source text.
    const std::string finder =
        "Array.from(document.getElementsByTagName('a')).find(el => el.onclick != null && "
        "el.onclick.toString().includes('Ferk2.doNotTrack'))";
    // Both ways of finding the link end in the same step: its click handler is replaced by one
    // that posts an empty message to the native handler named optOut.
    const std::string rebinding =
        ";optOutButton.onclick = function() { window.webkit.messageHandlers.optOut.postMessage(''); }";
    struct Case {
        std::optional<std::string> elementID;
        std::string expected;
    };
    // Three inputs lead to two scripts, because an empty ID is treated like a missing one.
    // Otherwise the script would search for an element with an empty ID and find no link to bind.
    for (const auto& [elementID, expected] : {
             Case{"do-not-track", "var optOutButton = document.getElementById('do-not-track')" + rebinding},
             Case{std::nullopt, "var optOutButton = " + finder + rebinding},
             Case{"", "var optOutButton = " + finder + rebinding},
         }) {
        auto controller = TervoNativeWebViewController::create(ownConfiguration(), elementID);
        auto webView = controller->webView();
        const auto& scripts = webView->configuration()->userContentController()->userScripts();
        ASSERT_EQ(scripts.size(), 1U);
        EXPECT_TRUE(scripts[0].forMainFrameOnly);
        // The script looks up an element of the page, so it has to run after the document has been
        // parsed; at the start the link would not exist yet.
        EXPECT_EQ(scripts[0].injectionTime, webkit::WKUserScriptInjectionTime::atDocumentEnd);
        ASSERT_NO_FATAL_FAILURE(loadOptOutPage(webView));
        ASSERT_EQ(webView->injectedUserScripts().size(), 1U);
        EXPECT_EQ(webView->injectedUserScripts()[0].source, expected);
        // The page's second link is the one both forms find.
        ASSERT_GE(webView->links().size(), 2U);
        EXPECT_EQ(webView->links()[1].identifier, "do-not-track");
        EXPECT_NE(webView->pageSource().find("id=\"do-not-track\" href=\"/web/privacy/opt-out#done\" "
                                             "onclick=\"Ferk2.doNotTrack()"),
                  std::string::npos);
    }
}

TEST_F(OptOutPageTest, AMessageFromThePageOptsOutConfirmsOnceAndLeavesASessionCookieForItsHost) {
    auto controller = TervoNativeWebViewController::create(ownConfiguration(), "do-not-track");
    // The controller is put on screen before the message comes, because the confirmation is
    // presented from it.
    showInWindow(controller);
    ASSERT_NO_FATAL_FAILURE(loadOptOutPage(controller->webView()));
    // Posting the message directly takes the place of a tap on the link that the script has bound.
    ASSERT_TRUE(controller->webView()->postScriptMessage("optOut", foundation::Value(std::string())));
    ASSERT_TRUE(clock.runUntil([&] { return presentedAlert(*controller) != nullptr; }));
    // The extra second lets the presentation finish and gives a second alert time to appear, so
    // the check that nothing is stacked on the first one has a meaning.
    clock.advance(1);

    EXPECT_TRUE(TervoNative::isOptedOut());
    auto alert = presentedAlert(*controller);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), tervonativesdk::TervoNativeOptOutSuccessTitle());
    EXPECT_FALSE(alert->message());
    EXPECT_EQ(alert->preferredStyle(), uikit::UIAlertControllerStyle::alert);
    ASSERT_EQ(alert->actions().size(), 1U);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    EXPECT_EQ(alert->actions()[0]->style(), uikit::UIAlertActionStyle::defaultStyle);
    EXPECT_FALSE(alert->presentedViewController()) << "one alert, nothing stacked on it";
    auto cookie = sharedDoNotTrackCookie();
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->value(), "true");
    // The domain comes from the page that is loaded, not from a fixed name, so the expected value
    // is read from the web view's address.
    EXPECT_EQ(cookie->domain(), controller->webView()->URL()->host());
    EXPECT_EQ(cookie->path(), "/");
    // A session cookie carries no expiry date.
    EXPECT_TRUE(cookie->isSessionOnly());
    EXPECT_EQ(tervonativesdk::TervoNativeOptOutSuccessTitle(), tervonativesdk::TervoNativeOptOutSuccessFallback)
        << "without the resource bundle the confirmation says it in English";

    // Closing the alert must not undo anything, so the opt-out is checked again after it has gone.
    ASSERT_TRUE(alert->tapActionWithTitle("OK"));
    clock.advance(1);
    EXPECT_FALSE(controller->presentedViewController()) << "OK only closes the alert";
    EXPECT_TRUE(TervoNative::isOptedOut());
}

TEST_F(OptOutPageTest, APageWithoutAHostStillOptsOutButLeavesNoCookie) {
    auto controller = TervoNativeWebViewController::create(ownConfiguration());
    showInWindow(controller);
    auto webView = controller->webView();
    webView->loadHTMLString("<html><body><a href=\"#\" onclick=\"Ferk2.doNotTrack()\">Opt out</a></body></html>");
    // The wait also covers the address, because the next line dereferences it.
    ASSERT_TRUE(clock.runUntil([&] { return !webView->isLoading() && webView->URL(); }));
    // A page loaded from a text has no host and so no domain for a cookie. The opt-out itself must
    // not depend on one.
    ASSERT_FALSE(webView->URL()->host());
    ASSERT_TRUE(webView->postScriptMessage("optOut"));
    ASSERT_TRUE(clock.runUntil([&] { return presentedAlert(*controller) != nullptr; }));

    EXPECT_TRUE(TervoNative::isOptedOut());
    EXPECT_FALSE(sharedDoNotTrackCookie());
}

TEST_F(OptOutPageTest, AMessageFromAnotherFrameOrOriginChangesNothing) {
    auto controller = TervoNativeWebViewController::create(ownConfiguration());
    showInWindow(controller);
    auto webView = controller->webView();
    ASSERT_NO_FATAL_FAILURE(loadOptOutPage(webView));
    auto contentController = webView->configuration()->userContentController();
    // The handler is taken out and called directly, since a message posted through the web view
    // would not let the test choose the frame details.
    auto handler = contentController->scriptMessageHandlerForName("optOut");
    ASSERT_TRUE(handler);

    auto page = *webView->URL();
    // Host and scheme match the loaded page and only the port differs, which is enough to make it
    // another origin.
    auto otherPort = quelmo::test::url("http://" + page.host().value_or("") + ":1/web/privacy/opt-out");
    auto otherHost = quelmo::test::url("http://tracker.example/opt-out");
    struct Case {
        const char* what;
        webkit::WKFrameInfo frame;
        bool withWebView;
    };
    // Each case changes one thing about a message that would otherwise count: the main-frame flag,
    // the host, the port, the address or the web view. A failure therefore points to the single
    // check that is missing.
    for (const auto& [what, frame, withWebView] : {
             Case{"an embedded frame of the page's own host", {false, page}, true},
             Case{"a main frame of another host", {true, otherHost}, true},
             Case{"a main frame of another port", {true, otherPort}, true},
             Case{"a frame without an address", {true, std::nullopt}, true},
             Case{"a web view that is gone", {true, page}, false},
         }) {
        // An empty weak pointer stands for a web view that was released before its message was
        // handled.
        webkit::WKScriptMessage message{foundation::Value(std::string()), "optOut",
                                        withWebView ? std::weak_ptr<webkit::WKWebView>(webView)
                                                    : std::weak_ptr<webkit::WKWebView>(),
                                        frame};
        handler->userContentControllerDidReceiveScriptMessage(*contentController, message);
        EXPECT_FALSE(TervoNative::isOptedOut()) << what;
        // A confirmation would appear with a delay, so the clock runs on before its absence is
        // checked.
        clock.advance(1);
        EXPECT_FALSE(controller->presentedViewController()) << what;
        EXPECT_FALSE(sharedDoNotTrackCookie()) << what;
    }
}

TEST_F(OptOutPageTest, AControllerMadeAfterAnOptOutCarriesTheCookieIntoItsWebView) {
    auto cookie = foundation::HTTPCookie::create(
        {.name = "ferk_2_dnt", .value = "true", .domain = "127.0.0.1", .path = "/", .secure = false,
         .httpOnly = false, .expiresDate = std::nullopt});
    ASSERT_TRUE(cookie);
    // The cookie has to be in the shared store before the controller is created, since this test
    // is about what a new controller takes over from there.
    foundation::HTTPCookieStorage::shared()->setCookie(*cookie);

    auto controller = TervoNativeWebViewController::create(ownConfiguration());
    // The optional tells "not answered yet" from an empty answer, so the wait below ends even if
    // no cookie was carried over.
    std::optional<std::vector<foundation::HTTPCookie>> cookies;
    controller->webView()->configuration()->websiteDataStore()->httpCookieStore()->getAllCookies(
        [&](std::vector<foundation::HTTPCookie> all) { cookies = std::move(all); });
    ASSERT_TRUE(clock.runUntil([&] { return cookies.has_value(); }));
    // The web view's own store starts out empty, so the equality also shows that nothing else was
    // put into it.
    EXPECT_EQ(*cookies, std::vector<foundation::HTTPCookie>{*cookie});
}

TEST_F(OptOutPageTest, WithTheUIDelegateANewWindowLinkOpensInTheSameWebViewForWebAddressesOnly) {
    auto controller = TervoNativeWebViewController::create(ownConfiguration());
    auto webView = controller->webView();
    auto uiDelegate = std::make_shared<tervonativesdk::TervoNativeWebViewUIDelegate>();
    webView->setUIDelegate(uiDelegate);
    ASSERT_NO_FATAL_FAILURE(loadOptOutPage(webView));

    // Activating the link succeeds in both cases; what differs is whether a load follows. The mail
    // link must not start one, while the group link loads in the same web view.
    ASSERT_TRUE(webView->activateLink("mail"));
    EXPECT_FALSE(webView->isLoading()) << "a mail address is not loaded";
    ASSERT_TRUE(webView->activateLink("group"));
    EXPECT_TRUE(webView->isLoading());
    ASSERT_TRUE(clock.runUntil([&] { return !webView->isLoading(); }));
    EXPECT_EQ(webView->URL()->absoluteString(), pageAddress() + "#group");

    // A link that asks for a new window has no target frame. This action names one, so the
    // delegate must neither load it nor return a view; doing so would handle the navigation twice.
    webkit::WKNavigationAction toMainFrame{foundation::URLRequest(quelmo::test::url(pageAddress())),
                                           webkit::WKNavigationType::linkActivated, {}, webkit::WKFrameInfo{}};
    EXPECT_FALSE(uiDelegate->webViewCreateWebViewWithConfiguration(*webView, webView->configuration(), toMainFrame,
                                                                   {}));
    EXPECT_FALSE(webView->isLoading()) << "a navigation of the main frame is left to the web view";
}

TEST_F(OptOutPageTest, TheWebViewFillsTheControllersView) {
    auto controller = TervoNativeWebViewController::create(ownConfiguration());
    // The view is asked for first, so that it is loaded and the web view is in place before the
    // checks.
    auto view = controller->view();
    EXPECT_EQ(controller->webView()->superview(), view);
    // With this flag left on, UIKit would derive constraints from the frame, and they could
    // conflict with the explicit ones.
    EXPECT_FALSE(controller->webView()->translatesAutoresizingMaskIntoConstraints());
    // Four constraints are enough to fix position and size; the test checks their number, not
    // which edges they join.
    EXPECT_EQ(view->constraints().size(), 4U);
}

}  // namespace
