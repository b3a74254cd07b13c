#pragma once
// A web view that loads pages through the platform's URL loading (over
// loopback from the local listing service in tests) into a page model: the
// page's source, title and links. Nothing runs scripts here: the user scripts
// a page gets are recorded when they are injected, and what a page's script or
// user does comes from the driver calls at the end (a link clicked, a message
// posted to a named handler).
//
// A navigation asks the navigation delegate for its policy, starts
// provisionally, asks again for the response, commits, injects the user
// scripts and finishes. A load that fails before commit reports
// didFailProvisionalNavigation with the error's domain and code: the URL
// loading's errors as they are ("NSURLErrorDomain", -1004 for a refused
// connection), an HTTP status of 400 or more as "NSURLErrorDomain" -1011 with
// the status under "statusCode", a policy that cancels the response as
// "WebKitErrorDomain" 102.
//
// The committed page shows as a reader would see its text: headings,
// paragraphs and list items in the system font, black on white, links in the
// web's link blue; nothing is styled by the page. The page lies in the web
// view's scroll view, which fills the view and adjusts its content inset to
// the safe area (automatic), so a page under a navigation bar starts below
// the bar and scrolls under it. Readers see its texts and
// links as elements (links with the link trait) in reading order, and a tap on
// a link follows it as a click would. Main thread only; delegates are called
// there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Function.hpp"
#include "Platform/Foundation/URL.hpp"
#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/Foundation/URLResponse.hpp"
#include "Platform/UIKit/UIAccessibilityContainer.hpp"
#include "Platform/UIKit/UIScrollView.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/WebKit/WKWebViewConfiguration.hpp"

namespace foundation {
class URLSession;
class URLSessionDataTask;
}  // namespace foundation

namespace webkit {

inline constexpr std::string_view WKErrorDomain = "WKErrorDomain";
inline constexpr std::string_view WebKitErrorDomain = "WebKitErrorDomain";
/// The load was stopped by a policy decision.
inline constexpr long WebKitErrorFrameLoadInterruptedByPolicyChange = 102;
/// The user-info key of the HTTP status of a failed load.
inline constexpr const char* WKErrorStatusCodeKey = "statusCode";

enum class WKNavigationType : long {
    linkActivated = 0,
    formSubmitted = 1,
    backForward = 2,
    reload = 3,
    formResubmitted = 4,
    other = -1
};
enum class WKNavigationActionPolicy { cancel, allow };
enum class WKNavigationResponsePolicy { cancel, allow };

/// One load's identity, handed to every delegate call about it.
class WKNavigation {
public:
    explicit WKNavigation(std::uint64_t identifier) : identifier_(identifier) {}
    std::uint64_t identifier() const { return identifier_; }

private:
    std::uint64_t identifier_;
};

struct WKNavigationAction {
    foundation::URLRequest request;
    WKNavigationType navigationType = WKNavigationType::other;
    WKFrameInfo sourceFrame;
    /// None for a link that opens a new window.
    std::optional<WKFrameInfo> targetFrame;
};

struct WKNavigationResponse {
    std::shared_ptr<const foundation::URLResponse> response;
    bool isForMainFrame = true;
    bool canShowMIMEType = true;
};

struct WKWindowFeatures {};

/// A link of the loaded page, its address resolved against the page's.
struct WKPageLink {
    std::optional<std::string> identifier;
    foundation::URL url;
    std::string target;
    std::string text;
};

/// A user script as it was injected into a frame of a loaded page.
struct WKInjectedUserScript {
    std::string source;
    WKUserScriptInjectionTime injectionTime;
    foundation::URL pageURL;
};

class WKNavigationDelegate {
public:
    virtual ~WKNavigationDelegate() = default;
    /// The default allows.
    virtual void webViewDecidePolicyForNavigationAction(
        WKWebView& webView, const WKNavigationAction& navigationAction,
        foundation::UniqueFunction<void(WKNavigationActionPolicy)> decisionHandler);
    /// The default allows.
    virtual void webViewDecidePolicyForNavigationResponse(
        WKWebView& webView, const WKNavigationResponse& navigationResponse,
        foundation::UniqueFunction<void(WKNavigationResponsePolicy)> decisionHandler);
    virtual void webViewDidStartProvisionalNavigation(WKWebView&, const std::shared_ptr<WKNavigation>&) {}
    virtual void webViewDidCommitNavigation(WKWebView&, const std::shared_ptr<WKNavigation>&) {}
    virtual void webViewDidFinishNavigation(WKWebView&, const std::shared_ptr<WKNavigation>&) {}
    virtual void webViewDidFailProvisionalNavigation(WKWebView&, const std::shared_ptr<WKNavigation>&,
                                                     const foundation::ErrorPtr&) {}
    virtual void webViewDidFailNavigation(WKWebView&, const std::shared_ptr<WKNavigation>&,
                                          const foundation::ErrorPtr&) {}
    virtual void webViewWebContentProcessDidTerminate(WKWebView&) {}
};

class WKUIDelegate {
public:
    virtual ~WKUIDelegate() = default;
    /// A page asks for a new window; the default makes none (and the link does nothing).
    virtual std::shared_ptr<WKWebView> webViewCreateWebViewWithConfiguration(
        WKWebView& webView, const std::shared_ptr<WKWebViewConfiguration>& configuration,
        const WKNavigationAction& navigationAction, const WKWindowFeatures& windowFeatures);
    virtual void webViewDidClose(WKWebView&) {}
};

class WKWebView : public uikit::UIView, public uikit::UIAccessibilityContainer {
public:
    static std::shared_ptr<WKWebView> create(uikit::CGRect frame = {},
                                             std::shared_ptr<WKWebViewConfiguration> configuration = nullptr);
    WKWebView(uikit::CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration);
    ~WKWebView() override;

