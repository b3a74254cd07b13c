/*
 * Turns pans, pinches and calls for an offset or zoom scale into moves of the view's bounds
 * origin, held within limits drawn from the content size and the adjusted insets. Offset changes
 * here end in applyOffset, which runs the subclass hook and then the delegate. A release or an
 * animated move runs on a repeating timer that interpolates from a start to a target; one timer
 * runs at most, and its start and stop pair beginUIWork with endUIWork. The dragging and
 * decelerating flags keep safe area and keyboard changes from moving content that is already in
 * motion.
 */
#include "Platform/UIKit/UIScrollView.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/Selector.hpp"

namespace uikit {

namespace {
// Also the shortest time a deceleration may take, so its duration is never zero when it is used as
// a divisor.
constexpr foundation::TimeInterval scrollFrameInterval = 1.0 / 60;
constexpr foundation::TimeInterval scrollAnimationDuration = 0.3;
constexpr foundation::TimeInterval pagingSettleDuration = 0.3;
// Below this speed (points per second) a release does not decelerate.
constexpr CGFloat scrollRestingSpeed = 5;
// A release faster than this turns to the next page rather than the nearest one.
constexpr CGFloat pagingFlickSpeed = 300;

CGFloat scrollEaseOut(CGFloat t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

}  // namespace

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) {
    setClipsToBounds(true);
    // The appearance is read once, here; a later change to it does not reach this view.
    dismissKeyboardOnDrag_ = appearance().keyboardDismissModeOnDrag.value_or(false);
}

UIScrollView::UIScrollView(UICoder& coder) : UIView(coder) {
    setClipsToBounds(true);
    dismissKeyboardOnDrag_ = appearance().keyboardDismissModeOnDrag.value_or(false);
}

// The frame block holds the view weakly, so the view can die in mid-scroll. Stopping here keeps
// beginUIWork matched by its endUIWork.
UIScrollView::~UIScrollView() { stopFrames(); }

// Stores the size without moving the content. The offset limits and the scrolling axes are worked
// out from it on each call, so the next clamp uses the new size.
void UIScrollView::setContentSize(CGSize size) {
    foundation::dispatchPreconditionOnMain("UIScrollView.setContentSize");
    contentSize_ = size;
}

void UIScrollView::setContentInset(UIEdgeInsets inset) {
    foundation::dispatchPreconditionOnMain("UIScrollView.setContentInset");
    if (inset == contentInset_) return;
    contentInset_ = inset;
    // The returned old inset is dropped on purpose of this path: unlike a safe area change, a new
    // content inset leaves the offset where it is.
    noteAdjustedContentInset();
}

void UIScrollView::setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior behavior) {
    foundation::dispatchPreconditionOnMain("UIScrollView.setContentInsetAdjustmentBehavior");
    adjustment_ = behavior;
    noteAdjustedContentInset();
}

// Compares the inset computed now with the last one recorded. The new value is stored before the
// hook and the delegate run, so a nested call from either finds no change and does not report it
// twice.
UIEdgeInsets UIScrollView::noteAdjustedContentInset() {
    auto old = lastAdjustedInset_;
    auto adjusted = adjustedContentInset();
    if (adjusted == old) return old;
    lastAdjustedInset_ = adjusted;
    adjustedContentInsetDidChange();
    if (auto d = delegate_.lock()) d->scrollViewDidChangeAdjustedContentInset(*this);
    return old;
}

void UIScrollView::safeAreaInsetsDidChange() {
    UIView::safeAreaInsetsDidChange();
    // The argument is evaluated first, so lastAdjustedInset_ already holds the new inset when
    // followRestingOffset reads it; the value passed is the one before.
    followRestingOffset(noteAdjustedContentInset());
}

// Each axis moves by itself, and only if it rested exactly at its old edge. With the top inset
// going from 20 to 64, an offset of −20 becomes −64, while an offset of 100 stays.
void UIScrollView::followRestingOffset(UIEdgeInsets old) {
    auto now = lastAdjustedInset_;
    if (old == now || dragging_ || decelerating_ || animatingScroll_) return;
    // A new scroll view starts resting at its top, so its first rows show below the bars.
    auto offset = contentOffset();
    // A zero offset alone is not enough: content scrolled away and back to zero has cleared the
    // pending flag in applyOffset and is left there.
    bool untouched = initialOffsetPending_ && offset == CGPoint{};
    if (offset.y == -old.top || untouched) offset.y = -now.top;
    if (offset.x == -old.left || untouched) offset.x = -now.left;
    applyOffset(offset);
}

