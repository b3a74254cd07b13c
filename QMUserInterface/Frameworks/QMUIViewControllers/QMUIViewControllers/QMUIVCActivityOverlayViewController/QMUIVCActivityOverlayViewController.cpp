/*
 * Builds and runs a modal loading overlay whose view is assembled in code and registered as an
 * interface file. Creation registers the builder once, constructs the controller with that file's
 * name and stores the text. When the view is built, the builder fills the controller's outlets,
 * and viewDidLoad then styles them and sets the label. Closing goes through the main run loop and
 * ends with the presenting controller dismissing the overlay.
 */
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCActivityOverlayViewController/QMUIVCActivityOverlayViewController.hpp"

#include <mutex>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIDevice.hpp"
#include "Platform/UIKit/UIScreen.hpp"
#include "Platform/UIKit/UIStoryboard.hpp"
#include "QMUserInterface/Frameworks/QMUIViewControllers/QMUIViewControllers/QMUIVCInterfaceFilesInternal.hpp"

namespace qmuiviewcontrollers {

namespace {

// In seconds: the wait between a call of close() and the attempt to dismiss.
constexpr foundation::TimeInterval activityOverlayCloseDelay = 0.1;

// The overlay's interface file: a clear full-screen view with a centred dark panel that holds
// the indicator above the text.
std::vector<std::shared_ptr<foundation::NSObject>> buildActivityOverlayNib(
    const std::shared_ptr<foundation::NSObject>& owner) {
    auto root = uikit::UIView::create(uikit::UIScreen::mainScreen().bounds());
    root->setAutoresizingMask(uikit::UIViewAutoresizingFlexibleWidth | uikit::UIViewAutoresizingFlexibleHeight);
    const uikit::CGSize panelSize{220, 110};
    const auto bounds = root->bounds();
    // Centres the panel: on a 390 by 844 screen its origin is (85, 367).
    auto panel = uikit::UIView::create(uikit::CGRect{(bounds.size.width - panelSize.width) / 2,
                                                     (bounds.size.height - panelSize.height) / 2, panelSize.width,
                                                     panelSize.height});
    // With all four margins flexible and a fixed size, the panel stays centred at 220 by 110 when
    // the root view is resized, for instance by a rotation.
    panel->setAutoresizingMask(
        uikit::UIViewAutoresizingFlexibleLeftMargin | uikit::UIViewAutoresizingFlexibleRightMargin |
        uikit::UIViewAutoresizingFlexibleTopMargin | uikit::UIViewAutoresizingFlexibleBottomMargin);
    // A dark box on the light screen; on the dark screen a grey one, which stands out from the black.
    panel->setBackgroundColor(uikit::UIColor::dynamic(uikit::UIColor(0, 0, 0, 0.75),
                                                      uikit::UIColor(58 / 255.0, 58 / 255.0, 60 / 255.0, 0.95)));
    auto indicator = uikit::UIActivityIndicatorView::create(uikit::UIActivityIndicatorViewStyle::large);
    // Horizontally centred at x = 90 and covering y 18 to 58. The label below covers 68 to 92,
    // which leaves 18 points under it, the same as above the indicator.
    indicator->setFrame(uikit::CGRect{(panelSize.width - 40) / 2, 18, 40, 40});
    indicator->startAnimating();
    auto label = uikit::UILabel::create(uikit::CGRect{12, 68, panelSize.width - 24, 24});
    label->setTextColor(uikit::UIColor::whiteColor());
    label->setTextAlignment(uikit::NSTextAlignment::center);
    // Longer texts ("sending your inquiry…") shrink a little before they are cut.
    label->setAdjustsFontSizeToFitWidth(true);
    // The lower limit of the shrinking: a 16-point font goes no smaller than 12 points before the
    // text is truncated.
    label->setMinimumScaleFactor(0.75);
    panel->addSubview(indicator);
    panel->addSubview(label);
    root->addSubview(panel);
    // Only an overlay has these outlets; with another owner the view is still built and returned,
    // just not connected.
    if (auto overlay = std::dynamic_pointer_cast<QMUIVCActivityOverlayViewController>(owner)) {
        overlay->setView(root);
        // This outlet is weak, so the panel lives on through the root view's subviews once this
        // function returns.
        overlay->backgroundView = panel;
        overlay->infoLabel = label;
        overlay->activityIndicatorView = indicator;
    }
    return {root};
}

// Runs on each creation, but the once flag lets only the first call register the builder.
void registerActivityOverlayNib() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        uikit::UINib::registerNib(viewControllersInterfaceBundlePath(), std::string(QMUIVCActivityOverlayNibName),
                                  buildActivityOverlayNib);
    });
}

}  // namespace

