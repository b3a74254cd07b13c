#include "Platform/UIKit/UIPresentationController.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Exception.hpp"
#include "Platform/UIKit/UIBarButtonItem.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIKitLog.hpp"
#include "Platform/UIKit/UIKitTimings.hpp"
#include "Platform/UIKit/UIViewControllerTransitioning.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikit {

// ---- presentation controllers ----

UIPresentationController::UIPresentationController(const UIViewControllerPtr& presentedViewController,
                                                   const UIViewControllerPtr& presentingViewController)
    : presented_(presentedViewController), presenting_(presentingViewController) {}

UIPresentationController::~UIPresentationController() = default;

UIViewPtr UIPresentationController::presentedView() const {
    auto presented = presented_.lock();
    return presented ? presented->view() : nullptr;
}

bool UIPresentationController::shouldRemovePresentersView() const {
    auto style = presentationStyle();
    return style == UIModalPresentationStyle::fullScreen || style == UIModalPresentationStyle::currentContext;
}

bool UIPresentationController::shouldPresentInFullscreen() const {
    auto style = presentationStyle();
    return style != UIModalPresentationStyle::pageSheet && style != UIModalPresentationStyle::formSheet &&
           style != UIModalPresentationStyle::popover;
}

bool UIPresentationController::allowsInteractiveDismissal() const {
    auto style = presentationStyle();
    return style == UIModalPresentationStyle::pageSheet || style == UIModalPresentationStyle::formSheet ||
           style == UIModalPresentationStyle::popover;
}

CGRect UIPresentationController::frameOfPresentedViewInContainerView() const {
    if (!containerView_) return CGRect::zero();
    auto bounds = containerView_->bounds();
    auto style = presentationStyle();
    if (style == UIModalPresentationStyle::pageSheet || style == UIModalPresentationStyle::formSheet) {
        // A phone's sheet: full width, from just below the status bar down to the bottom.
        CGFloat top = 10;
        if (auto window = containerView_->window()) top += window->statusBarFrame().height();
        return {0, top, bounds.width(), std::max<CGFloat>(0, bounds.height() - top)};
    }
    return bounds;
}

void UIPresentationController::containerViewDidLayoutSubviews() {
    if (inTransition_) return;  // the animator owns the frames meanwhile
    if (auto view = presentedView(); view && view->superview() == containerView_) {
        view->setFrame(frameOfPresentedViewInContainerView());
    }
}

UITraitCollection UIPresentationController::traitCollection() const {
    if (containerView_) return containerView_->traitCollection();
    return UITraitCollection::system();
}

void UIPresentationController::layoutContainer() {
    if (!containerView_) return;
    containerViewWillLayoutSubviews();
    containerViewDidLayoutSubviews();
}

bool UIPresentationController::dismissInteractively() {
    auto presented = presented_.lock();
    if (!presented || !presenting_.lock() || inTransition_ || !allowsInteractiveDismissal()) return false;
    auto delegate = delegate_.lock();
    auto popover = dynamic_cast<UIPopoverPresentationController*>(this);
    if (presented->isModalInPresentation()) {
        if (delegate) delegate->presentationControllerDidAttemptToDismiss(*this);
        return false;
    }
    if (popover) {
        if (auto popoverDelegate = popover->popoverDelegate();
            popoverDelegate && !popoverDelegate->popoverPresentationControllerShouldDismissPopover(*popover)) {
            return false;
        }
    }
    if (delegate && !delegate->presentationControllerShouldDismiss(*this)) {
        delegate->presentationControllerDidAttemptToDismiss(*this);
        return false;
    }
    if (delegate) delegate->presentationControllerWillDismiss(*this);
    auto self = shared_from_this();
    presented->dismiss(true, [self] {
        if (auto d = self->delegate()) d->presentationControllerDidDismiss(*self);
        if (auto p = std::dynamic_pointer_cast<UIPopoverPresentationController>(self)) {
            if (auto d = p->popoverDelegate()) d->popoverPresentationControllerDidDismissPopover(*p);
        }
    });
    return true;
}

