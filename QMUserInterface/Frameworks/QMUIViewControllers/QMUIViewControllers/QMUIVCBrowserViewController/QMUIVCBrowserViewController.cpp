#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCBrowserViewController/QMUIVCBrowserViewController.hpp"

#include <mutex>
#include <string_view>

#include "Platform/Foundation/Bundle.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIAlertController.hpp"
#include "Platform/UIKit/UIApplication.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIToolbar.hpp"
#include "QMCore/Classes/QMCNotifications.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Categories/UIView+QMUIAutoLayoutSupport.hpp"
#include "QMUserInterface/Frameworks/QMUIBase/QMUIBase/Classes/QMUIUtilities.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIAlerts/QMUIAlerts.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

constexpr std::string_view browserNavigationScene = "QMUIVCBrowserNavigationController";
constexpr std::string_view browserScene = "QMUIVCBrowserViewController";
// The web view's code of a load that a plug-in (a media player) took over: no failure to show.
constexpr long browserPlugInHandledLoadCode = 204;
// The empty page the browser blanks itself with when it goes off screen.
constexpr std::string_view browserBlankPage = "about:blank";

std::string browserLocalizedText(std::string_view key) {
    auto bundle = foundation::Bundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, "") : std::string(key);
}

bool browserTextBeginsWith(const std::optional<std::string>& text, std::string_view prefix) {
    return text && text->compare(0, prefix.size(), prefix) == 0;
}

// "%@" of an absent text reads "(null)", as in the refusal texts the application logs.
std::string browserDescribedText(const std::optional<std::string>& text) { return text ? *text : "(null)"; }

