/*
 * Drives a web view against local HTTP servers and checks what it reports: delegate order,
 * history, failures, policies, cookies, languages, and the page's text as elements that can be
 * tapped. Tests on the fixture share one listing service, one 390 by 844 view and one recording
 * delegate, while the cookie and language tests run their own server, whose page echoes a request
 * header as its title. A test starts a navigation, turns the main loop until the delegate holds a
 * finish or a failure, then compares the log and the view's state. The delegate has to be cleared
 * between loads, because a result left over from the last one would end the next wait at once.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/HTTPCookie.hpp"
#include "Platform/Foundation/HTTPCookieStorage.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/UIKit/UIEventDriver.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIScreenDriver.hpp"
#include "Platform/UIKit/UIWindow.hpp"
#include "Platform/WebKit/WKWebView.hpp"
#include "TestSupport/ListingService.hpp"
#include "TestSupport/LoopbackListener.hpp"
#include "TestSupport/Wait.hpp"

namespace {

using webkit::WKNavigation;
using webkit::WKNavigationAction;
using webkit::WKNavigationActionPolicy;
using webkit::WKNavigationResponse;
using webkit::WKNavigationResponsePolicy;
using webkit::WKWebView;

// One line per delegate call, so the order is visible.
class RecordingNavigationDelegate : public webkit::WKNavigationDelegate {
public:
    // Logs before it decides: an allow runs straight on into the start callback, so deciding first
    // would put "start" ahead of this line.
    void webViewDecidePolicyForNavigationAction(
        WKWebView&, const WKNavigationAction& action,
        foundation::UniqueFunction<void(WKNavigationActionPolicy)> decide) override {
        log.push_back("decide action " + action.request.url()->path());
        decide(actionPolicy);
    }
    // The order matters here too, as an allow commits and finishes the page before decide returns.
    void webViewDecidePolicyForNavigationResponse(
        WKWebView&, const WKNavigationResponse& response,
        foundation::UniqueFunction<void(WKNavigationResponsePolicy)> decide) override {
        log.push_back("decide response " + std::string(response.canShowMIMEType ? "showable" : "not showable"));
        decide(responsePolicy);
    }
    void webViewDidStartProvisionalNavigation(WKWebView&, const std::shared_ptr<WKNavigation>&) override {
        log.push_back("start");
    }
    void webViewDidCommitNavigation(WKWebView&, const std::shared_ptr<WKNavigation>&) override {
        log.push_back("commit");
    }
    void webViewDidFinishNavigation(WKWebView&, const std::shared_ptr<WKNavigation>& navigation) override {
        log.push_back("finish");
        // Kept as the object itself, so a test can compare it with the navigation that load
        // returned.
        finished = navigation;
    }
    // A failure is logged as its domain and code, for example "fail NSURLErrorDomain -1011".
    void webViewDidFailProvisionalNavigation(WKWebView&, const std::shared_ptr<WKNavigation>&,
                                             const foundation::ErrorPtr& error) override {
        log.push_back("fail " + error->domain() + " " + std::to_string(error->code()));
        failure = error;
    }
    // True after either outcome. A navigation cancelled by the action policy brings neither, so a
    // test of that case has to wait on isLoading instead.
    bool ended() const { return finished || failure; }
    // Forgets the outcome but keeps the two policies, so an answer chosen by a test holds over
    // several loads.
    void clear() {
        log.clear();
        finished = nullptr;
        failure = nullptr;
    }

    // The answers given to the two decisions. A test sets them before the load they are meant for.
    WKNavigationActionPolicy actionPolicy = WKNavigationActionPolicy::allow;
    WKNavigationResponsePolicy responsePolicy = WKNavigationResponsePolicy::allow;
    std::vector<std::string> log;
    std::shared_ptr<WKNavigation> finished;
    foundation::ErrorPtr failure;
};

// Keeps a new-window link inside the same web view and makes no new one.
class SameViewUIDelegate : public webkit::WKUIDelegate {
public:
    std::shared_ptr<WKWebView> webViewCreateWebViewWithConfiguration(
        WKWebView& webView, const std::shared_ptr<webkit::WKWebViewConfiguration>&, const WKNavigationAction& action,
        const webkit::WKWindowFeatures&) override {
        // A link that asks for a new window comes without a target frame, which is why a missing
        // frame counts the same as one that is not the main frame.
        if (!action.targetFrame || !action.targetFrame->isMainFrame) webView.load(action.request);
        // Null tells the web view that there is no second view. A returned view would be given the
        // same request to load again.
        return nullptr;
    }
};

// Writes each message as its name, its body and whether the web view was still alive, with "-"
// standing for a body that is not a string.
class RecordingMessageHandler : public webkit::WKScriptMessageHandler {
public:
    void userContentControllerDidReceiveScriptMessage(webkit::WKUserContentController&,
                                                      const webkit::WKScriptMessage& message) override {
        messages.push_back(message.name + " " + (message.body.asString() ? *message.body.asString() : "-") + " " +
                           (message.webView.lock() ? "view" : "no view"));
    }
    std::vector<std::string> messages;
};

// Gives each test a fresh service, view and delegate. The delegate is made with the fixture and
// held by it for the whole test.
class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = quelmo::test::ListingService::start();
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // missing service.
        ASSERT_TRUE(started.ok()) << started.error()->localizedDescription();
        service_ = started.value();
        webView_ = WKWebView::create({0, 0, 390, 844});
        webView_->setNavigationDelegate(delegate_);
    }
    std::string address(const std::string& path) const { return service_->baseURL() + path; }
    // Loads and waits for the finish or the failure.
    void loadAndWait(const std::string& url) {
        // Clearing comes before the load, so that ended() can only speak of this one.
        delegate_->clear();
        webView_->load(foundation::URLRequest(quelmo::test::url(url)));
        ASSERT_TRUE(quelmo::test::runMainUntil([&] { return delegate_->ended(); }));
    }
    // For navigations the test has already started, by a link, a history step or an HTML string.
    // Clearing afterwards loses nothing, since the view queues its first delegate call on the main
    // queue and that only runs inside the wait. It returns true for a failure as well, so callers
    // go on to check the title or the elements.
    bool waitForFinish() {
        delegate_->clear();
        return quelmo::test::runMainUntil([&] { return delegate_->ended(); });
    }

    std::shared_ptr<quelmo::test::ListingService> service_;
    std::shared_ptr<RecordingNavigationDelegate> delegate_ = std::make_shared<RecordingNavigationDelegate>();
    std::shared_ptr<WKWebView> webView_;
};

TEST_F(WebViewTest, APageOfTheListingServiceLoadsThroughTheDecisionsToTheFinish) {
    auto controller = webView_->configuration()->userContentController();
    // The script's effect is not looked for in the page; the test reads it back further down from
    // the list of injected scripts.
    controller->addUserScript({"window.loadedAtEnd = true;", webkit::WKUserScriptInjectionTime::atDocumentEnd, false});
    auto navigation = webView_->load(foundation::URLRequest(quelmo::test::url(address("/web/de/listing/3000000001"))));
    // The view counts as loading from the call on, before the main queue has asked for the first
    // decision.
    EXPECT_TRUE(webView_->isLoading());
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return delegate_->ended(); }));

    // The full sequence of a successful load: action decision, start, response decision, commit,
    // finish.
    EXPECT_EQ(delegate_->log, (std::vector<std::string>{"decide action /web/de/listing/3000000001", "start",
                                                        "decide response showable", "commit", "finish"}));
    // The delegate is handed the same navigation object that load returned, which lets a client
    // tell its loads apart.
    EXPECT_EQ(delegate_->finished, navigation);
    EXPECT_FALSE(webView_->isLoading());
    EXPECT_EQ(webView_->title(), "Inserat 3000000001");
    EXPECT_EQ(webView_->URL()->absoluteString(), address("/web/de/listing/3000000001"));
    // The links keep the order of the page: tour, film, document. The film is the one with a
    // "_blank" target, which the new-window test relies on.
    ASSERT_EQ(webView_->links().size(), 3U);
    EXPECT_EQ(webView_->links()[0].url.absoluteString(), address("/web/tour/3000000001"));
    EXPECT_EQ(webView_->links()[1].target, "_blank");
    ASSERT_EQ(webView_->injectedUserScripts().size(), 1U);
    EXPECT_EQ(webView_->injectedUserScripts()[0].source, "window.loadedAtEnd = true;");
    // One committed page is one history entry at index 0, so nothing lies behind it.
    EXPECT_FALSE(webView_->canGoBack());
}

TEST_F(WebViewTest, LinksBuildAHistoryToGoBackAndForwardThrough) {
    loadAndWait(address("/web/en/listing/3000000001"));
    // The link is named by its id attribute, not by its text or address.
    ASSERT_TRUE(webView_->activateLink("tour"));
    ASSERT_TRUE(waitForFinish());
    EXPECT_EQ(webView_->title(), "Virtual tour of listing 3000000001");
    EXPECT_TRUE(webView_->canGoBack());
    EXPECT_FALSE(webView_->canGoForward());

    // Going back moves the position and drops no entry: with the listing and the tour in the
    // history the index goes from 1 to 0, so forward becomes possible and back does not.
    ASSERT_NE(webView_->goBack(), nullptr);
    ASSERT_TRUE(waitForFinish());
    EXPECT_EQ(webView_->title(), "Listing 3000000001");
    EXPECT_FALSE(webView_->canGoBack());
    EXPECT_TRUE(webView_->canGoForward());
    // Neither an id nor an address matches, so the call reports false and starts nothing.
    EXPECT_FALSE(webView_->activateLink("no-such-link"));
}

TEST_F(WebViewTest, ANewWindowLinkOpensOnlyWhereTheUIDelegateSays) {
    loadAndWait(address("/web/en/listing/3000000001"));
    // True means only that the link was found, not that a load began.
    ASSERT_TRUE(webView_->activateLink("movie"));
    EXPECT_FALSE(webView_->isLoading());  // no UI delegate: no window, nothing loads

    auto uiDelegate = std::make_shared<SameViewUIDelegate>();
    webView_->setUIDelegate(uiDelegate);
    // The same link again, now with a delegate that loads the request into this very view, so the
    // fixture's navigation delegate sees the finish.
    ASSERT_TRUE(webView_->activateLink("movie"));
    ASSERT_TRUE(waitForFinish());
    EXPECT_EQ(webView_->title(), "Film of listing 3000000001");
}

struct LoadFailureCase {
    const char* name;
    std::string path;
    std::optional<int> faultStatus;
    const char* domain;
    long code;
    // Null where no HTTP answer arrives. The loop then leaves out the check of the status in the
    // error's user info.
    const char* statusCode;
};

TEST_F(WebViewTest, FailedLoadsReportTheirDomainAndCode) {
    // A port of 127.0.0.1 that nobody listens on: the connection is refused.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed struct asks for port 0, so bind picks a free port and getsockname reads back
    // which one. The socket is closed without ever listening.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length);
    ::close(probe);
    // The port comes back in network byte order and has to be turned round before it is printed
    // into the address.
    auto refused = "http://127.0.0.1:" + std::to_string(ntohs(local.sin_port)) + "/web/en/listing/3000000001";

    // The service answers this one route with 503. The body is HTML, a type the view can show, so
    // the load passes the response decision and fails on the status alone.
    quelmo::test::ListingServiceFault unavailable;
    unavailable.route = "web/fr/listing/3000000001";
    unavailable.status = 503;
    unavailable.body = "<html>maintenance</html>";
    unavailable.contentType = "text/html";
    ASSERT_TRUE(service_->setFault(unavailable).ok());

    // The 404 and the 503 share the code -1011 and differ only in the status kept in the user
    // info. The refused connection fails in the session with -1004, and the ftp address fails with
    // -1002 before any request is made.
    const LoadFailureCase cases[] = {
        {"missing page", address("/web/de/listing/1"), std::nullopt, "NSURLErrorDomain", -1011, "404"},
        {"failing service", address("/web/fr/listing/3000000001"), 503, "NSURLErrorDomain", -1011, "503"},
        {"refused connection", refused, std::nullopt, "NSURLErrorDomain", -1004, nullptr},
        {"unsupported scheme", "ftp://127.0.0.1/file", std::nullopt, "NSURLErrorDomain", -1002, nullptr},
    };
    // The cases run on one view in turn, so each also shows that the view can load again after the
    // failure before it.
    for (const auto& failure : cases) {
        // Adds the case's name to failure messages from inside the loop, where the line number
        // alone would not tell the cases apart.
        SCOPED_TRACE(failure.name);
        loadAndWait(failure.path);
        ASSERT_NE(delegate_->failure, nullptr);
        EXPECT_EQ(delegate_->failure->domain(), failure.domain);
        EXPECT_EQ(delegate_->failure->code(), failure.code);
        if (failure.statusCode) {
            EXPECT_EQ(delegate_->failure->userInfo().at(webkit::WKErrorStatusCodeKey), failure.statusCode);
        }
        EXPECT_EQ(delegate_->finished, nullptr);
        EXPECT_FALSE(webView_->isLoading());
    }
    // The address is set when a page commits, and none of these loads gets that far.
    EXPECT_EQ(webView_->URL(), std::nullopt);
}

TEST_F(WebViewTest, PoliciesCanStopANavigationBeforeOrAfterTheResponse) {
    delegate_->actionPolicy = WKNavigationActionPolicy::cancel;
    webView_->load(foundation::URLRequest(quelmo::test::url(address("/web/en/listing/3000000001"))));
    // A cancelled action ends the load without a further delegate call, so the wait looks at the
    // view and not at the delegate.
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return !webView_->isLoading(); }));
    // No "start" follows: the decision comes before the provisional navigation begins.
    EXPECT_EQ(delegate_->log, std::vector<std::string>{"decide action /web/en/listing/3000000001"});

    delegate_->actionPolicy = WKNavigationActionPolicy::allow;
    delegate_->responsePolicy = WKNavigationResponsePolicy::cancel;
    // This time the request goes out and the answer arrives, but the cancel turns it into a
    // failure in WebKit's own error domain instead of a commit.
    loadAndWait(address("/web/en/listing/3000000001"));
    ASSERT_NE(delegate_->failure, nullptr);
    EXPECT_EQ(delegate_->failure->domain(), webkit::WebKitErrorDomain);
    EXPECT_EQ(delegate_->failure->code(), webkit::WebKitErrorFrameLoadInterruptedByPolicyChange);
    EXPECT_EQ(webView_->URL(), std::nullopt);
}

TEST_F(WebViewTest, AnHTMLStringReplacesThePageAndKeepsTheHistory) {
    loadAndWait(address("/web/en/listing/3000000001"));
    delegate_->clear();
    webView_->loadHTMLString("");
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return delegate_->ended(); }));
    // There is no "decide response" line, because an HTML string is committed without a request.
    // The path is taken from the URL class itself, so the test does not depend on how it reads the
    // path of about:blank.
    EXPECT_EQ(delegate_->log, (std::vector<std::string>{"decide action " + quelmo::test::url("about:blank").path(),
                                                        "start", "commit", "finish"}));
    EXPECT_EQ(webView_->URL()->absoluteString(), "about:blank");
    EXPECT_TRUE(webView_->links().empty());
    EXPECT_EQ(webView_->title(), std::nullopt);

    // The string became an entry after the listing, so going back asks the service for the listing
    // again.
    ASSERT_NE(webView_->goBack(), nullptr);
    ASSERT_TRUE(waitForFinish());
    EXPECT_EQ(webView_->title(), "Listing 3000000001");
}

TEST_F(WebViewTest, ThePagesScriptReachesTheNamedMessageHandler) {
    auto handler = std::make_shared<RecordingMessageHandler>();
    webView_->configuration()->userContentController()->addScriptMessageHandler(handler, "optOut");
    loadAndWait(address("/web/en/listing/3000000001"));
    EXPECT_TRUE(webView_->postScriptMessage("optOut", foundation::Value("")));
    // No handler is registered under this name, so the message is refused at once and never
    // queued.
    EXPECT_FALSE(webView_->postScriptMessage("unknown"));
    // Posting only queues the message on the main queue, so the handler has nothing until the loop
    // turns.
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return handler->messages.size() == 1; }));
    EXPECT_EQ(handler->messages, std::vector<std::string>{"optOut  view"});

    // The name is looked up at the moment of posting, so the removal shows in the very next call.
    webView_->configuration()->userContentController()->removeScriptMessageHandlerForName("optOut");
    EXPECT_FALSE(webView_->postScriptMessage("optOut"));
}

/// Each element of the page: its label, and whether it is a link, a heading or a text.
std::vector<std::string> webViewElementLines(const WKWebView& webView) {
    std::vector<std::string> lines;
    for (const auto& e : webView.accessibilityElements()) {
        // The link trait is tested first, so an element with both traits would read as a link.
        std::string kind = (e.traits & uikit::UIAccessibilityTraitLink)     ? "link"
                           : (e.traits & uikit::UIAccessibilityTraitHeader) ? "heading"
                                                                            : "text";
        // An identifier is added after " #", as in "link Film #movie"; an element without one ends
        // at its label.
        lines.push_back(kind + " " + e.label.value_or("") + (e.identifier ? " #" + *e.identifier : ""));
    }
    return lines;
}

// The view needs a window here, because the screen and event drivers find and touch elements
// through it.
TEST_F(WebViewTest, ThePageShowsItsTextAndLinksAsElementsInReadingOrderAndATapOnALinkFollowsIt) {
    auto window = uikit::UIWindow::create();
    window->addSubview(webView_);
    window->makeKeyAndVisible();
    loadAndWait(address("/web/en/listing/3000000001"));
    // The elements come from the laid-out lines, and a finished load only marks the layout as out
    // of date.
    webView_->layoutIfNeeded();
    EXPECT_EQ(
        webViewElementLines(*webView_),
        (std::vector<std::string>{"heading Listing 3000000001", "text The listing's page on the web.",
                                  "link Virtual tour #tour", "link Film #movie", "link Documentation #document"}));
    auto elements = webView_->accessibilityElements();
    ASSERT_EQ(elements.size(), 5U);
    // Top to bottom, and the links side by side on one line.
    EXPECT_LT(elements[0].frame.maxY(), elements[1].frame.minY());
    // The one point of tolerance leaves room for rounding between the paragraph and the links.
    EXPECT_LT(elements[1].frame.maxY(), elements[2].frame.minY() + 1);
    // The first and the last link share a top edge, so all three fit on one line at this width.
    EXPECT_EQ(elements[2].frame.minY(), elements[4].frame.minY());
    EXPECT_LT(elements[2].frame.maxX(), elements[3].frame.minX());

    uikit::UIScreenDriver screen(window);
    // A tap on the text beside the links, or a drag that starts on a link, follows nothing.
    ASSERT_TRUE(screen.tapLabel("The listing's page on the web."));
    auto tour = screen.elementWithLabel("Virtual tour");
    ASSERT_TRUE(tour);
    EXPECT_TRUE(tour->hasTrait(uikit::UIAccessibilityTraitLink));
    // The drag starts in the middle of the link and runs 120 points, far over the 10 that the view
    // still takes for a tap.
    uikit::UIEventDriver(window).pan({tour->frame.midX(), tour->frame.midY()},
                                     {tour->frame.midX() + 120, tour->frame.midY()});
    // One check covers both gestures, since following a link would have made the view load at
    // once.
    EXPECT_FALSE(webView_->isLoading());
    // Empties the log, so that its first line below belongs to the tap.
    delegate_->clear();
    ASSERT_TRUE(screen.tap(*tour));
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return delegate_->ended(); }));
    EXPECT_EQ(webView_->title(), "Virtual tour of listing 3000000001");
    EXPECT_EQ(delegate_->log.front(), "decide action /web/tour/3000000001");
}

TEST_F(WebViewTest, ThePagesTextDecodesReferencesLeavesOutWhatPagesDoNotShowAndWrapsInTheView) {
    // With a margin of 16 on each side a width of 200 leaves 168 for text, too little for the last
    // paragraph on one line.
    webView_->setFrame({0, 0, 200, 600});
    delegate_->clear();
    // Each piece tests one rule: the style, the script and the comment must not show, even though
    // two of them hold complete paragraphs. The escaped "<b>" must come out as text and not as a
    // tag, and the picture is read by its description.
    webView_->loadHTMLString(
        "<html><head><title>Menu</title><style>p { color: red }</style></head><body>"
        "<script>document.write('<p>written</p>');</script>"
        "<p>Fish &amp; chips &#8364;5 &lt;b&gt;</p><!-- <p>left out</p> -->"
        "<img src=\"map.png\" alt=\"A map\"><ul><li>one</li><li>two</li></ul>"
        "<p>one two three four five six seven eight nine ten eleven twelve</p></body></html>");
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return delegate_->ended(); }));
    webView_->layoutIfNeeded();
    // A bullet and its item form one element, and so do the lines of the wrapped paragraph.
    EXPECT_EQ(
        webViewElementLines(*webView_),
        (std::vector<std::string>{"text Fish & chips \u20ac5 <b>", "text A map", "text \u2022 one", "text \u2022 two",
                                  "text one two three four five six seven eight nine ten eleven twelve"}));
    auto elements = webView_->accessibilityElements();
    ASSERT_FALSE(elements.empty());
    // The long paragraph wraps within the view's width, on several lines.
    const auto& paragraph = elements.back().frame;
    // The right edge is the width less the margin, 184, with half a point for rounding.
    EXPECT_LE(paragraph.maxX(), 200 - 16 + 0.5);
    // The picture's description takes one line, so more than two and a half times its height means
    // at least three lines.
    EXPECT_GT(paragraph.height(), 2.5 * elements[1].frame.height());
}

TEST_F(WebViewTest, APageUnderANavigationBarStartsBelowTheBarAndScrollsUnderIt) {
    // The web view fills its controller's view, under the bar; its scroll view insets the page by the safe area.
    auto controller = std::make_shared<uikit::UIViewController>();
    controller->view()->setFrame({0, 0, 390, 844});
    webView_->setFrame(controller->view()->bounds());
    // The view follows its parent's size when the navigation controller lays it out.
    webView_->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    controller->view()->addSubview(webView_);
    auto window = uikit::UIWindow::create(uikit::CGRect{0, 0, 390, 844});
    window->setRootViewController(uikit::UINavigationController::create(controller));
    window->makeKeyAndVisible();
    std::string html = "<html><body><h1>Datenschutz</h1><p><a id=\"first\" href=\"/web/en/privacy\">First</a></p>";
    // Forty paragraphs make the page taller than the view, without which there would be nothing to
    // scroll.
    for (int i = 0; i < 40; ++i) html += "<p>Paragraph " + std::to_string(i) + "</p>";
    // The base address turns the link's relative path into one on the listing service.
    webView_->loadHTMLString(html + "</body></html>", quelmo::test::url(address("/")));
    ASSERT_TRUE(waitForFinish());
    ASSERT_TRUE(uikit::settle());

    auto bar = controller->navigationController()->navigationBar();
    // In the window's coordinates, so that it can be compared with the inset and with converted
    // element frames.
    const auto barBottom = bar->convertRectToView(bar->bounds(), window).maxY();
    ASSERT_GT(barBottom, 47);
    const auto& scroll = webView_->scrollView();
    EXPECT_EQ(scroll->contentInsetAdjustmentBehavior(), uikit::UIScrollViewContentInsetAdjustmentBehavior::automatic);
    EXPECT_EQ(scroll->adjustedContentInset().top, barBottom);
    // At rest the offset is the negative inset, which puts the page's top edge exactly at the
    // bar's lower edge.
    EXPECT_EQ(scroll->contentOffset().y, -barBottom);
    EXPECT_GT(scroll->contentSize().height, 844);
    auto elements = webView_->accessibilityElements();
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements[0].label, "Datenschutz");
    // Element frames are in the web view's coordinates and are converted before they are held
    // against the bar.
    EXPECT_GE(webView_->convertRectToView(elements[0].frame, window).minY(), barBottom);

    // Scrolled by 30 points, the heading passes under the bar and the link follows it up, still tappable.
    auto link = uikit::UIScreenDriver(window).elementWithLabel("First");
    ASSERT_TRUE(link);
    // With a bar that ends at 100 the offset would go from -100 to -70, moving the page up by 30.
    scroll->setContentOffset({0, -barBottom + 30});
    // The element is looked up again because its frame is worked out from the current offset; the
    // first result keeps the old place.
    auto moved = uikit::UIScreenDriver(window).elementWithLabel("First");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->frame.minY(), link->frame.minY() - 30);
    EXPECT_LT(webView_->convertRectToView(webView_->accessibilityElements()[0].frame, window).minY(), barBottom);
    // The link has to be clear of the bar still, or the tap below would land on the bar.
    EXPECT_GE(moved->frame.minY(), barBottom);
    delegate_->clear();
    ASSERT_TRUE(uikit::UIScreenDriver(window).tap(*moved));
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return delegate_->ended(); }));
    EXPECT_EQ(delegate_->log.front(), "decide action /web/en/privacy");
}

TEST(WebViewCookies, TheDataStoresCookiesGoWithLoadsAndKeepWhatPagesSet) {
    quelmo::test::LoopbackListener server;
    // The page's title repeats the Cookie header it was asked with, so the test can read from the
    // view what was sent.
    server.get("/page", [](const quelmo::test::LoopbackRequest& request, quelmo::test::LoopbackResponse& response) {
        response.setHeader("Set-Cookie", "visited=yes; Path=/");
        response.setContent("<html><head><title>" + request.header("Cookie") + "</title></head></html>", "text/html");
    });
    int port = server.start();

    auto configuration = webkit::WKWebViewConfiguration::create();
    configuration->setWebsiteDataStore(webkit::WKWebsiteDataStore::nonPersistentDataStore());
    auto cookie = foundation::HTTPCookie::create({"ferk_2_dnt", "true", "127.0.0.1", "/", false, false, std::nullopt});
    ASSERT_TRUE(cookie.has_value());
    bool set = false;
    // Storing the cookie is asynchronous. The test waits for the completion, so that the cookie is
    // there before the request is built.
    configuration->websiteDataStore()->httpCookieStore()->setCookie(*cookie, [&] { set = true; });
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return set; }));

    // The view takes its cookies from the data store of the configuration it is made with.
    auto webView = WKWebView::create({}, configuration);
    auto delegate = std::make_shared<RecordingNavigationDelegate>();
    webView->setNavigationDelegate(delegate);
    webView->load(foundation::URLRequest(quelmo::test::url("http://127.0.0.1:" + std::to_string(port) + "/page")));
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return delegate->ended(); }));
    // The whole header is compared, so a cookie from anywhere else would fail the test too.
    EXPECT_EQ(webView->title(), "ferk_2_dnt=true");

    // Optional, so that an answer with no cookies could be told from no answer yet.
    std::optional<std::vector<foundation::HTTPCookie>> cookies;
    configuration->websiteDataStore()->httpCookieStore()->getAllCookies(
        [&](std::vector<foundation::HTTPCookie> all) { cookies = std::move(all); });
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return cookies.has_value(); }));
    // The cookie stored by the test and the one the page set in its answer.
    ASSERT_EQ(cookies->size(), 2U);
    EXPECT_EQ((*cookies)[1].name(), "visited");
    EXPECT_TRUE(foundation::HTTPCookieStorage::shared()->cookies().empty());  // the application's storage stays apart

    server.stop();
}

TEST(WebViewLanguages, PagesAreAskedForInThePreferredLanguagesUnlessTheRequestNamesItsOwn) {
    quelmo::test::LoopbackListener server;
    server.get("/page", [](const quelmo::test::LoopbackRequest& request, quelmo::test::LoopbackResponse& response) {
        // The title repeats the Accept-Language header.
        response.setContent("<html><head><title>" + request.header("Accept-Language") + "</title></head></html>",
                            "text/html");
    });
    const auto page = "http://127.0.0.1:" + std::to_string(server.start()) + "/page";
    // Set before the load, because the header is put together when the request starts.
    foundation::Locale::setPreferredLanguages(std::vector<std::string>{"de-CH", "fr-CH", "en"});

    auto webView = WKWebView::create({});
    auto delegate = std::make_shared<RecordingNavigationDelegate>();
    webView->setNavigationDelegate(delegate);
    webView->load(foundation::URLRequest(quelmo::test::url(page)));
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return delegate->ended(); }));
    // The first language carries no weight, the second gets 10 - 1 = 9 tenths and the third 10 - 2
    // = 8 tenths.
    EXPECT_EQ(webView->title(), "de-CH, fr-CH;q=0.9, en;q=0.8");

    delegate->clear();
    foundation::URLRequest italian(quelmo::test::url(page));
    // A header the request already has is left alone, so the preferred languages do not appear.
    italian.setValue(std::string("it"), "Accept-Language");
    webView->load(italian);
    ASSERT_TRUE(quelmo::test::runMainUntil([&] { return delegate->ended(); }));
    EXPECT_EQ(webView->title(), "it");
    server.stop();
}

}  // namespace
