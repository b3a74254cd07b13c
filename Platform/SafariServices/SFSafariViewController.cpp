#include "Platform/SafariServices/SFSafariViewController.hpp"

#include <algorithm>
#include <cctype>

#include "Platform/Foundation/FatalError.hpp"
#include "Platform/Foundation/MainThread.hpp"

namespace safariservices {

namespace {

bool isBrowserScheme(const foundation::URL& url) {
    auto scheme = url.scheme().value_or("");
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
    if (!isBrowserScheme(url)) {
        foundation::fatalError("SFSafariViewController shows only http and https addresses, not " + url.absoluteString());
    }
}

void SFSafariViewController::viewDidAppear(bool animated) {
    uikit::UIViewController::viewDidAppear(animated);
    SFSafariViewControllerRecord::shared().shown_.push_back(url_);
    if (reportedInitialLoad_) return;
    reportedInitialLoad_ = true;
    if (auto delegate = this->delegate()) delegate->safariViewControllerDidCompleteInitialLoad(*this, true);
}

void SFSafariViewController::userDidTapDone() {
    foundation::dispatchPreconditionOnMain("SFSafariViewController::userDidTapDone");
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