// ---- popovers ----

namespace {

// The popover's bubble with its arrow, drawn behind the content. Its frame covers
// the bubble and the arrow; the shadow falls outside it.
class UIPopoverBubbleView final : public UIView {
public:
    UIPopoverBubbleView() : UIView(CGRect{}) {
        setOpaque(false);
        setUserInteractionEnabled(false);
        setAccessibilityIdentifier(std::string("UIPopoverBackgroundView"));
        layer()->setShadowColor(coregraphics::CGColor::black());
        layer()->setShadowOpacity(0.18f);
        layer()->setShadowRadius(12);
        layer()->setShadowOffset({0, 4});
    }

    // Everything in the container's coordinates.
    void setShape(CGRect bubble, UIPopoverArrowDirection direction, CGPoint tip, std::optional<UIColor> color) {
        CGRect frame = bubble;
        switch (direction) {
            case UIPopoverArrowDirectionUp:
                frame = {bubble.minX(), tip.y, bubble.width(), bubble.maxY() - tip.y};
                break;
            case UIPopoverArrowDirectionDown:
                frame = {bubble.minX(), bubble.minY(), bubble.width(), tip.y - bubble.minY()};
                break;
            case UIPopoverArrowDirectionLeft:
                frame = {tip.x, bubble.minY(), bubble.maxX() - tip.x, bubble.height()};
                break;
            case UIPopoverArrowDirectionRight:
                frame = {bubble.minX(), bubble.minY(), tip.x - bubble.minX(), bubble.height()};
                break;
            default:
                break;
        }
        bubble_ = {bubble.minX() - frame.minX(), bubble.minY() - frame.minY(), bubble.width(), bubble.height()};
        tip_ = {tip.x - frame.minX(), tip.y - frame.minY()};
        direction_ = direction;
        color_ = std::move(color);
        if (!(this->frame() == frame)) setFrame(frame);
        layer()->setShadowPath(bubbleShape());
        setNeedsDisplay();
    }

    void draw(CGRect) override {
        auto context = UIGraphicsGetCurrentContext();
        if (!context) return;
        // The platform's popover material: white in the light appearance, a raised grey in the dark.
        auto fill =
            color_.value_or(UIColor::dynamic(UIColor::whiteColor(), UIColor::colorWithRed(0.173, 0.173, 0.18, 1)));
        context->setFillColor(fill.cgColor());
        context->addPath(bubbleShape());
        context->fillPath();
        context->addPath(arrowShape());
        context->fillPath();
    }

private:
    coregraphics::CGPath bubbleShape() const {
        coregraphics::CGMutablePath path;
        path.addRoundedRectCorners(bubble_, UIPopoverPresentationController::bubbleCornerRadius,
                                   quartzcore::kCALayerAllCorners, false);
        return path;
    }

    // The arrow reaches a point into the bubble, so no seam shows where they meet.
    coregraphics::CGPath arrowShape() const {
        coregraphics::CGMutablePath path;
        const CGFloat half = UIPopoverPresentationController::arrowBase / 2;
        auto triangle = [&](CGPoint a, CGPoint b) {
            path.move(a);
            path.addLine(tip_);
            path.addLine(b);
            path.closeSubpath();
        };
        switch (direction_) {
            case UIPopoverArrowDirectionUp:
                triangle({tip_.x - half, bubble_.minY() + 1}, {tip_.x + half, bubble_.minY() + 1});
                break;
            case UIPopoverArrowDirectionDown:
                triangle({tip_.x - half, bubble_.maxY() - 1}, {tip_.x + half, bubble_.maxY() - 1});
                break;
            case UIPopoverArrowDirectionLeft:
                triangle({bubble_.minX() + 1, tip_.y - half}, {bubble_.minX() + 1, tip_.y + half});
                break;
            case UIPopoverArrowDirectionRight:
                triangle({bubble_.maxX() - 1, tip_.y - half}, {bubble_.maxX() - 1, tip_.y + half});
                break;
            default:
                break;
        }
        return path;
    }

