#pragma once
// A view whose bounds origin is the content offset. A pan installed on first
// use drags the content; a release decelerates frame by frame on the process
// clock (or, with paging, settles on the nearest page), and the delegate
// hears each phase once.

#include <memory>

#include "Platform/Foundation/Timer.hpp"
#include "Platform/UIKit/UIAppearance.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"
#include "Platform/UIKit/UIView.hpp"

namespace uikit {

class UIScrollView;

/// Optional throughout; absent methods do what the platform does without them.
class UIScrollViewDelegate {
public:
    virtual ~UIScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(UIScrollView&) {}
    virtual void scrollViewWillBeginDragging(UIScrollView&) {}
    /// `targetContentOffset` is where deceleration ends; the delegate may move it.
    virtual void scrollViewWillEndDragging(UIScrollView&, CGPoint /*velocity*/, CGPoint& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(UIScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView&) {}
    virtual UIViewPtr viewForZoomingInScrollView(UIScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(UIScrollView&, const UIViewPtr&) {}
    virtual void scrollViewDidZoom(UIScrollView&) {}
    virtual void scrollViewDidEndZooming(UIScrollView&, const UIViewPtr&, CGFloat /*scale*/) {}
    virtual void scrollViewDidChangeAdjustedContentInset(UIScrollView&) {}
};

enum class UIScrollViewContentInsetAdjustmentBehavior : long { automatic = 0, scrollableAxes, never, always };

/// Per-millisecond velocity retention, as the platform names its rates.
struct UIScrollViewDecelerationRate {
    static constexpr CGFloat normal = 0.998;
    static constexpr CGFloat fast = 0.99;
};

class UIScrollView : public UIView {
public:
    /// What new scroll views (table views too) start with.
    static UIScrollViewAppearanceProxy& appearance();
    /// Scroll views clip their content to their bounds unless told otherwise, as the platform's do.
    UIScrollView() : UIScrollView(CGRect{}) {}
    explicit UIScrollView(CGRect frame);
    explicit UIScrollView(UICoder& coder);
    ~UIScrollView() override;

    static std::shared_ptr<UIScrollView> create(CGRect frame = {}) { return std::make_shared<UIScrollView>(frame); }

    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size);
    CGPoint contentOffset() const { return bounds().origin; }
    /// Moves the content at once (did-scroll when it moved) or, animated, over
    /// a short animation that ends with did-end-scrolling-animation.
    void setContentOffset(CGPoint offset, bool animated = false);
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UIEdgeInsets inset);
    UIScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const { return adjustment_; }
    void setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior behavior);
    /// The content inset plus the safe area the adjustment behaviour adds.
    UIEdgeInsets adjustedContentInset() const;
    /// Called when the adjusted inset changed, before the delegate hears of it.
    virtual void adjustedContentInsetDidChange() {}
    /// How far the keyboard covers the view's bottom while it holds the first responder;
    /// the adjusted inset's bottom grows to it (unless the behaviour is never). The
    /// keyboard sets it as it moves; content resting past the new end moves back.
    CGFloat keyboardOverlap() const { return keyboardOverlap_; }
    void setKeyboardOverlap(CGFloat overlap);
    UIEdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
    void setScrollIndicatorInsets(UIEdgeInsets insets) { indicatorInsets_ = insets; }

    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled() const { return pagingEnabled_; }
    void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
    bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
    void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
    bool showsVerticalScrollIndicator() const { return showsVertical_; }
    void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
    bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
    void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
    CGFloat decelerationRate() const { return decelerationRate_; }
    void setDecelerationRate(CGFloat rate);
    bool keyboardDismissModeOnDrag() const { return dismissKeyboardOnDrag_; }
    void setKeyboardDismissModeOnDrag(bool dismiss) { dismissKeyboardOnDrag_ = dismiss; }

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    std::weak_ptr<UIScrollViewDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<UIScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

    /// The drag recognizer, installed on the first read or when the view joins a window.
    std::shared_ptr<UIPanGestureRecognizer> panGestureRecognizer();
    /// The two-finger zoom, installed likewise; it zooms only while the
    /// delegate names a view for zooming and the limits leave room.
    std::shared_ptr<UIPinchGestureRecognizer> pinchGestureRecognizer();

    /// Scrolls the least distance that shows `rect` (content coordinates), clamped to the content.
    void scrollRectToVisible(CGRect rect, bool animated);
    /// Ends any deceleration or animated scroll where the content is now.
    void stopScrolling();
    void flashScrollIndicators() {}