namespace {

// A controller's root view answers its controller as the next responder, not its superview.
bool isControllersRootView(const UIView& view) {
    auto next = view.nextResponder();
    return next && next != view.superview();
}

// Accepts the controller's root view itself or a direct subview of it, no deeper.
bool isScreensScrollView(const UIView& view) {
    if (isControllersRootView(view)) return true;
    auto parent = view.superview();
    return parent && isControllersRootView(*parent);
}

}  // namespace

// Starts from the content inset and adds the safe area per axis; the always behaviour takes both
// axes, and never returns early, so it ignores the keyboard as well. With a bottom content inset
// of 10, a safe bottom of 34 and a keyboard overlap of 300, the bottom is 310, not 344.
UIEdgeInsets UIScrollView::adjustedContentInset() const {
    auto inset = contentInset_;
    if (adjustment_ == UIScrollViewContentInsetAdjustmentBehavior::never) return inset;
    auto safe = safeAreaInsets();
    bool vertical = true, horizontal = true;
    if (adjustment_ == UIScrollViewContentInsetAdjustmentBehavior::scrollableAxes) {
        vertical = scrollsVertically();
        horizontal = scrollsHorizontally();
    } else if (adjustment_ == UIScrollViewContentInsetAdjustmentBehavior::automatic) {
        // As the scrollable axes, except that a screen's own scroll view (its controller's view, or
        // a view directly on it) always takes the bars above and below it. One nested deeper, such
        // as a strip of pictures in a row, keeps its content where it is while it passes under a bar.
        vertical = scrollsVertically() || isScreensScrollView(*this);
        // No exception for a screen's own view here: the side insets count only when the content
        // scrolls sideways.
        horizontal = scrollsHorizontally();
    }
    if (vertical) inset.top += safe.top;
    // The keyboard covers the home indicator's strip too: the larger of the two counts.
    inset.bottom += std::max(vertical ? safe.bottom : 0, keyboardOverlap_);
    if (horizontal) {
        inset.left += safe.left;
        inset.right += safe.right;
    }
    return inset;
}

void UIScrollView::setKeyboardOverlap(CGFloat overlap) {
    foundation::dispatchPreconditionOnMain("UIScrollView.setKeyboardOverlap");
    overlap = std::max<CGFloat>(0, overlap);
    if (overlap == keyboardOverlap_) return;
    keyboardOverlap_ = overlap;
    noteAdjustedContentInset();
    // A finger or a deceleration is moving the content, so no second move starts here. When a drag
    // ends, its target is clamped against the inset as it is then.
    if (dragging_ || decelerating_) return;
    auto clamped = clampedOffset(contentOffset());
    // Matters mostly when the keyboard leaves. Content 1000 high in bounds of 600 can rest at 700
    // with an overlap of 300 and no other insets; at overlap 0 the limit is 400, and the content
    // glides back to it.
    if (clamped != contentOffset()) setContentOffset(clamped, true);
}

void UIScrollView::setScrollEnabled(bool enabled) {
    // The pan may not exist yet; panGestureRecognizer applies the stored flag when it creates it.
    // The pinch is not affected.
    scrollEnabled_ = enabled;
    if (pan_) pan_->setEnabled(enabled);
}

// The upper bound keeps the rate below 1: r/(1−r) in handlePan stays finite and the logarithm in
// startDeceleration stays negative.
void UIScrollView::setDecelerationRate(CGFloat rate) { decelerationRate_ = std::clamp<CGFloat>(rate, 0.5, 0.9999); }

CGPoint UIScrollView::minimumContentOffset() const {
    auto inset = adjustedContentInset();
    return {-inset.left, -inset.top};
}

