#pragma once
// The screen that shows coach marks. It keeps the running scenario (the
// scenario holds it only weakly), gives the anchor of each step and the
// presenter of each sequence, and decides when a scenario begins and when its
// next sequence follows (resumeOnboarding). Called on the main thread only.

#include <memory>

#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace qmuiviewcontrollers {

class QMUIVCOnboardingPopoverViewController;
class QMUIVCOnboardingScenario;
class QMUIVCOnboardingSequence;
class QMUIVCOnboardingStep;

/// What the scenario asks the host's presenting screen to show: the popover of one step, of the
/// preferred size (zero: the size of the step's view), pointing into `sourceRect` of `sourceView`.
/// `popover` is already prepared with all of it and reports the user's dismissal to `delegate`
/// (popoverPresentationControllerDidDismissPopover); that dismissal is the only way on to the
/// next step.
struct QMUIVCOnboardingPopoverRequest {
    std::shared_ptr<QMUIVCOnboardingStep> step;
    uikit::CGSize preferredContentSize;
    uikit::UIViewPtr sourceView;
    uikit::CGRect sourceRect;
    std::weak_ptr<QMUIVCOnboardingScenario> delegate;
    std::shared_ptr<QMUIVCOnboardingPopoverViewController> popover;
};

/// The controller that presents the popovers of a sequence.
class QMUIVCOnboardingPresenter {
public:
    virtual ~QMUIVCOnboardingPresenter() = default;
    /// Presents the step's popover, animated.
    virtual void presentOnboardingPopover(const QMUIVCOnboardingPopoverRequest& request) = 0;
};

/// The usual presenter: a screen's controller, which presents each popover animated over itself.
class QMUIVCOnboardingViewControllerPresenter final : public QMUIVCOnboardingPresenter {
public:
    explicit QMUIVCOnboardingViewControllerPresenter(std::weak_ptr<uikit::UIViewController> controller)
        : controller_(std::move(controller)) {}
    void presentOnboardingPopover(const QMUIVCOnboardingPopoverRequest& request) override;

private:
    std::weak_ptr<uikit::UIViewController> controller_;
};

class QMUIVCOnboardingHost {
public:
    virtual ~QMUIVCOnboardingHost() = default;

    virtual std::shared_ptr<QMUIVCOnboardingScenario> onboardingScenario() const = 0;
    virtual void setOnboardingScenario(std::shared_ptr<QMUIVCOnboardingScenario> scenario) = 0;
    virtual std::shared_ptr<QMUIVCOnboardingPresenter> onboardingPresenterForSequence(
        const std::shared_ptr<QMUIVCOnboardingSequence>& sequence) = 0;
    /// Called once when the scenario starts, before its first step.
    virtual void preparePresenter(const std::shared_ptr<QMUIVCOnboardingPresenter>& presenter,
                                  const std::shared_ptr<QMUIVCOnboardingSequence>& forOnboardingWithSequence) = 0;
    /// Called when the last step of a sequence has been dismissed (or skipped). The host may
    /// release the scenario here.
    virtual void onboardingSequenceEnded(const std::shared_ptr<QMUIVCOnboardingSequence>& sequence,
                                         const std::shared_ptr<QMUIVCOnboardingScenario>& forScenario) = 0;
    /// True skips the step without showing it.
    virtual bool shouldSkipStep(const std::shared_ptr<QMUIVCOnboardingStep>& step) = 0;
    virtual uikit::UIViewPtr sourceViewForStep(const std::shared_ptr<QMUIVCOnboardingStep>& step) = 0;
    virtual uikit::CGRect sourceRectForStep(const std::shared_ptr<QMUIVCOnboardingStep>& step) = 0;
    /// Load and start the host's scenario; the center calls it after the display record was reset.
    virtual void beginOnboarding() = 0;
};

}  // namespace qmuiviewcontrollers