    CGRect bubble_;
    CGPoint tip_;
    UIPopoverArrowDirection direction_ = UIPopoverArrowDirectionUnknown;
    std::optional<UIColor> color_;
};

}  // namespace

std::shared_ptr<UIPopoverPresentationControllerDelegate> UIPopoverPresentationController::popoverDelegate() const {
    return std::dynamic_pointer_cast<UIPopoverPresentationControllerDelegate>(delegate_.lock());
}

void UIPopoverPresentationController::setBarButtonItem(std::shared_ptr<UIBarButtonItem> item,
                                                       std::optional<CGRect> itemFrameInWindow) {
    barButtonItem_ = std::move(item);
    barButtonItemFrame_ = itemFrameInWindow;
}

void UIPopoverPresentationController::willBeginPresenting() {
    if (presentationStyle() != UIModalPresentationStyle::popover) return;
    if (auto d = popoverDelegate()) d->prepareForPopoverPresentation(*this);
}

std::optional<CGRect> UIPopoverPresentationController::sourceRectInContainer() const {
    if (auto source = sourceView_.lock()) {
        auto rect = sourceRect_.value_or(source->bounds());
        return containerView_ ? source->convertRectToView(rect, containerView_) : rect;
    }
    if (barButtonItem_) {
        // Without a given frame the arrow points at the item's view where a bar shows it.
        if (!barButtonItemFrame_) {
            if (auto view = barButtonItem_->view(); view && view->window())
                return containerView_ ? view->convertRectToView(view->bounds(), containerView_) : view->frame();
        }
        auto rect = barButtonItemFrame_.value_or(CGRect{0, 0, 0, 0});
        return containerView_ ? containerView_->convertRectFromView(rect, nullptr) : rect;
    }
    return std::nullopt;
}