    // Zoom: the delegate's view scales; the content size follows it. A pinch
    // zooms about the point between the fingers, within the limits, and ends
    // with did-end-zooming.
    CGFloat minimumZoomScale() const { return minimumZoom_; }
    void setMinimumZoomScale(CGFloat scale) { minimumZoom_ = scale; }
    CGFloat maximumZoomScale() const { return maximumZoom_; }
    void setMaximumZoomScale(CGFloat scale) { maximumZoom_ = scale; }
    CGFloat zoomScale() const { return zoomScale_; }
    /// Clamped to the limits; animated, did-end-zooming follows the animation.
    void setZoomScale(CGFloat scale, bool animated = false);
    bool isZooming() const { return zooming_; }

    /// The offsets the content can rest at: from −inset to size − bounds + inset.
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    void didMoveToWindow() override;
    /// The pinch begins only where zooming can happen, so it takes no pinch from the views around.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
    /// Content resting at its top (or leading) edge keeps resting there under the new inset.
    void safeAreaInsetsDidChange() override;

protected:
    // A list's first layout starts it at its top and leading edge, past its content insets, unless
    // it was scrolled before.
    void restAtMinimumOffsetIfUntouched();
    /// Runs after every change of the offset, before the delegate hears of it
    /// (tables lay out their visible rows here).
    virtual void contentOffsetDidChange() {}

private:
    void handlePan(UIPanGestureRecognizer* pan);
    bool panRunsAlongAScrollingAxis() const;
    void handlePinch(UIPinchGestureRecognizer* pinch);
    void applyZoomScale(CGFloat scale, const UIViewPtr& view);
    void applyOffset(CGPoint offset);
    CGPoint clampedOffset(CGPoint offset) const;
    CGPoint rubberBandedOffset(CGPoint offset) const;
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    CGPoint pagingTarget(CGPoint velocity) const;
    void startDeceleration(CGPoint velocity, CGPoint target, bool paging);
    void animateOffsetTo(CGPoint target, foundation::TimeInterval duration, bool endsDeceleration);
    void stopFrames();
    void startFrames(foundation::Timer::Block frame);
    void finishZoomAnimation();
    /// Records the adjusted inset and tells of a change; the old inset comes back.
    UIEdgeInsets noteAdjustedContentInset();
    // A scroll view resting at its top or leading edge, or not yet placed, stays there when its
    // adjusted insets change: the content starts past the new insets.
    void followRestingOffset(UIEdgeInsets old);

    CGSize contentSize_{};
    UIEdgeInsets contentInset_{};
    UIEdgeInsets indicatorInsets_{};
    UIScrollViewContentInsetAdjustmentBehavior adjustment_ = UIScrollViewContentInsetAdjustmentBehavior::automatic;
    UIEdgeInsets lastAdjustedInset_{};
    CGFloat keyboardOverlap_ = 0;
    // Until the content first moves, the bars' first inset places it at its top.
    bool initialOffsetPending_ = true;
    bool scrollEnabled_ = true;
    bool pagingEnabled_ = false;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool alwaysBounceHorizontal_ = false;
    bool showsVertical_ = true;
    bool showsHorizontal_ = true;
    bool scrollsToTop_ = true;
    bool dismissKeyboardOnDrag_ = false;
    CGFloat decelerationRate_ = UIScrollViewDecelerationRate::normal;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool animatingScroll_ = false;
    bool zooming_ = false;
    CGFloat minimumZoom_ = 1;
    CGFloat maximumZoom_ = 1;
    CGFloat zoomScale_ = 1;
    CGPoint dragStartOffset_{};
    std::weak_ptr<UIScrollViewDelegate> delegate_;
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    // Asked whether the pan begins wherever the pan is attached (a cell may carry a strip's pan).
    std::shared_ptr<UIGestureRecognizerDelegate> panGate_;
    std::shared_ptr<UIPinchGestureRecognizer> pinch_;
    // The pinch's start: the scale, and the unscaled content point under the
    // fingers with where it sat in the visible bounds.
    CGFloat pinchStartScale_ = 1;
    CGPoint pinchContentAnchor_{};
    CGPoint pinchViewAnchor_{};
    std::shared_ptr<foundation::Timer> frames_;
};

}  // namespace uikit