std::shared_ptr<QMUIVCActivityOverlayViewController> QMUIVCActivityOverlayViewController::createWithInfo(
    std::optional<std::string> info) {
    foundation::dispatchPreconditionOnMain("QMUIVCActivityOverlayViewController::createWithInfo");
    registerActivityOverlayNib();
    auto overlay = std::make_shared<QMUIVCActivityOverlayViewController>(std::string(QMUIVCActivityOverlayNibName),
                                                                         viewControllersInterfaceBundle());
    // The text has to be set before the view loads: viewDidLoad reads it once, and a later setInfo
    // does not change the label.
    overlay->setInfo(std::move(info));
    return overlay;
}

QMUIVCActivityOverlayViewController::QMUIVCActivityOverlayViewController(std::optional<std::string> nibName,
                                                                         std::shared_ptr<foundation::Bundle> bundle)
    : uikit::UIViewController(std::move(nibName), std::move(bundle)) {
    // Over full screen, unlike plain full screen, keeps the presenter's view in place, so it shows
    // through the clear root view.
    setModalPresentationStyle(uikit::UIModalPresentationStyle::overFullScreen);
    setModalTransitionStyle(uikit::UIModalTransitionStyle::crossDissolve);
}

void QMUIVCActivityOverlayViewController::viewDidLoad() {
    uikit::UIViewController::viewDidLoad();
    if (infoLabel) {
        // Missing and empty text are treated alike: both give the localized loading text, or its
        // key when there is no main bundle.
        if (info_ && !info_->empty()) {
            infoLabel->setText(info_);
        } else {
            auto main = foundation::Bundle::mainBundle();
            infoLabel->setText(main ? main->localizedStringForKey("overlay.activity.loading", "")
                                    : std::string("overlay.activity.loading"));
        }
    }
    // The outlet is weak and may be empty, so it is locked before use. Masking clips the panel's
    // content to the rounded corners.
    if (auto panel = backgroundView.lock()) {
        panel->layer()->setCornerRadius(10);
        panel->layer()->setMasksToBounds(true);
    }
    if (activityIndicatorView) {
        activityIndicatorView->setColor(uikit::UIColor::whiteColor());
        activityIndicatorView->setIsAccessibilityElement(true);
    }
    view()->setBackgroundColor(uikit::UIColor::clearColor());
}

// Portrait only on a phone; other devices allow all orientations.
unsigned long QMUIVCActivityOverlayViewController::supportedInterfaceOrientations() const {
    return uikit::UIDevice::currentDevice().userInterfaceIdiom() == uikit::UIUserInterfaceIdiom::phone
               ? uikit::UIInterfaceOrientationMaskPortrait
               : uikit::UIInterfaceOrientationMaskAll;
}

void QMUIVCActivityOverlayViewController::dismissViewController() {
    // Does nothing when the overlay is not presented.
    if (auto presenting = presentingViewController()) presenting->dismiss(true);
}

// The completion runs only as part of a dismissal. If the overlay is gone by the time the delay
// ends, or has no presenter then, the completion is destroyed without being called, so callers
// must not depend on it for essential cleanup.
void QMUIVCActivityOverlayViewController::close(foundation::UniqueFunction<void()> completion) {
    foundation::dispatchPreconditionOnMain("QMUIVCActivityOverlayViewController::close");
    // The overlay must be owned by a shared pointer, as createWithInfo arranges, for there to be
    // something to refer to weakly.
    std::weak_ptr<QMUIVCActivityOverlayViewController> weakOverlay =
        std::static_pointer_cast<QMUIVCActivityOverlayViewController>(sharedController());
    // The lambdas are mutable because the move-only completion is handed on from one to the next
    // and finally to the dismissal.
    foundation::RunLoop::main().performAfter(
        activityOverlayCloseDelay, [weakOverlay, completion = std::move(completion)]() mutable {
            auto overlay = weakOverlay.lock();
            if (!overlay) return;
            // The block runs synchronously inside performDelayed. It captures the weak pointer
            // again, so the block itself does not keep the overlay alive.
            overlay->performDelayed([weakOverlay, completion = std::move(completion)]() mutable {
                auto self = weakOverlay.lock();
                auto presenting = self ? self->presentingViewController() : nullptr;
                if (!presenting) return;
                presenting->dismiss(true, std::move(completion));
            });
        });
}

void QMUIVCActivityOverlayViewController::performDelayed(foundation::UniqueFunction<void()> block) {
    // An empty block is skipped.
    if (block) block();
}

}  // namespace qmuiviewcontrollers
