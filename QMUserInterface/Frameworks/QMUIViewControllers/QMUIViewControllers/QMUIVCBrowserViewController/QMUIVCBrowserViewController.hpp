#pragma once
// The in-app browser: one web page with a toolbar (back, forward, stop,
// refresh, more) in its own navigation controller, presented modally. Its
// screen comes from the storyboard "QMUIVCBrowserViewController" of the
// view-controllers resource bundle, whose initial controller is a navigation
// controller with the browser as root.
//
// Addresses: the first page must be an https address with a host; a refused
// address is posted as QMCNotificationsInvalidUrl with the reason. Pages may
// lead only to http and https addresses; other schemes (scripts, local files)
// are refused the same way and not loaded. A load that fails with a
// certificate error offers to close the browser. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/URLRequest.hpp"
#include "Platform/UIKit/UIActivityIndicatorView.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UINavigationController.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/WebKit/WKWebView.hpp"

namespace qmuiviewcontrollers {

inline constexpr std::string_view QMUIVCBrowserStoryboardName = "QMUIVCBrowserViewController";

class QMUIVCBrowserViewController : public uikit::UIViewController,
                                    public webkit::WKUIDelegate,
                                    public webkit::WKNavigationDelegate {
public:
    explicit QMUIVCBrowserViewController(uikit::UICoder& coder);

    /// The browser's navigation controller, ready to be presented, when the address check accepts
    /// the request; null otherwise (the refusal has been posted).
    static std::shared_ptr<uikit::UINavigationController> createBrowserWithRequest(
        const foundation::URLRequest& request, std::optional<std::string> title);
    /// The first page's check: https, with a host. A refusal posts QMCNotificationsInvalidUrl.
    static bool isUrlSchemeOfUrlRequestValid(const foundation::URLRequest& request);
    /// A fresh instance of the storyboard with its browser configured: the navigation controller,
    /// which holds the browser (its topViewController); null when the storyboard or its scene is missing.
    static std::shared_ptr<uikit::UINavigationController> initWithRequest(const foundation::URLRequest& request,
                                                                          std::optional<std::string> title);

    /// The storyboard "QMUIVCBrowserViewController" of the view-controllers resource bundle,
    /// registered on first use; pages made from it are not configured yet.
    static std::shared_ptr<uikit::UIStoryboard> storyboard();

    void configureWithRequest(const foundation::URLRequest& request, std::optional<std::string> title);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    /// Loads the request again.
    void reloadData();

    // Actions.
    void doneAction(const std::shared_ptr<foundation::NSObject>& sender);
    void backAction(const std::shared_ptr<foundation::NSObject>& sender);
    void forwardAction(const std::shared_ptr<foundation::NSObject>& sender);
    void stopAction(const std::shared_ptr<foundation::NSObject>& sender);
    void refreshAction(const std::shared_ptr<foundation::NSObject>& sender);
    /// The sheet that hands the page shown to the system browser.
    void moreAction(const std::shared_ptr<foundation::NSObject>& sender);

    bool canAutoRotate() const { return true; }
    void updateButtonState();
    /// Resets the indicator and buttons; a certificate failure offers to close the browser.
    void webViewLoadingFailed(webkit::WKWebView& webView, const std::shared_ptr<webkit::WKNavigation>& navigation,
                              const foundation::ErrorPtr& error, const std::string& message);

    // The web view's delegates.
    void webViewDecidePolicyForNavigationAction(
        webkit::WKWebView& webView, const webkit::WKNavigationAction& navigationAction,
        foundation::UniqueFunction<void(webkit::WKNavigationActionPolicy)> decisionHandler) override;
    void webViewDidStartProvisionalNavigation(webkit::WKWebView&,
                                              const std::shared_ptr<webkit::WKNavigation>&) override {}
    void webViewDidCommitNavigation(webkit::WKWebView& webView,
                                    const std::shared_ptr<webkit::WKNavigation>& navigation) override;
    void webViewDidFinishNavigation(webkit::WKWebView& webView,
                                    const std::shared_ptr<webkit::WKNavigation>& navigation) override;
    void webViewDidFailNavigation(webkit::WKWebView& webView, const std::shared_ptr<webkit::WKNavigation>& navigation,
                                  const foundation::ErrorPtr& error) override;
    void webViewDidFailProvisionalNavigation(webkit::WKWebView& webView,
                                             const std::shared_ptr<webkit::WKNavigation>& navigation,
                                             const foundation::ErrorPtr& error) override;
    void webViewWebContentProcessDidTerminate(webkit::WKWebView&) override {}
    void webViewDidClose(webkit::WKWebView&) override {}

    const std::optional<foundation::URLRequest>& urlRequest() const { return urlRequest_; }
    const std::shared_ptr<webkit::WKWebView>& webView() const { return webView_; }

    // Outlets.
    std::shared_ptr<uikit::UIView> workaroundView;
    std::shared_ptr<uikit::UIActivityIndicatorView> activityIndicator;
    std::weak_ptr<uikit::UIBarButtonItem> backButtonItem;
    std::weak_ptr<uikit::UIBarButtonItem> forwardButtonItem;
    std::weak_ptr<uikit::UIBarButtonItem> stopButtonItem;
    std::weak_ptr<uikit::UIBarButtonItem> refreshButtonItem;
    std::weak_ptr<uikit::UIBarButtonItem> actionButtonItem;

private:
    void setWebViewDelegates();
    void loadURLRequest();
    /// Dismisses the navigation controller the browser was presented in.
    void dismissBrowser();

    std::optional<foundation::URLRequest> urlRequest_;
    std::shared_ptr<webkit::WKWebView> webView_;
    // Controllers made from a storyboard keep it, so their view can still be built from it later.
    std::shared_ptr<uikit::UIStoryboard> interfaceFile_;
};

}  // namespace qmuiviewcontrollers