// Content shorter than the view would give a maximum below the minimum: 300 high in bounds of 600
// gives −300. Raising it to the minimum pins such content at its top, and gives std::clamp the
// ordered limits it requires.
CGPoint UIScrollView::maximumContentOffset() const {
    auto inset = adjustedContentInset();
    auto b = bounds();
    auto low = minimumContentOffset();
    return {std::max(low.x, contentSize_.width + inset.right - b.width()),
            std::max(low.y, contentSize_.height + inset.bottom - b.height())};
}

// Uses the plain content inset, since adjustedContentInset calls this method and would otherwise
// recurse. Content that exactly fits the bounds does not scroll unless bouncing is forced.
bool UIScrollView::scrollsHorizontally() const {
    auto inset = contentInset_;
    return alwaysBounceHorizontal_ || contentSize_.width + inset.left + inset.right > bounds().width();
}

bool UIScrollView::scrollsVertically() const {
    auto inset = contentInset_;
    return alwaysBounceVertical_ || contentSize_.height + inset.top + inset.bottom > bounds().height();
}

CGPoint UIScrollView::clampedOffset(CGPoint offset) const {
    auto low = minimumContentOffset(), high = maximumContentOffset();
    return {std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y)};
}

// With a maximum of 400, a raw offset of 460 shows as 430; with bouncing off it stops at 400.
// Offsets within the limits pass unchanged.
CGPoint UIScrollView::rubberBandedOffset(CGPoint offset) const {
    auto clamped = clampedOffset(offset);
    if (!bounces_) return clamped;
    // Past an edge the content follows the finger at half the distance.
    return {clamped.x + (offset.x - clamped.x) / 2, clamped.y + (offset.y - clamped.y) / 2};
}

// When the minimum offset is itself zero, applyOffset returns early and the pending flag survives,
// so a later inset can still place the content.
void UIScrollView::restAtMinimumOffsetIfUntouched() {
    if (!initialOffsetPending_ || contentOffset() != CGPoint{}) return;
    applyOffset(minimumContentOffset());
}

// An unchanged offset returns before anything is told. Otherwise the bounds move first, then the
// subclass hook runs, so the delegate sees a view that has already adjusted to the new offset.
void UIScrollView::applyOffset(CGPoint offset) {
    auto b = bounds();
    if (b.origin == offset) return;
    b.origin = offset;
    initialOffsetPending_ = false;
    setBounds(b);
    contentOffsetDidChange();
    if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    foundation::dispatchPreconditionOnMain("UIScrollView.setContentOffset");
    // A timer left running would overwrite the new offset on its next frame. The offset itself is
    // not clamped here; callers that need the limits clamp it first.
    stopScrolling();
    if (!animated || !UIView::areAnimationsEnabled()) {
        applyOffset(offset);
        return;
    }
    animateOffsetTo(offset, scrollAnimationDuration, false);
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
    foundation::dispatchPreconditionOnMain("UIScrollView.scrollRectToVisible");
    auto inset = adjustedContentInset();
    // The part of the bounds not covered by insets, in content coordinates, because the bounds
    // origin is the content offset.
    auto visible = UIEdgeInsetsInsetRect(bounds(), inset);
    CGPoint offset = contentOffset();
    // The smaller of the two distances keeps the leading edge of an oversized rect in view. With 0
    // to 100 visible, a rect from 150 to 400 moves the offset by 150, not by 300.
    if (rect.minX() < visible.minX())
        offset.x -= visible.minX() - rect.minX();
    else if (rect.maxX() > visible.maxX())
        offset.x += std::min(rect.maxX() - visible.maxX(), rect.minX() - visible.minX());
    if (rect.minY() < visible.minY())
        offset.y -= visible.minY() - rect.minY();
    else if (rect.maxY() > visible.maxY())
        offset.y += std::min(rect.maxY() - visible.maxY(), rect.minY() - visible.minY());
    // Even if the rect already shows, this call stops a running scroll, and it brings an offset
    // beyond the limits back inside them.
    setContentOffset(clampedOffset(offset), animated);
}

namespace {

/// The scroll view's say over its pan, wherever the pan is attached.
class UIScrollViewPanGate : public UIGestureRecognizerDelegate {
public:
    explicit UIScrollViewPanGate(std::function<bool()> allows) : allows_(std::move(allows)) {}
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return allows_(); }

private:
    std::function<bool()> allows_;
};

}  // namespace

