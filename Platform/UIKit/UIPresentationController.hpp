#pragma once
// Presentation controllers: where a presented view sits and what happens
// around its transitions. Subclasses override the frame, the transition hooks
// and the container's layout. The base class serves the platform's styles:
//   full screen and current context (remove the presenter's view when done),
//   over full screen and over current context (keep it), custom (keeps it),
//   the page and form sheet on a phone (the container's width from 10 points
//   below the status bar to the bottom; a swipe down dismisses).
// The popover sits beside its source in a bubble: a rounded background with a
// shadow and an arrow whose tip touches the source, the content inside the
// bubble and clipped to its corners. It adapts to full screen in a
// horizontally compact environment unless the delegate answers none.

#include <memory>
#include <optional>

#include "Platform/UIKit/UIView.hpp"
#include "Platform/UIKit/UIViewController.hpp"

namespace uikit {

class UIPresentationController;
class UIPopoverPresentationController;

class UIAdaptivePresentationControllerDelegate {
public:
    virtual ~UIAdaptivePresentationControllerDelegate() = default;
    /// The style to adapt to in compact traits; `none` keeps the requested one. Answer
    /// `implementsAdaptivePresentationStyle` true to be asked.
    virtual UIModalPresentationStyle adaptivePresentationStyleForPresentationController(
        UIPresentationController& /*controller*/, const UITraitCollection& /*traits*/) {
        return UIModalPresentationStyle::none;
    }
    virtual bool implementsAdaptivePresentationStyle() const { return false; }
    /// Whether a swipe (or a tap outside a popover) may dismiss.
    virtual bool presentationControllerShouldDismiss(UIPresentationController& /*controller*/) { return true; }
    virtual void presentationControllerWillDismiss(UIPresentationController& /*controller*/) {}
    /// After a dismissal the user started, once it has ended.
    virtual void presentationControllerDidDismiss(UIPresentationController& /*controller*/) {}
    /// The user tried to dismiss and was refused.
    virtual void presentationControllerDidAttemptToDismiss(UIPresentationController& /*controller*/) {}
};

enum UIPopoverArrowDirection : unsigned long {
    UIPopoverArrowDirectionUp = 1ul << 0,
    UIPopoverArrowDirectionDown = 1ul << 1,
    UIPopoverArrowDirectionLeft = 1ul << 2,
    UIPopoverArrowDirectionRight = 1ul << 3,
    UIPopoverArrowDirectionAny = 0xF,
    UIPopoverArrowDirectionUnknown = ~0ul,
};

class UIPopoverPresentationControllerDelegate : public UIAdaptivePresentationControllerDelegate {
public:
    virtual void prepareForPopoverPresentation(UIPopoverPresentationController& /*controller*/) {}
    virtual bool popoverPresentationControllerShouldDismissPopover(UIPopoverPresentationController& /*controller*/) {
        return true;
    }
    virtual void popoverPresentationControllerDidDismissPopover(UIPopoverPresentationController& /*controller*/) {}
};

class UIPresentationController : public foundation::NSObject,
                                 public std::enable_shared_from_this<UIPresentationController> {
public:
    UIPresentationController(const UIViewControllerPtr& presentedViewController,
                             const UIViewControllerPtr& presentingViewController);
    ~UIPresentationController() override;

    UIViewControllerPtr presentedViewController() const { return presented_.lock(); }
    UIViewControllerPtr presentingViewController() const { return presenting_.lock(); }
    /// The view the transition moves: the presented controller's view.
    virtual UIViewPtr presentedView() const;
    /// The view the presentation takes place in (set when the transition begins).
    const UIViewPtr& containerView() const { return containerView_; }

    virtual CGRect frameOfPresentedViewInContainerView() const;
    /// True for full screen and current context.
    virtual bool shouldRemovePresentersView() const;
    /// False for sheets and popovers shown as such.
    virtual bool shouldPresentInFullscreen() const;
    virtual void presentationTransitionWillBegin() {}
    virtual void presentationTransitionDidEnd(bool /*completed*/) {}
    virtual void dismissalTransitionWillBegin() {}
    virtual void dismissalTransitionDidEnd(bool /*completed*/) {}
    virtual void containerViewWillLayoutSubviews() {}
    /// The default puts the presented view at its frame.
    virtual void containerViewDidLayoutSubviews();
    virtual void preferredContentSizeDidChangeForChildContentContainer(UIViewController& /*child*/) {}
    /// The style the controller presents in (for built-in ones, the style asked for).
    virtual UIModalPresentationStyle presentationStyle() const { return style_; }
    /// The style it adapts to in compact traits (none: it keeps its own).
    virtual UIModalPresentationStyle adaptivePresentationStyle() const { return UIModalPresentationStyle::none; }
    UITraitCollection traitCollection() const;

    std::shared_ptr<UIAdaptivePresentationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<UIAdaptivePresentationControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    /// The user's dismissing gesture (a swipe down on a sheet, a tap outside a popover):
    /// refused for controllers modal in presentation, asks the delegate, then dismisses
    /// with will- and did-dismiss around it. Answers whether the dismissal started.
    bool dismissInteractively();
    /// Whether the user's gesture can dismiss at all in this style.
    virtual bool allowsInteractiveDismissal() const;

    // For the presentation engine.
    void setContainerView(UIViewPtr view) { containerView_ = std::move(view); }
    void setPresentationStyle(UIModalPresentationStyle style) { style_ = style; }
    /// Lays out the container: will-layout, frames, did-layout.
    void layoutContainer();
    /// Called once the presentation has begun, before the first transition hook.
    virtual void willBeginPresenting() {}

protected:
    std::weak_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    UIViewPtr containerView_;
    UIModalPresentationStyle style_ = UIModalPresentationStyle::custom;
    std::weak_ptr<UIAdaptivePresentationControllerDelegate> delegate_;

private:
    friend struct PresentationEngine;
    /// Where the presenter's view was before the presentation removed it.
    std::weak_ptr<UIView> presenterSuperview_;
    std::size_t presenterIndex_ = 0;
    bool inTransition_ = false;
};

class UIPopoverPresentationController : public UIPresentationController {
public:
    using UIPresentationController::UIPresentationController;