CGRect UIPopoverPresentationController::placement(UIPopoverArrowDirection* direction) const {
    auto bounds = containerView_ ? containerView_->bounds() : CGRect{};
    auto insets = containerView_ ? containerView_->safeAreaInsets() : UIEdgeInsets{};
    CGRect area{bounds.minX() + insets.left + edgeMargin, bounds.minY() + insets.top + edgeMargin,
                bounds.width() - insets.left - insets.right - 2 * edgeMargin,
                bounds.height() - insets.top - insets.bottom - 2 * edgeMargin};
    auto presented = presented_.lock();
    CGSize size = presented ? presented->preferredContentSize() : CGSize{};
    if (size.width <= 0) size.width = defaultContentSize.width;
    if (size.height <= 0) size.height = defaultContentSize.height;
    size.width = std::min(size.width, area.width());
    auto source = sourceRectInContainer().value_or(CGRect{area.midX(), area.midY(), 0, 0});
    auto clampX = [&](CGFloat x) {
        return std::clamp(x, area.minX(), std::max(area.minX(), area.maxX() - size.width));
    };
    auto clampY = [&](CGFloat y) {
        return std::clamp(y, area.minY(), std::max(area.minY(), area.maxY() - size.height));
    };
    // No arrow permitted: the bubble is centred on the source, as the platform places it.
    if (permittedArrowDirections_ == 0) {
        *direction = UIPopoverArrowDirectionUnknown;
        return {clampX(source.midX() - size.width / 2), clampY(source.midY() - size.height / 2), size.width,
                std::min(size.height, area.height())};
    }
    // Room on each side of the source, arrow included.
    const CGFloat below = area.maxY() - source.maxY() - arrowHeight;
    const CGFloat above = source.minY() - area.minY() - arrowHeight;
    const CGFloat right = area.maxX() - source.maxX() - arrowHeight;
    const CGFloat left = source.minX() - area.minX() - arrowHeight;
    struct Candidate {
        UIPopoverArrowDirection direction;
        CGFloat room;
        CGFloat needed;
    };
    const Candidate candidates[] = {
        {UIPopoverArrowDirectionUp, below, size.height},
        {UIPopoverArrowDirectionDown, above, size.height},
        {UIPopoverArrowDirectionLeft, right, size.width},
        {UIPopoverArrowDirectionRight, left, size.width},
    };
    const Candidate* chosen = nullptr;
    for (const auto& c : candidates) {
        if ((permittedArrowDirections_ & c.direction) && c.room >= c.needed) {
            chosen = &c;
            break;
        }
    }
    if (!chosen) {
        // Nothing fits: the permitted side with the most room, shrunk to it.
        for (const auto& c : candidates) {
            if ((permittedArrowDirections_ & c.direction) && (!chosen || c.room > chosen->room)) chosen = &c;
        }
    }
    if (!chosen) chosen = &candidates[0];
    *direction = chosen->direction;
    switch (chosen->direction) {
        case UIPopoverArrowDirectionUp: {
            CGFloat h = std::min(size.height, std::max<CGFloat>(0, chosen->room));
            return {clampX(source.midX() - size.width / 2), source.maxY() + arrowHeight, size.width, h};
        }
        case UIPopoverArrowDirectionDown: {
            CGFloat h = std::min(size.height, std::max<CGFloat>(0, chosen->room));
            return {clampX(source.midX() - size.width / 2), source.minY() - arrowHeight - h, size.width, h};
        }
        case UIPopoverArrowDirectionLeft: {
            CGFloat w = std::min(size.width, std::max<CGFloat>(0, chosen->room));
            return {source.maxX() + arrowHeight, clampY(source.midY() - size.height / 2), w, size.height};
        }
        default: {
            CGFloat w = std::min(size.width, std::max<CGFloat>(0, chosen->room));
            return {source.minX() - arrowHeight - w, clampY(source.midY() - size.height / 2), w, size.height};
        }
    }
}

CGRect UIPopoverPresentationController::frameOfPresentedViewInContainerView() const {
    if (presentationStyle() != UIModalPresentationStyle::popover) {
        return UIPresentationController::frameOfPresentedViewInContainerView();
    }
    UIPopoverArrowDirection direction;
    return placement(&direction);
}

void UIPopoverPresentationController::containerViewDidLayoutSubviews() {
    if (presentationStyle() == UIModalPresentationStyle::popover) {
        UIPopoverArrowDirection direction;
        placement(&direction);
        arrowDirection_ = direction;
    } else {
        arrowDirection_ = UIPopoverArrowDirectionUnknown;
    }
    layoutPopoverBackground();
    UIPresentationController::containerViewDidLayoutSubviews();
}

void UIPopoverPresentationController::presentationTransitionWillBegin() {
    if (presentationStyle() != UIModalPresentationStyle::popover || !containerView_) return;
    if (!backgroundView_) backgroundView_ = std::make_shared<UIPopoverBubbleView>();
    containerView_->insertSubviewAtIndex(backgroundView_, 0);
    // As on the platform, a tap beside the popover dismisses it.
    if (!dismissalView_) {
        dismissalView_ = UIView::create();
        dismissalView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        dismissalView_->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
            std::static_pointer_cast<foundation::NSObject>(shared_from_this()),
            selector<&UIPopoverPresentationController::dismissForTapOutside>("dismissForTapOutside")));
    }
    dismissalView_->setFrame(containerView_->bounds());
    containerView_->insertSubviewAtIndex(dismissalView_, 0);
    // As on the platform, a reader's focus stays in the popover while it shows.
    containerView_->setAccessibilityViewIsModal(true);
    // The content takes the bubble's rounded corners while it shows in one.
    if (auto content = presentedView()) {
        contentCorners_ = std::make_pair(content->layer()->cornerRadius(), content->clipsToBounds());
        content->layer()->setCornerRadius(bubbleCornerRadius);
        content->setClipsToBounds(true);
    }
    layoutPopoverBackground();
    // The bubble fades in with the content.
    if (auto presented = presentedViewController()) {
        if (auto coordinator = presented->transitionCoordinator(); coordinator && coordinator->isAnimated()) {
            backgroundView_->setAlpha(0);
            auto bubble = backgroundView_;
            coordinator->animateAlongsideTransition(
                [bubble](UIViewControllerTransitionCoordinator&) { bubble->setAlpha(1); },
                [bubble](UIViewControllerTransitionCoordinator&) { bubble->setAlpha(1); });
        }
    }
}

