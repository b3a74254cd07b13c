/*
 * Builds and runs a browser screen that shows an address where the page would be. The constructor
 * checks the scheme and keeps the URL, from which viewDidLoad later builds a navigation bar and a
 * label. Each appearance adds the URL to a process-wide record, and the first one also tells the
 * delegate that loading completed. The bar's button and userDidTapDone share one closing path,
 * which reaches the delegate from the dismissal's completion. The dismiss button style has to be
 * set before the view loads, because the bar is built from it there.
 */
#include "Platform/SafariServices/SFSafariViewController.hpp"

#include <algorithm>
#include <cctype>

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/Selector.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIFont.hpp"
#include "Platform/UIKit/UILabel.hpp"
#include "Platform/UIKit/UINavigationBar.hpp"
#include "Platform/UIKit/UINavigationItem.hpp"

namespace safariservices {

namespace {

// The scheme is lowercased before the comparison, so "HTTPS" passes like "https". A URL without a
// scheme is compared as "" and refused.
bool isBrowserScheme(const foundation::URL& url) {
    auto scheme = url.scheme().value_or("");
    // The lambda takes an unsigned char because std::tolower is undefined for the negative values
    // a plain char may hold.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

}  // namespace

std::shared_ptr<SFSafariViewController> SFSafariViewController::create(const foundation::URL& url,
                                                                       SFSafariViewControllerConfiguration configuration) {
    foundation::dispatchPreconditionOnMain("SFSafariViewController.create");
    return std::make_shared<SFSafariViewController>(url, configuration);
}

SFSafariViewController::SFSafariViewController(const foundation::URL& url,
                                               SFSafariViewControllerConfiguration configuration)
    : url_(url), configuration_(configuration) {
    foundation::dispatchPreconditionOnMain("SFSafariViewController");
    // The check sits in the constructor, not in create, so code that calls the public constructor
    // directly meets it too.
    if (!isBrowserScheme(url)) {
        foundation::fatalError("SFSafariViewController shows only http and https addresses, not " + url.absoluteString());
    }
}

void SFSafariViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(uikit::UIColor::systemBackgroundColor());
    // Any style other than close or cancel, the default included, ends in the done item.
    const auto systemItem = dismissButtonStyle_ == SFSafariViewControllerDismissButtonStyle::close
                                ? uikit::UIBarButtonSystemItem::close
                            : dismissButtonStyle_ == SFSafariViewControllerDismissButtonStyle::cancel
                                ? uikit::UIBarButtonSystemItem::cancel
                                : uikit::UIBarButtonSystemItem::done;
    auto item = std::make_shared<uikit::UINavigationItem>(url_.host().value_or(url_.absoluteString()));
    // shared_from_this needs the controller to be owned by a shared_ptr already when its view
    // loads.
    item->setLeftBarButtonItem(uikit::UIBarButtonItem::withSystemItem(
        systemItem, std::static_pointer_cast<foundation::NSObject>(shared_from_this()),
        uikit::selector<&SFSafariViewController::dismissButtonTapped>("dismissButtonTapped:")));
    auto bar = std::make_shared<uikit::UINavigationBar>();
    bar->setItems({item});
    // Left on, the autoresizing mask would become constraints of its own that compete with those
    // activated below.
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(bar);
    // The page itself is not drawn: its address stands in its place.
    auto address = std::make_shared<uikit::UILabel>(uikit::CGRect{});
    address->setText(url_.absoluteString());
    // Zero means no limit on lines, so a long address wraps.
    address->setNumberOfLines(0);
    address->setFont(uikit::UIFont::preferredFontForTextStyle(uikit::UIFontTextStyle::body));
    address->setTextColor(uikit::UIColor::secondaryLabelColor());
    address->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(address);
    const auto& guide = root->safeAreaLayoutGuide();
    // Both views are in root by now, as constraints between views need a common ancestor. The bar
    // spans root's full width but starts below the top safe area. The label's trailing constant is
    // negative because it moves the edge inwards, and its height is left to its text.
    uikit::NSLayoutConstraint::activateConstraints({
        bar->topAnchor().constraintEqualTo(guide->topAnchor()),
        bar->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        bar->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        bar->heightAnchor().constraintEqualToConstant(uikit::UINavigationBar::standardHeight),
        address->topAnchor().constraintEqualTo(bar->bottomAnchor(), 16),
        address->leadingAnchor().constraintEqualTo(guide->leadingAnchor(), 16),
        address->trailingAnchor().constraintEqualTo(guide->trailingAnchor(), -16),
    });
}

void SFSafariViewController::dismissButtonTapped(const std::shared_ptr<foundation::NSObject>&) { userDidTapDone(); }

void SFSafariViewController::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    // Recorded before the early return: a browser that appears twice leaves two entries but
    // reports one initial load.
    SFSafariViewControllerRecord::shared().shown_.push_back(url_);
    if (reportedInitialLoad_) return;
    // Set before the delegate is called, so an appearance caused from within the callback cannot
    // report again.
    reportedInitialLoad_ = true;
    if (auto delegate = this->delegate()) delegate->safariViewControllerDidCompleteInitialLoad(*this, true);
}

void SFSafariViewController::userDidTapDone() {
    foundation::dispatchPreconditionOnMain("SFSafariViewController::userDidTapDone");
    // The completion holds the browser weakly, so a pending dismissal does not keep it alive; if
    // it is gone by then, the delegate hears nothing.
    std::weak_ptr<SFSafariViewController> weakSelf = std::static_pointer_cast<SFSafariViewController>(shared_from_this());
    dismiss(true, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto delegate = self->delegate()) delegate->safariViewControllerDidFinish(*self);
    });
}

SFSafariViewControllerRecord& SFSafariViewControllerRecord::shared() {
    static auto* record = new SFSafariViewControllerRecord();  // never destroyed
    return *record;
}

}  // namespace safariservices
