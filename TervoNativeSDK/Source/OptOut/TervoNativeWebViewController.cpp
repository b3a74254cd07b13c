#include "TervoNativeSDK/Source/OptOut/TervoNativeWebViewController.hpp"

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/HTTPCookie.hpp"
#include "Platform/Foundation/HTTPCookieStorage.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "TervoNativeSDK/Source/SharedComponents/TervoNativeLogger.hpp"
#include "TervoNativeSDK/Source/TervoNative.hpp"

namespace tervonativesdk {

namespace {

bool optOutPageSameOrigin(const foundation::URL& a, const foundation::URL& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
}

}  // namespace

std::string TervoNativeOptOutScript(const std::optional<std::string>& elementID) {
    std::string finder =
        elementID && !elementID->empty()
            ? "document.getElementById('" + *elementID + "')"
            : std::string("Array.from(document.getElementsByTagName('a')).find(el => el.onclick != null && "
                          "el.onclick.toString().includes('Ferk2.doNotTrack'))");
    return "var optOutButton = " + finder + ";" +
           "optOutButton.onclick = function() { window.webkit.messageHandlers.optOut.postMessage(''); }";
}

std::string TervoNativeOptOutSuccessTitle() {
    if (auto url = foundation::Bundle::mainBundle()->URLForResource("TervoNativeSDK", "bundle")) {
        if (auto bundle = foundation::Bundle::create(*url)) {
            return bundle->localizedStringForKey("OptOutSuccess", TervoNativeOptOutSuccessFallback);
        }
    }
    return std::string(TervoNativeOptOutSuccessFallback);
}

void TervoNativeScriptMessageHandler::userContentControllerDidReceiveScriptMessage(
    webkit::WKUserContentController&, const webkit::WKScriptMessage& message) {
    auto webView = message.webView.lock();
    const auto& pageURL = webView ? webView->URL() : std::nullopt;
    const auto& frameURL = message.frameInfo.requestURL;
    if (!message.frameInfo.isMainFrame || !pageURL || !frameURL || !optOutPageSameOrigin(*pageURL, *frameURL)) {
        TervoNativeLogger::defaultLogger()->logMessage("Ignoring an opt-out message that is not from the opt-out page.");
        return;
    }
    TervoNative::setIsOptedOut(true);
    if (auto delegate = delegate_.lock()) delegate->optOutPressed();
    auto host = pageURL->host();
    if (!host || host->empty()) return;
    auto cookie = foundation::HTTPCookie::create(
        {.name = std::string(TervoNativeDoNotTrackCookie), .value = "true", .domain = *host, .path = "/", .secure = false, .httpOnly = false, .expiresDate = std::nullopt});
    if (cookie) foundation::HTTPCookieStorage::shared()->setCookie(*cookie);
}

std::shared_ptr<TervoNativeWebViewController> TervoNativeWebViewController::create(
    std::shared_ptr<webkit::WKWebViewConfiguration> configuration, std::optional<std::string> optOutHtmlElementID) {
    foundation::dispatchPreconditionOnMain("TervoNativeWebViewController::create");
    auto controller = std::make_shared<TervoNativeWebViewController>();
    auto script = TervoNativeOptOutScript(optOutHtmlElementID);
    auto handler = std::make_shared<TervoNativeScriptMessageHandler>();
    handler->setDelegate(std::weak_ptr<TervoNativeScriptMessageHandlerDelegate>(controller));
    if (!configuration) configuration = webkit::WKWebViewConfiguration::create();
    TervoNative::updateWebviewConfiguration(*configuration);
    configuration->userContentController()->addScriptMessageHandler(std::move(handler),
                                                                    std::string(TervoNativeOptOutMessageHandlerName));
    configuration->userContentController()->addUserScript(
        {std::move(script), webkit::WKUserScriptInjectionTime::atDocumentEnd, true});
    controller->webView_ = webkit::WKWebView::create({}, std::move(configuration));
    return controller;
}

void TervoNativeWebViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto root = view();
    webView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(webView_);
    uikit::NSLayoutConstraint::activateConstraints({
        webView_->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        webView_->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        webView_->topAnchor().constraintEqualTo(root->topAnchor()),
        webView_->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
    });
}

void TervoNativeWebViewController::optOutPressed() {
    foundation::dispatchPreconditionOnMain("TervoNativeWebViewController::optOutPressed");
    auto alert = uikit::UIAlertController::alertControllerWithTitle(TervoNativeOptOutSuccessTitle(), std::nullopt,
                                                                    uikit::UIAlertControllerStyle::alert);
    alert->addAction(uikit::UIAlertAction::actionWithTitle("OK", uikit::UIAlertActionStyle::defaultStyle));
    present(alert, true);
}

std::shared_ptr<webkit::WKWebView> TervoNativeWebViewUIDelegate::webViewCreateWebViewWithConfiguration(
    webkit::WKWebView& webView, const std::shared_ptr<webkit::WKWebViewConfiguration>&,
    const webkit::WKNavigationAction& navigationAction, const webkit::WKWindowFeatures&) {
    bool toMainFrame = navigationAction.targetFrame && navigationAction.targetFrame->isMainFrame;
    if (toMainFrame) return nullptr;
    const auto& url = navigationAction.request.url();
    auto scheme = url ? url->scheme() : std::nullopt;
    if (scheme && (*scheme == "http" || *scheme == "https")) webView.load(navigationAction.request);
    return nullptr;
}

}  // namespace tervonativesdk