    /// The configuration the view was made with (the platform hands out a copy; this one is shared).
    const std::shared_ptr<WKWebViewConfiguration>& configuration() const { return configuration_; }

    std::shared_ptr<WKNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> delegate) {
        navigationDelegate_ = std::move(delegate);
    }
    std::shared_ptr<WKUIDelegate> uiDelegate() const { return uiDelegate_.lock(); }
    void setUIDelegate(std::weak_ptr<WKUIDelegate> delegate) { uiDelegate_ = std::move(delegate); }

    /// Starts loading (after the policy decision, on a later turn of the main run loop).
    std::shared_ptr<WKNavigation> load(const foundation::URLRequest& request);
    /// Shows `html` as a page whose address is `baseURL` (or "about:blank"), after the action policy.
    std::shared_ptr<WKNavigation> loadHTMLString(std::string html,
                                                 std::optional<foundation::URL> baseURL = std::nullopt);
    std::shared_ptr<WKNavigation> reload();
    void stopLoading();
    std::shared_ptr<WKNavigation> goBack();
    std::shared_ptr<WKNavigation> goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const { return loading_ != nullptr; }

    /// The address of the page shown (the committed one).
    const std::optional<foundation::URL>& URL() const { return url_; }
    const std::optional<std::string>& title() const { return title_; }
    const std::string& pageSource() const { return source_; }
    const std::vector<WKPageLink>& links() const { return links_; }
    /// Every user script injected so far, in order.
    const std::vector<WKInjectedUserScript>& injectedUserScripts() const { return injected_; }

    // What the page's user and scripts do.
    /// A click on the page's link of this identifier ("id" attribute) or, failing that, address text;
    /// false when the page has no such link.
    bool activateLink(std::string_view identifierOrAddress);
    /// The page's script posts `body` to the handler registered under `name`; false when there is none.
    bool postScriptMessage(std::string_view name, foundation::Value body = foundation::Value());

    // The page as it shows.
    /// The scroll view that holds the page, made on first use.
    const std::shared_ptr<uikit::UIScrollView>& scrollView();
    void layoutSubviews() override;
    bool isAccessibilityElement() const override { return false; }
    /// The page's texts and links that lie in the view, in reading order.
    std::vector<uikit::UIAccessibilityElement> accessibilityElements() const override;
    void touchesBegan(const uikit::UITouchSet& touches, uikit::UIEvent* event) override;
    void touchesEnded(const uikit::UITouchSet& touches, uikit::UIEvent* event) override;
    void touchesCancelled(const uikit::UITouchSet& touches, uikit::UIEvent* event) override;

private:
    struct PageText;
    struct Load;
    std::shared_ptr<WKNavigation> navigate(foundation::URLRequest request, WKNavigationType type,
                                           std::optional<std::size_t> historyIndex);
    void startLoading(const std::shared_ptr<Load>& load);
    void receive(const std::shared_ptr<Load>& load, std::optional<foundation::Data> data,
                 std::shared_ptr<const foundation::URLResponse> response, foundation::ErrorPtr error);
    void commit(const std::shared_ptr<Load>& load, std::string source, const foundation::URL& url);
    void failProvisional(const std::shared_ptr<Load>& load, const foundation::ErrorPtr& error);
    void injectUserScripts(WKUserScriptInjectionTime time);
    void followLink(const WKPageLink& link);
    /// The link drawn at `point` (view coordinates), if any.
    std::optional<std::size_t> linkAtPoint(uikit::CGPoint point) const;
    /// A rectangle of the page in the web view's coordinates, as the scroll view shows it.
    uikit::CGRect pageRectInView(uikit::CGRect rect) const;

    std::shared_ptr<WKWebViewConfiguration> configuration_;
    std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WKUIDelegate> uiDelegate_;
    std::shared_ptr<foundation::URLSession> session_;
    std::shared_ptr<Load> loading_;
    std::uint64_t nextNavigation_ = 1;
    std::optional<foundation::URL> url_;
    std::optional<std::string> title_;
    std::string source_;
    std::vector<WKPageLink> links_;
    std::vector<WKInjectedUserScript> injected_;
    std::vector<foundation::URL> history_;
    std::size_t historyIndex_ = 0;
    std::unique_ptr<PageText> page_;
    std::shared_ptr<uikit::UIScrollView> scrollView_;
};

}  // namespace webkit
