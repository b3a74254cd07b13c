#pragma once
// The media group's opt-out page inside the app. An injected script takes
// over the page's opt-out link; its click arrives as an "optOut" script
// message, which opts the user out of the SDK, confirms it, and leaves the
// do-not-track cookie for the page's host in the shared cookie storage.
//
// The script goes into the main frame only, and a message is obeyed only from
// the main frame of the page the web view shows, so an embedded or foreign
// frame cannot opt the user out. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/UIKit/UIViewController.hpp"
#include "Platform/WebKit/WKWebView.hpp"
#include "Platform/WebKit/WKWebViewConfiguration.hpp"
#include "TervoNativeSDK/Source/TervoNativeSDK.hpp"

namespace tervonativesdk {

inline constexpr std::string_view TervoNativeOptOutMessageHandlerName = "optOut";
inline constexpr std::string_view TervoNativeOptOutSuccessFallback =
    "Congratulations! You have been successfully opted out.";

/// The script that rebinds the opt-out link: found by `elementID` when one is given (and not
/// empty), else as the first link whose click handler calls the maker's do-not-track function.
std::string TervoNativeOptOutScript(const std::optional<std::string>& elementID);

/// The confirmation's title: "OptOutSuccess" of the resource bundle "TervoNativeSDK.bundle"
/// next to the main bundle's resources, else the English text.
std::string TervoNativeOptOutSuccessTitle();

class TervoNativeScriptMessageHandlerDelegate {
public:
    virtual ~TervoNativeScriptMessageHandlerDelegate() = default;
    virtual void optOutPressed() = 0;
};

class TervoNativeScriptMessageHandler final : public webkit::WKScriptMessageHandler {
public:
    std::shared_ptr<TervoNativeScriptMessageHandlerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TervoNativeScriptMessageHandlerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    /// Opts out, tells the delegate and stores the cookie, for a message from the main frame
    /// of the page its web view shows; any other message is ignored. The body is not read.
    void userContentControllerDidReceiveScriptMessage(webkit::WKUserContentController& userContentController,
                                                      const webkit::WKScriptMessage& message) override;

private:
    std::weak_ptr<TervoNativeScriptMessageHandlerDelegate> delegate_;
};

class TervoNativeWebViewController : public uikit::UIViewController, public TervoNativeScriptMessageHandlerDelegate {
public:
    /// A new default configuration is used when `configuration` is null.
    static std::shared_ptr<TervoNativeWebViewController> create(
        std::shared_ptr<webkit::WKWebViewConfiguration> configuration = nullptr,
        std::optional<std::string> optOutHtmlElementID = std::nullopt);

    const std::shared_ptr<webkit::WKWebView>& webView() const { return webView_; }

    /// Adds the web view, pinned to the view's four edges.
    void viewDidLoad() override;
    /// Presents the confirmation alert, animated: the success title, no message, one "OK".
    void optOutPressed() override;

    TervoNativeWebViewController() = default;

private:
    std::shared_ptr<webkit::WKWebView> webView_;
};

/// Keeps links that would open a new window in the same web view, for http and https
/// addresses only; never makes a new web view. Installed by the host if it wants it.
class TervoNativeWebViewUIDelegate final : public webkit::WKUIDelegate {
public:
    std::shared_ptr<webkit::WKWebView> webViewCreateWebViewWithConfiguration(
        webkit::WKWebView& webView, const std::shared_ptr<webkit::WKWebViewConfiguration>& configuration,
        const webkit::WKNavigationAction& navigationAction, const webkit::WKWindowFeatures& windowFeatures) override;
};

}  // namespace tervonativesdk