std::string browserAsciiLowercased(std::string text) {
    for (auto& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

void postBrowserInvalidUrl(const std::string& reason) {
    foundation::NotificationUserInfo info{
        {std::string(qmcore::QMCNotificationsInvalidUrlUserInfoKey), std::string("Error: 'validateUrlOf:' ") + reason}};
    foundation::NotificationCenter::defaultCenter()->post(std::string(qmcore::QMCNotificationsInvalidUrl), nullptr,
                                                          std::move(info));
}

// Pages may only lead to web addresses: a script or a local file is no page of the web.
bool isBrowserWebAddress(const std::optional<foundation::URL>& url) {
    if (!url) return false;
    auto scheme = browserAsciiLowercased(url->scheme().value_or(""));
    return scheme == "http" || scheme == "https";
}

std::string browserRefusedSchemeReason(const std::optional<foundation::URL>& url) {
    return "urlRequest.URL.scheme neither 'http' nor 'https', url: " +
           browserDescribedText(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt);
}

std::shared_ptr<uikit::UIBarButtonItem> browserToolbarItem(uikit::UIBarButtonSystemItem item,
                                                           const std::shared_ptr<QMUIVCBrowserViewController>& browser,
                                                           uikit::Selector action) {
    return uikit::UIBarButtonItem::withSystemItem(item, browser, std::move(action));
}

// The browser's scene: the web view's container above a toolbar that ends at the safe area's foot,
// clear of the home indicator, an indicator in its middle, and a left bar button that closes the
// browser.
void buildBrowserScene(QMUIVCBrowserViewController& browser, uikit::UIStoryboardSceneBuilder&) {
    auto self = std::static_pointer_cast<QMUIVCBrowserViewController>(browser.sharedController());
    const auto bounds = uikit::UIScreen::mainScreen().bounds();
    constexpr uikit::CGFloat toolbarHeight = 44;
    auto root = uikit::UIView::create(bounds);
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    auto container = uikit::UIView::create({0, 0, bounds.size.width, bounds.size.height - toolbarHeight});
    auto indicator = uikit::UIActivityIndicatorView::create(uikit::UIActivityIndicatorViewStyle::large);
    indicator->setCenter({bounds.size.width / 2, (bounds.size.height - toolbarHeight) / 2});
    indicator->setHidesWhenStopped(true);
    auto toolbar = uikit::UIToolbar::create({0, bounds.size.height - toolbarHeight, bounds.size.width, toolbarHeight});
    auto back = browserToolbarItem(uikit::UIBarButtonSystemItem::rewind, self,
                                   uikit::selector<&QMUIVCBrowserViewController::backAction>("backAction:"));
    auto forward = browserToolbarItem(uikit::UIBarButtonSystemItem::fastForward, self,
                                      uikit::selector<&QMUIVCBrowserViewController::forwardAction>("forwardAction:"));
    auto stop = browserToolbarItem(uikit::UIBarButtonSystemItem::stop, self,
                                   uikit::selector<&QMUIVCBrowserViewController::stopAction>("stopAction:"));
    auto refresh = browserToolbarItem(uikit::UIBarButtonSystemItem::refresh, self,
                                      uikit::selector<&QMUIVCBrowserViewController::refreshAction>("refreshAction:"));
    auto more = browserToolbarItem(uikit::UIBarButtonSystemItem::action, self,
                                   uikit::selector<&QMUIVCBrowserViewController::moreAction>("moreAction:"));
    toolbar->setItems({back, uikit::UIBarButtonItem::flexibleSpaceItem(), forward,
                       uikit::UIBarButtonItem::flexibleSpaceItem(), stop, uikit::UIBarButtonItem::flexibleSpaceItem(),
                       refresh, uikit::UIBarButtonItem::flexibleSpaceItem(), more});
    root->addSubview(container);
    root->addSubview(indicator);
    root->addSubview(toolbar);
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    toolbar->setTranslatesAutoresizingMaskIntoConstraints(false);
    uikit::NSLayoutConstraint::activateConstraints({
        container->topAnchor().constraintEqualTo(root->topAnchor()),
        container->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        container->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        container->bottomAnchor().constraintEqualTo(toolbar->topAnchor()),
        toolbar->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        toolbar->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        toolbar->bottomAnchor().constraintEqualTo(root->safeAreaLayoutGuide()->bottomAnchor()),
        toolbar->heightAnchor().constraintEqualToConstant(toolbarHeight),
    });
    browser.navigationItem()->setLeftBarButtonItem(
        uikit::UIBarButtonItem::withTitle(std::nullopt, uikit::UIBarButtonItemStyle::plain, self,
                                          uikit::selector<&QMUIVCBrowserViewController::doneAction>("doneAction:")));
    browser.setView(root);
    browser.workaroundView = container;
    browser.activityIndicator = indicator;
    browser.backButtonItem = back;
    browser.forwardButtonItem = forward;
    browser.stopButtonItem = stop;
    browser.refreshButtonItem = refresh;
    browser.actionButtonItem = more;
}

void registerBrowserStoryboard(const std::string& bundlePath) {
    static std::once_flag registered;
    std::call_once(registered, [&bundlePath] {
        uikit::UIStoryboardDefinition definition;
        definition.initialScene = std::string(browserNavigationScene);
        uikit::UIStoryboardScene navigation;
        navigation.makeController = [](uikit::UICoder& coder) -> uikit::UIViewControllerPtr {
            auto stack = std::make_shared<uikit::UINavigationController>(coder);
            if (auto storyboard = coder.storyboard()) {
                stack->setViewControllers(
                    {storyboard->instantiateViewControllerWithIdentifier(std::string(browserScene))});
            }
            return stack;
        };
        definition.scenes[std::string(browserNavigationScene)] = std::move(navigation);
        definition.scenes[std::string(browserScene)] =
            uikit::UIStoryboardScene::of<QMUIVCBrowserViewController>(buildBrowserScene);
        uikit::UIStoryboard::registerStoryboard(bundlePath, std::string(QMUIVCBrowserStoryboardName),
                                                std::move(definition));
    });
}

}  // namespace

QMUIVCBrowserViewController::QMUIVCBrowserViewController(uikit::UICoder& coder)
    : uikit::UIViewController(coder), interfaceFile_(coder.storyboard()) {}

std::shared_ptr<uikit::UINavigationController> QMUIVCBrowserViewController::createBrowserWithRequest(
    const foundation::URLRequest& request, std::optional<std::string> title) {
    if (!isUrlSchemeOfUrlRequestValid(request)) return nullptr;
    return initWithRequest(request, std::move(title));
}

bool QMUIVCBrowserViewController::isUrlSchemeOfUrlRequestValid(const foundation::URLRequest& request) {
    const auto& url = request.url();
    const auto absolute = url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
    const auto scheme = url ? url->scheme() : std::nullopt;
    auto host = url ? url->host() : std::nullopt;
    if (host && host->empty()) host.reset();
    // Each failing check replaces the reason of an earlier one: the last failure is reported.
    std::optional<std::string> reason;
    if (!absolute) reason = "urlRequest.URL.absoluteString is nil!";
    if (!scheme) reason = "urlRequest.URL.scheme nil, url: " + browserDescribedText(absolute);
    if (browserTextBeginsWith(absolute, "http://")) {
        reason = "urlRequest.URL.absoluteString starting with 'http://', url: " + browserDescribedText(absolute);
    } else if (!browserTextBeginsWith(absolute, "https://")) {
        reason = "urlRequest.URL.absoluteString not starting with 'https://', url: " + browserDescribedText(absolute);
    }
    if (!host) reason = "urlRequest.URL.host nil, url: " + browserDescribedText(absolute);
    if (!reason) return true;
    postBrowserInvalidUrl(*reason);
    return false;
}

std::shared_ptr<uikit::UIStoryboard> QMUIVCBrowserViewController::storyboard() {
    foundation::dispatchPreconditionOnMain("QMUIVCBrowserViewController::storyboard");
    registerBrowserStoryboard(viewControllersInterfaceBundlePath());
    return uikit::UIStoryboard::storyboardWithName(std::string(QMUIVCBrowserStoryboardName),
                                                   viewControllersInterfaceBundle());
}

std::shared_ptr<uikit::UINavigationController> QMUIVCBrowserViewController::initWithRequest(
    const foundation::URLRequest& request, std::optional<std::string> title) {
    foundation::dispatchPreconditionOnMain("QMUIVCBrowserViewController::initWithRequest");
    auto stack =
        std::dynamic_pointer_cast<uikit::UINavigationController>(storyboard()->instantiateInitialViewController());
    auto browser = stack ? std::dynamic_pointer_cast<QMUIVCBrowserViewController>(stack->topViewController()) : nullptr;
    if (!browser) return nullptr;
    browser->configureWithRequest(request, std::move(title));
    return stack;
}

void QMUIVCBrowserViewController::configureWithRequest(const foundation::URLRequest& request,
                                                       std::optional<std::string> title) {
    urlRequest_ = request;
    setTitle(std::move(title));
}

void QMUIVCBrowserViewController::setWebViewDelegates() {
    if (!webView_) return;
    auto self = std::static_pointer_cast<QMUIVCBrowserViewController>(sharedController());
    webView_->setUIDelegate(std::static_pointer_cast<webkit::WKUIDelegate>(self));
    webView_->setNavigationDelegate(std::static_pointer_cast<webkit::WKNavigationDelegate>(self));
}

void QMUIVCBrowserViewController::loadURLRequest() {
    if (webView_ && urlRequest_) webView_->load(*urlRequest_);
}

void QMUIVCBrowserViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    const auto frame = workaroundView ? workaroundView->frame() : view()->bounds();
    webView_ = webkit::WKWebView::create(frame);
    if (workaroundView) {
        workaroundView->addSubview(webView_);
        webView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        qmuibase::installFillParentConstraints(webView_);
    }
    setWebViewDelegates();
    if (auto left = navigationItem()->leftBarButtonItem()) left->setTitle(browserLocalizedText("button.back"));
    auto stack = navigationController();
    if (!stack || !stack->presentingViewController()) loadURLRequest();
}

