#include "Platform/UIKit/UIPresentationController.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Exception.hpp"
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
    UIPresentationController::containerViewDidLayoutSubviews();
}

}  // namespace uikit