std::shared_ptr<UIPanGestureRecognizer> UIScrollView::panGestureRecognizer() {
    if (!pan_) {
        auto self = std::static_pointer_cast<UIScrollView>(sharedView());
        pan_ = std::make_shared<UIPanGestureRecognizer>(self, selector<&UIScrollView::handlePan>("handlePan:"));
        pan_->setEnabled(scrollEnabled_);
        // The view owns the gate and the gate owns this closure, so a strong capture would form a
        // cycle and keep the view alive.
        std::weak_ptr<UIScrollView> weak = self;
        panGate_ = std::make_shared<UIScrollViewPanGate>([weak] {
            auto scroll = weak.lock();
            // With the scroll view gone, the gate no longer objects to the pan.
            return !scroll || scroll->panRunsAlongAScrollingAxis();
        });
        pan_->setDelegate(panGate_);
        addGestureRecognizer(pan_);
    }
    return pan_;
}

std::shared_ptr<UIPinchGestureRecognizer> UIScrollView::pinchGestureRecognizer() {
    if (!pinch_) {
        auto self = std::static_pointer_cast<UIScrollView>(sharedView());
        pinch_ = std::make_shared<UIPinchGestureRecognizer>(self, selector<&UIScrollView::handlePinch>("handlePinch:"));
        addGestureRecognizer(pinch_);
    }
    return pinch_;
}

bool UIScrollView::panRunsAlongAScrollingAxis() const {
    // A drag along an axis this view cannot scroll belongs to the scroll view around it: a vertical
    // drag over a row's picture strip, or over a strip of one picture, scrolls the list.
    const bool horizontal = scrollsHorizontally(), vertical = scrollsVertically();
    // With both axes scrolling, direction does not matter, and the check is skipped.
    if (!pan_ || (horizontal && vertical)) return true;
    if (!horizontal && !vertical) return false;
    // On a view that scrolls only sideways, a move of (12, 5) begins the pan and (5, 12) does not.
    // An exact diagonal counts as along the axis.
    const auto moved = pan_->translationInView(nullptr);
    return horizontal ? std::abs(moved.x) >= std::abs(moved.y) : std::abs(moved.y) >= std::abs(moved.x);
}

bool UIScrollView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    if (&recognizer == pinch_.get()) {
        auto d = delegate_.lock();
        // Both limits default to 1, so pinching stays off until a delegate names a view and the
        // maximum is raised above the minimum.
        if (!d || !d->viewForZoomingInScrollView(*this) || maximumZoom_ <= minimumZoom_) return false;
    }
    return UIView::gestureRecognizerShouldBegin(recognizer);
}

void UIScrollView::handlePinch(UIPinchGestureRecognizer* pinch) {
    if (!pinch) return;
    auto d = delegate_.lock();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    switch (pinch->state()) {
        case UIGestureRecognizerState::began: {
            if (!view || maximumZoom_ <= minimumZoom_) return;
            // Must come before the anchors are taken, or a running frame would shift the offset
            // they are measured from.
            stopScrolling();
            zooming_ = true;
            pinchStartScale_ = zoomScale_;
            auto location = pinch->locationInView(sharedView());
            auto offset = contentOffset();
            // The location is in scroll view coordinates, which include the offset. At offset 100,
            // scale 1 and location 150, the view anchor is 50 and the content anchor 150; at scale
            // 2 the new offset is 150 × 2 − 50 = 250, which leaves that content point 50 from the
            // visible edge.
            pinchViewAnchor_ = {location.x - offset.x, location.y - offset.y};
            pinchContentAnchor_ = {location.x / zoomScale_, location.y / zoomScale_};
            d->scrollViewWillBeginZooming(*this, view);
            break;
        }
        case UIGestureRecognizerState::changed: {
            if (!zooming_ || !view) return;
            // The recognizer's scale is relative to the start of the pinch, so it multiplies the
            // starting scale, not the current one.
            CGFloat scale = std::clamp(pinchStartScale_ * pinch->scale(), minimumZoom_, maximumZoom_);
            // Pinching on past a limit gives the same clamped scale, and the delegate hears
            // nothing.
            if (scale == zoomScale_) return;
            applyZoomScale(scale, view);
            // The content point under the fingers stays under them.
            setContentOffset(clampedOffset({pinchContentAnchor_.x * scale - pinchViewAnchor_.x,
                                            pinchContentAnchor_.y * scale - pinchViewAnchor_.y}));
            if (d) d->scrollViewDidZoom(*this);
            break;
        }
        case UIGestureRecognizerState::ended:
        case UIGestureRecognizerState::cancelled:
        case UIGestureRecognizerState::failed:
            // An end without an accepted begin has no will-begin call to match, so it is not
            // reported.
            if (!zooming_) return;
            zooming_ = false;
            if (d) d->scrollViewDidEndZooming(*this, view, zoomScale_);
            break;
        default:
            break;
    }
}

