#pragma once
// The UIKit side of the bottom sheet: a custom modal presentation whose
// presentation controller sizes the sheet to its content (at most the
// container's height minus 150 points), dims what lies behind, rounds the top
// corners and lets a drag dismiss it; an animator slides the sheet in and out
// with an interruptible property animator that the drag scrubs.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Modules/QMUIUtils/Sources/QMUIUtils/Components/BottomSheet/BottomSheet.hpp"
#include "Platform/DeclarativeUI/UIHostingController.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIPresentationController.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"
#include "Platform/UIKit/UIViewPropertyAnimator.hpp"

namespace qmuiutils {

enum class BottomSheetAnimationAction { presenting, dismissing };

/// Slides the sheet (the presentation's wrapper view) up from the container's
/// bottom edge, or back down to it, in 0.25 s on a linear curve.
class BottomSheetAnimator final : public foundation::NSObject,
                                  public uikit::UIViewControllerAnimatedTransitioning,
                                  public std::enable_shared_from_this<BottomSheetAnimator> {
public:
    explicit BottomSheetAnimator(BottomSheetAnimationAction actionType) : actionType_(actionType) {}
    BottomSheetAnimationAction actionType() const { return actionType_; }

    foundation::TimeInterval transitionDuration(uikit::UIViewControllerContextTransitioning* context) override;
    void animateTransition(uikit::UIViewControllerContextTransitioning& context) override;
    /// One property animator per transition, made and set up on first demand.
    std::shared_ptr<uikit::UIViewPropertyAnimator> interruptibleAnimator(
        uikit::UIViewControllerContextTransitioning& context);
    /// The progress a drag continues from; the property animator then runs forwards.
    uikit::CGFloat prepareForInterruption();
    const std::shared_ptr<uikit::UIViewPropertyAnimator>& currentPropertyAnimator() const { return interruptibleAnimator_; }

    static constexpr foundation::TimeInterval duration = 0.25;

private:
    void setUpPresenting(uikit::UIViewControllerContextTransitioning& context);
    void setUpDismissing(uikit::UIViewControllerContextTransitioning& context);
    void reset() { interruptibleAnimator_.reset(); }
    BottomSheetAnimationAction actionType_;
    std::shared_ptr<uikit::UIViewPropertyAnimator> interruptibleAnimator_;
};

/// The drag-driven dismissal. It scrubs the animator's property animator and,
/// on finish or cancel, runs it on (or back) at the completion speed. A
/// transition it is handed while it does not want an interactive start runs by
/// itself at once, and a later drag can still grab it.
class BottomSheetInteractiveTransition final : public uikit::UIPercentDrivenInteractiveTransition {
public:
    enum class CompletionCurve { linear, easeIn };
    explicit BottomSheetInteractiveTransition(std::function<std::shared_ptr<BottomSheetAnimator>()> animator)
        : animator_(std::move(animator)) {}

    void startInteractiveTransition(const std::shared_ptr<uikit::UIViewControllerContextTransitioning>& context) override;
    void pauseInteractiveTransition();
    void updateInteractiveTransition(uikit::CGFloat percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();
    uikit::CGFloat percentComplete() const { return percent_; }
    CompletionCurve completionCurve() const { return completionCurve_; }
    void setCompletionCurve(CompletionCurve curve) { completionCurve_ = curve; }
    bool hasTransition() const { return context_ != nullptr; }

private:
    void end(bool finish);
    std::function<std::shared_ptr<BottomSheetAnimator>()> animator_;
    std::shared_ptr<uikit::UIViewControllerContextTransitioning> context_;
    std::shared_ptr<uikit::UIViewPropertyAnimator> propertyAnimator_;
    uikit::CGFloat percent_ = 0;
    CompletionCurve completionCurve_ = CompletionCurve::linear;
};

class BottomSheetPresentationController final : public uikit::UIPresentationController,
                                                public uikit::UIGestureRecognizerDelegate {
public:
    BottomSheetPresentationController(const uikit::UIViewControllerPtr& presented,
                                      const uikit::UIViewControllerPtr& presenting);

    void setOnDismiss(std::function<void()> onDismiss) { onDismiss_ = std::move(onDismiss); }
    const std::shared_ptr<BottomSheetAnimator>& animator() const { return animator_; }
    void setAnimator(std::shared_ptr<BottomSheetAnimator> animator) { animator_ = std::move(animator); }
    const std::shared_ptr<BottomSheetInteractiveTransition>& interactiveTransition() const { return interactiveTransition_; }
    uikit::CGFloat initialProgress() const { return initialProgress_; }
    bool isDismissing() const { return isDismissing_; }
    /// The black view behind the sheet and the clipping, top-rounded view that holds it.
    const uikit::UIViewPtr& dimmingView() const;
    const uikit::UIViewPtr& wrapperView() const;
    const std::shared_ptr<uikit::UIPanGestureRecognizer>& panRecognizer() const;

    uikit::UIViewPtr presentedView() const override;
    uikit::CGRect frameOfPresentedViewInContainerView() const override;
    void presentationTransitionWillBegin() override;
    void presentationTransitionDidEnd(bool completed) override;
    void dismissalTransitionWillBegin() override;
    void dismissalTransitionDidEnd(bool completed) override;
    void containerViewWillLayoutSubviews() override;
    void preferredContentSizeDidChangeForChildContentContainer(uikit::UIViewController& child) override;
    /// The content's fitting size changed: the sheet moves to its new height in 0.3 s.
    void systemLayoutFittingSizeDidChange(uikit::UIViewController& child);

    bool gestureRecognizerShouldBegin(uikit::UIGestureRecognizer& recognizer) override;
    void didTapDimmingView();
    void didRecognizePan(uikit::UIPanGestureRecognizer* recognizer);
    /// One event of the drag: its state, vertical translation and vertical velocity.
    void handlePan(uikit::UIGestureRecognizerState state, uikit::CGFloat translationY, uikit::CGFloat velocityY);

    static constexpr uikit::CGFloat topInset = 150;
    static constexpr uikit::CGFloat cornerRadius = 25;
    static constexpr uikit::CGFloat dimmedAlpha = 0.5;
    static constexpr foundation::TimeInterval resizeDuration = 0.3;

private:
    void animateAlongside(std::function<void()> animation);
    void relayoutContainerAnimated();
    std::function<void()> onDismiss_;
    mutable uikit::UIViewPtr dimmingView_;
    mutable uikit::UIViewPtr wrapperView_;
    mutable std::shared_ptr<uikit::UIPanGestureRecognizer> pan_;
    std::shared_ptr<BottomSheetAnimator> animator_;
    std::shared_ptr<BottomSheetInteractiveTransition> interactiveTransition_;
    uikit::CGFloat initialProgress_ = 0;
    bool isDismissing_ = false;
};

/// The default presenter: the key window's root view controller.
uikit::UIViewControllerPtr bottomSheetDefaultPresenter();

}  // namespace qmuiutils