void UIPopoverPresentationController::dismissForTapOutside() { dismissInteractively(); }

void UIPopoverPresentationController::dismissalTransitionDidEnd(bool completed) {
    if (!completed) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    if (dismissalView_) dismissalView_->removeFromSuperview();
    if (auto content = presentedView(); content && contentCorners_) {
        content->layer()->setCornerRadius(contentCorners_->first);
        content->setClipsToBounds(contentCorners_->second);
    }
    contentCorners_.reset();
}

UIViewPtr UIPopoverPresentationController::popoverBackgroundView() const {
    if (!backgroundView_ || !backgroundView_->superview() || presentationStyle() != UIModalPresentationStyle::popover)
        return nullptr;
    return backgroundView_;
}

std::optional<CGRect> UIPopoverPresentationController::bubbleFrame() const {
    if (presentationStyle() != UIModalPresentationStyle::popover || !containerView_) return std::nullopt;
    UIPopoverArrowDirection direction;
    return placement(&direction);
}

std::optional<CGPoint> UIPopoverPresentationController::arrowTip() const {
    if (presentationStyle() != UIModalPresentationStyle::popover || !containerView_) return std::nullopt;
    UIPopoverArrowDirection direction;
    const CGRect bubble = placement(&direction);
    const auto source = sourceRectInContainer().value_or(CGRect{bubble.midX(), bubble.midY(), 0, 0});
    // Along the side, the arrow points at the source's middle but keeps clear of the rounded corners.
    const CGFloat reach = bubbleCornerRadius + arrowBase / 2;
    auto along = [&](CGFloat value, CGFloat low, CGFloat high) {
        return low + reach > high - reach ? (low + high) / 2 : std::clamp(value, low + reach, high - reach);
    };
    switch (direction) {
        case UIPopoverArrowDirectionUp:
            return CGPoint{along(source.midX(), bubble.minX(), bubble.maxX()), bubble.minY() - arrowHeight};
        case UIPopoverArrowDirectionDown:
            return CGPoint{along(source.midX(), bubble.minX(), bubble.maxX()), bubble.maxY() + arrowHeight};
        case UIPopoverArrowDirectionLeft:
            return CGPoint{bubble.minX() - arrowHeight, along(source.midY(), bubble.minY(), bubble.maxY())};
        default:
            return CGPoint{bubble.maxX() + arrowHeight, along(source.midY(), bubble.minY(), bubble.maxY())};
    }
}

void UIPopoverPresentationController::layoutPopoverBackground() {
    auto bubbleView = std::dynamic_pointer_cast<UIPopoverBubbleView>(backgroundView_);
    if (!bubbleView || !containerView_ || bubbleView->superview() != containerView_) return;
    if (presentationStyle() != UIModalPresentationStyle::popover) {
        bubbleView->removeFromSuperview();
        return;
    }
    UIPopoverArrowDirection direction;
    const CGRect bubble = placement(&direction);
    bubbleView->setShape(bubble, direction, *arrowTip(), backgroundColor_);
    if (containerView_->subviews().front() != bubbleView) containerView_->sendSubviewToBack(bubbleView);
}

}  // namespace uikit