void QMUIVCBrowserViewController::viewWillAppear(bool animated) {
    uikit::UIViewController::viewWillAppear(animated);
    setWebViewDelegates();
    updateButtonState();
    auto stack = navigationController();
    if (stack && (stack->isBeingPresented() || stack->isMovingToParentViewController())) loadURLRequest();
}

void QMUIVCBrowserViewController::reloadData() { loadURLRequest(); }

void QMUIVCBrowserViewController::viewWillDisappear(bool animated) {
    uikit::UIViewController::viewWillDisappear(animated);
    // An empty page stops the page and whatever it plays.
    if (webView_) webView_->loadHTMLString("", std::nullopt);
}

void QMUIVCBrowserViewController::dismissBrowser() {
    uikit::UIViewControllerPtr presented = navigationController();
    if (!presented) presented = sharedController();
    if (auto presenter = presented->presentingViewController()) presenter->dismiss(true);
}

void QMUIVCBrowserViewController::doneAction(const std::shared_ptr<foundation::NSObject>&) { dismissBrowser(); }

void QMUIVCBrowserViewController::backAction(const std::shared_ptr<foundation::NSObject>&) {
    if (webView_) webView_->goBack();
}

void QMUIVCBrowserViewController::forwardAction(const std::shared_ptr<foundation::NSObject>&) {
    if (webView_) webView_->goForward();
}