// Bounds do not change with a transform, so the size read here is unscaled whatever the current
// scale. A view of 300 by 200 at scale 2 gives a content size of 600 by 400 and a centre of (300,
// 200), which keeps its top-left corner at the content origin.
void UIScrollView::applyZoomScale(CGFloat scale, const UIViewPtr& view) {
    zoomScale_ = scale;
    auto unscaled = view->bounds().size;
    view->setTransform(CGAffineTransform::scale(scale, scale));
    contentSize_ = {unscaled.width * scale, unscaled.height * scale};
    view->setCenter({contentSize_.width / 2, contentSize_.height / 2});
}

void UIScrollView::didMoveToWindow() {
    UIView::didMoveToWindow();
    if (window()) {
        panGestureRecognizer();
        pinchGestureRecognizer();
    } else {
        // Off the window no frames should go on; the motion ends without a closing delegate call.
        stopScrolling();
    }
}

void UIScrollView::handlePan(UIPanGestureRecognizer* pan) {
    if (!pan) return;
    // Window coordinates: the scroll view's own move with the offset.
    auto translation = pan->translationInView(nullptr);
    bool horizontal = scrollsHorizontally(), vertical = scrollsVertically();
    switch (pan->state()) {
        case UIGestureRecognizerState::began: {
            // Catches moving content before its offset is read as the start of the drag.
            stopScrolling();
            tracking_ = true;
            dragging_ = true;
            dragStartOffset_ = contentOffset();
            if (dismissKeyboardOnDrag_) endEditing(true);
            if (auto d = delegate_.lock()) d->scrollViewWillBeginDragging(*this);
            [[fallthrough]];
        }
        case UIGestureRecognizerState::changed: {
            // Each change is computed from the drag's start and the total translation, so the
            // halving past an edge is not applied again on every event. From 100, a finger moved
            // up by 30 gives 130.
            CGPoint offset = dragStartOffset_;
            if (horizontal) offset.x -= translation.x;
            if (vertical) offset.y -= translation.y;
            applyOffset(rubberBandedOffset(offset));
            break;
        }
        case UIGestureRecognizerState::ended:
        case UIGestureRecognizerState::cancelled:
        case UIGestureRecognizerState::failed: {
            auto fingerVelocity = pan->velocityInView(nullptr);
            // The content runs against the finger.
            CGPoint velocity{horizontal ? -fingerVelocity.x : 0, vertical ? -fingerVelocity.y : 0};
            // A cancelled or failed pan carries no momentum: the content stays, returns inside its
            // limits, or settles on the nearest page.
            if (pan->state() != UIGestureRecognizerState::ended) velocity = {};
            tracking_ = false;
            CGPoint target;
            if (pagingEnabled_) {
                target = pagingTarget(velocity);
            } else {
                // Where exponential decay at the rate comes to rest: v·r/(1−r) per millisecond.
                CGFloat reach = decelerationRate_ / (1 - decelerationRate_) / 1000;
                // At the normal rate of 0.998 the reach is 0.499, so a release at 1000 points per
                // second aims 499 points on; at 0.99 it aims 99 points on.
                bool moving = std::hypot(velocity.x, velocity.y) >= scrollRestingSpeed;
                auto here = contentOffset();
                target = moving ? CGPoint{here.x + velocity.x * reach, here.y + velocity.y * reach} : here;
                target = clampedOffset(target);
            }
            if (auto d = delegate_.lock()) {
                // The platform reports the release velocity in points per millisecond.
                d->scrollViewWillEndDragging(*this, {velocity.x / 1000, velocity.y / 1000}, target);
            }
            // The delegate may have changed the target, so it is clamped again. Content stretched
            // past an edge differs from its clamped target and therefore counts as decelerating.
            target = clampedOffset(target);
            bool willDecelerate = !(target == contentOffset());
            // Cleared between the two calls: the delegate still sees isDragging in
            // will-end-dragging and no longer in did-end-dragging.
            dragging_ = false;
            if (auto d = delegate_.lock()) d->scrollViewDidEndDragging(*this, willDecelerate);
            if (willDecelerate) startDeceleration(velocity, target, pagingEnabled_);
            break;
        }
        default:
            break;
    }
}

