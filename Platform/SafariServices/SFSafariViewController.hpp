#pragma once
// The in-app browser. Its pages are not rendered here: each browser records
// the address it was made for, and what it showed (each appearance on screen)
// goes into a record the host and tests read. On screen it shows its bar, with
// the dismiss button of its style and the page's host, and the address it
// shows in place of the page. The dismiss button calls userDidTapDone. Main
// thread only.

#include <memory>
#include <vector>

#include "Platform/Foundation/URL.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace safariservices {

class SFSafariViewController;

class SFSafariViewControllerDelegate {
public:
    virtual ~SFSafariViewControllerDelegate() = default;
    /// The user closed the browser (after it was dismissed).
    virtual void safariViewControllerDidFinish(SFSafariViewController&) {}
    virtual void safariViewControllerDidCompleteInitialLoad(SFSafariViewController&, bool /*didLoadSuccessfully*/) {}
};

struct SFSafariViewControllerConfiguration {
    bool entersReaderIfAvailable = false;
    bool barCollapsingEnabled = true;
};

enum class SFSafariViewControllerDismissButtonStyle : long { done = 0, close = 1, cancel = 2 };

class SFSafariViewController : public uikit::UIViewController {
public:
    /// Only http and https addresses can be shown: any other is a programming
    /// error, as on the platform.
    static std::shared_ptr<SFSafariViewController> create(
        const foundation::URL& url, SFSafariViewControllerConfiguration configuration = {});
    SFSafariViewController(const foundation::URL& url, SFSafariViewControllerConfiguration configuration);

    const foundation::URL& initialURL() const { return url_; }
    const SFSafariViewControllerConfiguration& configuration() const { return configuration_; }
    std::shared_ptr<SFSafariViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SFSafariViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    SFSafariViewControllerDismissButtonStyle dismissButtonStyle() const { return dismissButtonStyle_; }
    void setDismissButtonStyle(SFSafariViewControllerDismissButtonStyle style) { dismissButtonStyle_ = style; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    /// The user taps Done: the browser is dismissed, then the delegate hears of it.
    void userDidTapDone();
    /// The bar's dismiss button.
    void dismissButtonTapped(const std::shared_ptr<foundation::NSObject>& sender);

private:
    foundation::URL url_;
    SFSafariViewControllerConfiguration configuration_;
    std::weak_ptr<SFSafariViewControllerDelegate> delegate_;
    SFSafariViewControllerDismissButtonStyle dismissButtonStyle_ = SFSafariViewControllerDismissButtonStyle::done;
    bool reportedInitialLoad_ = false;
};

/// The addresses in-app browsers showed, in order (one entry per appearance).
class SFSafariViewControllerRecord {
public:
    static SFSafariViewControllerRecord& shared();
    const std::vector<foundation::URL>& shownURLs() const { return shown_; }

private:
    friend class SFSafariViewController;
    SFSafariViewControllerRecord() = default;
    std::vector<foundation::URL> shown_;
};

}  // namespace safariservices