void QMUIVCBrowserViewController::stopAction(const std::shared_ptr<foundation::NSObject>&) {
    if (webView_) webView_->stopLoading();
}

void QMUIVCBrowserViewController::refreshAction(const std::shared_ptr<foundation::NSObject>&) {
    if (webView_) webView_->reload();
}

void QMUIVCBrowserViewController::moreAction(const std::shared_ptr<foundation::NSObject>&) {
    auto sheet = uikit::UIAlertController::alertControllerWithTitle(
        browserLocalizedText("QMCUIVCBrowserViewController.actionSheet.title"), std::nullopt,
        uikit::UIAlertControllerStyle::actionSheet);
    std::weak_ptr<QMUIVCBrowserViewController> weakSelf =
        std::static_pointer_cast<QMUIVCBrowserViewController>(sharedController());
    sheet->addAction(uikit::UIAlertAction::actionWithTitle(
        browserLocalizedText("QMCUIVCBrowserViewController.actionSheet.buttonOpenInSafari"),
        uikit::UIAlertActionStyle::defaultStyle, [weakSelf](uikit::UIAlertAction&) {
            auto self = weakSelf.lock();
            if (!self || !self->webView_) return;
            // The page now shown, not the first one; only web addresses leave for the system browser.
            const auto& current = self->webView_->URL();
            if (!isBrowserWebAddress(current)) {
                if (current) postBrowserInvalidUrl(browserRefusedSchemeReason(current));
                return;
            }
            uikit::UIApplication::sharedApplication()->open(*current, {}, nullptr);
        }));
    sheet->addAction(uikit::UIAlertAction::actionWithTitle(browserLocalizedText("button.cancel"),
                                                           uikit::UIAlertActionStyle::cancel, nullptr));
    if (uikit::UIDevice::currentDevice().userInterfaceIdiom() == uikit::UIUserInterfaceIdiom::pad) {
        sheet->setModalPresentationStyle(uikit::UIModalPresentationStyle::popover);
        if (auto popover = sheet->popoverPresentationController()) popover->setBarButtonItem(actionButtonItem.lock());
    }
    if (auto presenter = QMUIAlerts::topViewController()) presenter->present(sheet, true);
}