// A page is one bounds length. At offset 350 with pages of 320, a slow release rounds 1.09 to page
// 1, at 320; a flick at 400 points per second goes up to page 2, at 640, and one at −400 down to
// page 1. An axis without length keeps its offset.
CGPoint UIScrollView::pagingTarget(CGPoint velocity) const {
    auto b = bounds();
    auto here = contentOffset();
    auto page = [](CGFloat offset, CGFloat length, CGFloat speed) {
        if (length <= 0) return offset;
        CGFloat index = std::round(offset / length);
        if (speed > pagingFlickSpeed)
            index = std::ceil(offset / length);
        else if (speed < -pagingFlickSpeed)
            index = std::floor(offset / length);
        return index * length;
    };
    return clampedOffset({page(here.x, b.width(), velocity.x), page(here.y, b.height(), velocity.y)});
}

void UIScrollView::startDeceleration(CGPoint velocity, CGPoint target, bool paging) {
    decelerating_ = true;
    if (auto d = delegate_.lock()) d->scrollViewWillBeginDecelerating(*this);
    if (paging) {
        animateOffsetTo(target, pagingSettleDuration, true);
        return;
    }
    // Decay from the release velocity towards the target, one frame per tick,
    // so did-scroll follows the motion on the clock.
    auto start = contentOffset();
    CGFloat speed = std::hypot(velocity.x, velocity.y);
    CGFloat distance = std::hypot(target.x - start.x, target.y - start.y);
    // Time for the decaying speed to fall to the resting speed, at least one frame.
    CGFloat perSecond = std::log(decelerationRate_) * 1000;
    // At 1000 points per second and rate 0.998, ln(5/1000) / −2.002 gives about 2.65 seconds. A
    // release at or below the resting speed takes a single frame.
    foundation::TimeInterval duration = scrollFrameInterval;
    if (speed > scrollRestingSpeed && perSecond < 0)
        duration = std::max(scrollFrameInterval, std::log(scrollRestingSpeed / speed) / perSecond);
    if (distance <= 0) duration = scrollFrameInterval;
    auto began = foundation::Clock::current().uptime();
    // The view owns the timer and the timer its block, so the block must not own the view.
    std::weak_ptr<UIScrollView> weakSelf = std::static_pointer_cast<UIScrollView>(sharedView());
    startFrames([weakSelf, start, target, began, duration, perSecond](foundation::Timer& timer) {
        auto self = weakSelf.lock();
        if (!self) return timer.invalidate();
        auto elapsed = foundation::Clock::current().uptime() - began;
        // Stays 1 once the duration has passed, so the last frame lands exactly on the target.
        // Before that, dividing by the share reached at the end stretches the curve to the full
        // distance: halfway through the 2.65 seconds, about 93% is covered.
        CGFloat fraction = 1;
        if (elapsed < duration && perSecond < 0) {
            // Travelled share of an exponential decay cut off at `duration`.
            fraction = (1 - std::exp(perSecond * elapsed)) / (1 - std::exp(perSecond * duration));
        }
        fraction = std::clamp<CGFloat>(fraction, 0, 1);
        self->applyOffset({start.x + (target.x - start.x) * fraction, start.y + (target.y - start.y) * fraction});
        if (elapsed >= duration) {
            // Frames and flag are cleared before the delegate is told, so a scroll it starts from
            // this call is not stopped again here.
            self->stopFrames();
            self->decelerating_ = false;
            if (auto d = self->delegate_.lock()) d->scrollViewDidEndDecelerating(*self);
        }
    });
}