    UIViewPtr sourceView() const { return sourceView_.lock(); }
    void setSourceView(const UIViewPtr& view) { sourceView_ = view; }
    /// In the source view's coordinates; the source view's bounds when unset.
    std::optional<CGRect> sourceRect() const { return sourceRect_; }
    void setSourceRect(std::optional<CGRect> rect) { sourceRect_ = rect; }
    const std::shared_ptr<UIBarButtonItem>& barButtonItem() const { return barButtonItem_; }
    /// A bar item as the source; its view's frame (given by whoever shows the item) anchors the popover.
    void setBarButtonItem(std::shared_ptr<UIBarButtonItem> item, std::optional<CGRect> itemFrameInWindow = {});
    unsigned long permittedArrowDirections() const { return permittedArrowDirections_; }
    void setPermittedArrowDirections(unsigned long directions) { permittedArrowDirections_ = directions; }
    /// The direction the arrow points, once laid out; unknown before, and when adapted.
    UIPopoverArrowDirection arrowDirection() const { return arrowDirection_; }
    std::shared_ptr<UIPopoverPresentationControllerDelegate> popoverDelegate() const;
    /// The colour of the popover's frame and arrow; none keeps the standard background.
    const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<UIColor> color) { backgroundColor_ = std::move(color); }

    CGRect frameOfPresentedViewInContainerView() const override;
    UIModalPresentationStyle adaptivePresentationStyle() const override { return UIModalPresentationStyle::fullScreen; }
    void willBeginPresenting() override;
    void presentationTransitionWillBegin() override;
    void dismissalTransitionDidEnd(bool completed) override;
    void containerViewDidLayoutSubviews() override;

    /// The size a popover takes when the presented controller prefers none.
    static constexpr CGSize defaultContentSize{320, 480};
    /// How far a popover keeps from the container's edges and from its source.
    static constexpr CGFloat edgeMargin = 10;
    static constexpr CGFloat arrowHeight = 13;
    /// The width of the arrow where it meets the bubble, and the bubble's corner radius.
    static constexpr CGFloat arrowBase = 36;
    static constexpr CGFloat bubbleCornerRadius = 13;

    /// The source rectangle in the container's coordinates.
    std::optional<CGRect> sourceRectInContainer() const;
    /// The view that draws the bubble, its arrow and its shadow below the content while
    /// shown as a popover; null otherwise.
    UIViewPtr popoverBackgroundView() const;
    /// The bubble (where the content sits) and the arrow's tip, in the container's
    /// coordinates, while shown as a popover.
    std::optional<CGRect> bubbleFrame() const;
    std::optional<CGPoint> arrowTip() const;
    /// A tap beside the popover: it dismisses as a user's dismissal does (dismissInteractively).
    void dismissForTapOutside();

private:
    CGRect placement(UIPopoverArrowDirection* direction) const;
    void layoutPopoverBackground();
    std::weak_ptr<UIView> sourceView_;
    std::optional<CGRect> sourceRect_;
    std::shared_ptr<UIBarButtonItem> barButtonItem_;
    std::optional<CGRect> barButtonItemFrame_;
    unsigned long permittedArrowDirections_ = UIPopoverArrowDirectionAny;
    UIPopoverArrowDirection arrowDirection_ = UIPopoverArrowDirectionUnknown;
    std::optional<UIColor> backgroundColor_;
    UIViewPtr backgroundView_;
    // Below everything in the container while shown as a popover: takes the taps beside it.
    UIViewPtr dismissalView_;
    // The content's own corner rounding, given back when the popover ends.
    std::optional<std::pair<CGFloat, bool>> contentCorners_;
};

}  // namespace uikit