void QMUIVCBrowserViewController::updateButtonState() {
    if (!webView_) return;
    if (auto back = backButtonItem.lock()) back->setEnabled(webView_->canGoBack());
    if (auto forward = forwardButtonItem.lock()) forward->setEnabled(webView_->canGoForward());
}

void QMUIVCBrowserViewController::webViewLoadingFailed(webkit::WKWebView& webView,
                                                       const std::shared_ptr<webkit::WKNavigation>& navigation,
                                                       const foundation::ErrorPtr& error, const std::string&) {
    webViewDidFinishNavigation(webView, navigation);
    if (!error) return;
    if (error->domain() == webkit::WebKitErrorDomain && error->code() == browserPlugInHandledLoadCode) return;
    const auto description = error->localizedDescription();
    const auto pattern = browserLocalizedText("sslErrorDetectingPattern");
    const bool certificateFailure = (!pattern.empty() && description.find(pattern) != std::string::npos) ||
                                    description.find("SSL error") != std::string::npos;
    if (!certificateFailure) return;
    auto alert = uikit::UIAlertController::alertControllerWithTitle(browserLocalizedText("alertSslErrorTitle"),
                                                                    browserLocalizedText("alertSsLErrorMessage"),
                                                                    uikit::UIAlertControllerStyle::alert);
    std::weak_ptr<QMUIVCBrowserViewController> weakSelf =
        std::static_pointer_cast<QMUIVCBrowserViewController>(sharedController());
    alert->addAction(uikit::UIAlertAction::actionWithTitle(
        browserLocalizedText("button.ok"), uikit::UIAlertActionStyle::defaultStyle, [weakSelf](uikit::UIAlertAction&) {
            if (auto self = weakSelf.lock()) self->dismissBrowser();
        }));
    if (auto presenter = QMUIAlerts::topViewController()) presenter->present(alert, true);
}

void QMUIVCBrowserViewController::webViewDecidePolicyForNavigationAction(
    webkit::WKWebView&, const webkit::WKNavigationAction& navigationAction,
    foundation::UniqueFunction<void(webkit::WKNavigationActionPolicy)> decisionHandler) {
    const auto& url = navigationAction.request.url();
    // The browser's own blank page, shown when it goes off screen.
    const bool ownBlankPage = url && url->absoluteString() == browserBlankPage;
    if (ownBlankPage || isBrowserWebAddress(url)) {
        decisionHandler(webkit::WKNavigationActionPolicy::allow);
        return;
    }
    postBrowserInvalidUrl(browserRefusedSchemeReason(url));
    decisionHandler(webkit::WKNavigationActionPolicy::cancel);
}

void QMUIVCBrowserViewController::webViewDidCommitNavigation(webkit::WKWebView&,
                                                             const std::shared_ptr<webkit::WKNavigation>&) {
    if (activityIndicator) activityIndicator->startAnimating();
    updateButtonState();
    if (auto stop = stopButtonItem.lock()) stop->setEnabled(true);
}

void QMUIVCBrowserViewController::webViewDidFinishNavigation(webkit::WKWebView&,
                                                             const std::shared_ptr<webkit::WKNavigation>&) {
    if (activityIndicator) activityIndicator->stopAnimating();
    updateButtonState();
    if (auto stop = stopButtonItem.lock()) stop->setEnabled(false);
}

void QMUIVCBrowserViewController::webViewDidFailNavigation(webkit::WKWebView& webView,
                                                           const std::shared_ptr<webkit::WKNavigation>& navigation,
                                                           const foundation::ErrorPtr& error) {
    webViewLoadingFailed(webView, navigation, error, "Error occurs during navigation.");
}

void QMUIVCBrowserViewController::webViewDidFailProvisionalNavigation(
    webkit::WKWebView& webView, const std::shared_ptr<webkit::WKNavigation>& navigation,
    const foundation::ErrorPtr& error) {
    webViewLoadingFailed(webView, navigation, error, "Error occurs while the web view is loading content");
}

}  // namespace qmuiviewcontrollers