// Serves both animated offset changes and page settling. The flag endsDeceleration decides which
// state is cleared at the end and which closing call the delegate gets; the decelerating flag was
// already set by startDeceleration.
void UIScrollView::animateOffsetTo(CGPoint target, foundation::TimeInterval duration, bool endsDeceleration) {
    auto start = contentOffset();
    animatingScroll_ = !endsDeceleration;
    auto began = foundation::Clock::current().uptime();
    std::weak_ptr<UIScrollView> weakSelf = std::static_pointer_cast<UIScrollView>(sharedView());
    startFrames([weakSelf, start, target, began, duration, endsDeceleration](foundation::Timer& timer) {
        auto self = weakSelf.lock();
        if (!self) return timer.invalidate();
        auto elapsed = foundation::Clock::current().uptime() - began;
        CGFloat t = std::clamp<CGFloat>(static_cast<CGFloat>(elapsed / duration), 0, 1);
        CGFloat f = scrollEaseOut(t);
        self->applyOffset({start.x + (target.x - start.x) * f, start.y + (target.y - start.y) * f});
        if (t < 1) return;
        self->stopFrames();
        auto d = self->delegate_.lock();
        if (endsDeceleration) {
            self->decelerating_ = false;
            if (d) d->scrollViewDidEndDecelerating(*self);
        } else {
            self->animatingScroll_ = false;
            if (d) d->scrollViewDidEndScrollingAnimation(*self);
        }
    });
}

// The check makes repeated calls harmless: endUIWork runs once for each timer started.
void UIScrollView::stopFrames() {
    if (frames_) {
        frames_->invalidate();
        frames_.reset();
        detail::endUIWork();
    }
}

void UIScrollView::startFrames(foundation::Timer::Block frame) {
    stopFrames();
    // Running frames are UI work: settle() serves them until the content rests.
    detail::beginUIWork();
    frames_ = foundation::Timer::scheduledTimer(scrollFrameInterval, true, std::move(frame));
}

void UIScrollView::stopScrolling() {
    // A stopped deceleration or animation ends without its closing call, as a
    // touch that catches the content does.
    stopFrames();
    decelerating_ = false;
    animatingScroll_ = false;
}

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
    foundation::dispatchPreconditionOnMain("UIScrollView.setZoomScale");
    // The inner maximum keeps the limits ordered for std::clamp when the maximum is set below the
    // minimum; the minimum then wins.
    scale = std::clamp(scale, minimumZoom_, std::max(minimumZoom_, maximumZoom_));
    auto d = delegate_.lock();
    auto view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    // Without a view to zoom, the stored scale stays as it was.
    if (!view) return;
    if (scale == zoomScale_) return;
    auto apply = [this, view, scale, d] {
        applyZoomScale(scale, view);
        if (d) d->scrollViewDidZoom(*this);
    };
    // The immediate path reports did-zoom alone; the begin and end calls belong to the animated
    // path.
    if (!animated || !UIView::areAnimationsEnabled()) {
        apply();
        return;
    }
    zooming_ = true;
    if (d) d->scrollViewWillBeginZooming(*this, view);
    std::weak_ptr<UIScrollView> weakSelf = std::static_pointer_cast<UIScrollView>(sharedView());
    UIView::animate(scrollAnimationDuration, apply, [weakSelf](bool) {
        if (auto self = weakSelf.lock()) self->finishZoomAnimation();
    });
}

// Asks the delegate for the view again, since it may have changed during the animation. The
// zooming flag is cleared even when the delegate is gone.
void UIScrollView::finishZoomAnimation() {
    zooming_ = false;
    auto d = delegate_.lock();
    if (!d) return;
    d->scrollViewDidEndZooming(*this, d->viewForZoomingInScrollView(*this), zoomScale_);
}

}  // namespace uikit
