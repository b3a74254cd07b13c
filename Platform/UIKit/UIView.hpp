#pragma once
// Views: a tree of rectangles, each backed by a layer (the view is its
// layer's drawing delegate), with layout and drawing. Main thread only: every
// call from another thread is fatal.
//
// Layout. setNeedsLayout queues one coalesced pass over the windows;
// layoutIfNeeded runs the pending layout of the view and its subtree now. Per
// view the pass runs: the constraint resolver for its subviews, then
// layoutSubviews (stack views arrange there). Autoresizing applies at once
// when the bounds change.
//
// The resolver. A view resolves the frames of its subviews that do not
// translate their autoresizing mask, one axis at a time, from constraints
// between the edges, centres and sizes of a subview and its superview, an
// ancestor of the superview (or their safe areas or margins), a constant, or
// a sibling resolved before it. Each subview takes its constraints strongest
// first, each met as far as the stronger ones allow; intrinsic sizes hug and
// resist compression at their priorities, measured at the width just
// resolved; a row of subviews tied edge to edge between resolved ends shares
// its length by hugging and compression resistance. Any other form
// (baselines, views in different containers, a width from the view's own
// height, a cycle) is recorded in unresolvedConstraintReports and printed
// once, by the view holding it, and the rest is still resolved.
//
// Drawing. setNeedsDisplay (counted) queues one display pass, which calls
// draw(rect) once for each marked view into a recording context; rendering
// into pixels (the layer's renderInContext, image renderers) calls draw again
// with the real context. The drawing view's traits are current meanwhile.
//
// Animation. UIView::animate records the changes its block makes to frame,
// bounds, center, transform, alpha and backgroundColor as layer animations
// from the old presentation value; the model changes at once. The completion
// runs on the main queue when the last of them ends (finished false when one
// was removed or superseded), or on the next turn when nothing animated.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Function.hpp"
#include "Platform/QuartzCore/CALayer.hpp"
#include "Platform/UIKit/CoreGraphicsTypes.hpp"
#include "Platform/UIKit/NSLayoutConstraint.hpp"
#include "Platform/UIKit/UIColor.hpp"
#include "Platform/UIKit/UIResponder.hpp"
#include "Platform/UIKit/UITraitCollection.hpp"

namespace uikit {

class UIWindow;
class UIView;
class UIViewController;
class UICoder;
class UIGestureRecognizer;
using UIViewPtr = std::shared_ptr<UIView>;
namespace detail {
class UIViewControllerHost;
class UIWindowHost;
}  // namespace detail

enum class UIViewContentMode : long {
    scaleToFill,
    scaleAspectFit,
    scaleAspectFill,
    redraw,
    center,
    top,
    bottom,
    left,
    right,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
};

/// Which way a view's content runs; only buttons read it (forcing right to left puts the image
/// after the title).
enum class UISemanticContentAttribute : long {
    unspecified,
    playback,
    spatial,
    forceLeftToRight,
    forceRightToLeft,
};

enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1u << 0,
    UIViewAutoresizingFlexibleWidth = 1u << 1,
    UIViewAutoresizingFlexibleRightMargin = 1u << 2,
    UIViewAutoresizingFlexibleTopMargin = 1u << 3,
    UIViewAutoresizingFlexibleHeight = 1u << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1u << 5,
};

enum UIViewAnimationOptions : unsigned long {
    UIViewAnimationOptionLayoutSubviews = 1ul << 0,
    UIViewAnimationOptionAllowUserInteraction = 1ul << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1ul << 2,
    UIViewAnimationOptionCurveEaseInOut = 0ul << 16,
    UIViewAnimationOptionCurveEaseIn = 1ul << 16,
    UIViewAnimationOptionCurveEaseOut = 2ul << 16,
    UIViewAnimationOptionCurveLinear = 3ul << 16,
    UIViewAnimationOptionTransitionNone = 0ul << 20,
    UIViewAnimationOptionTransitionFlipFromLeft = 1ul << 20,
    UIViewAnimationOptionTransitionFlipFromRight = 2ul << 20,
    UIViewAnimationOptionTransitionCurlUp = 3ul << 20,
    UIViewAnimationOptionTransitionCurlDown = 4ul << 20,
    UIViewAnimationOptionTransitionCrossDissolve = 5ul << 20,
    UIViewAnimationOptionTransitionFlipFromTop = 6ul << 20,
    UIViewAnimationOptionTransitionFlipFromBottom = 7ul << 20,
};

/// What an accessibility element is, combined with |.
enum UIAccessibilityTraits : unsigned long long {
    UIAccessibilityTraitNone = 0,
    UIAccessibilityTraitButton = 1ull << 0,
    UIAccessibilityTraitLink = 1ull << 1,
    UIAccessibilityTraitImage = 1ull << 2,
    UIAccessibilityTraitSelected = 1ull << 3,
    UIAccessibilityTraitStaticText = 1ull << 6,
    UIAccessibilityTraitNotEnabled = 1ull << 8,
    UIAccessibilityTraitSearchField = 1ull << 10,
    UIAccessibilityTraitAdjustable = 1ull << 12,
    /// An element that takes touches as they are (a map that is dragged and pinched).
    UIAccessibilityTraitAllowsDirectInteraction = 1ull << 13,
    UIAccessibilityTraitHeader = 1ull << 16,
    /// An element that takes typed text (a field drawn by a view that is not itself a text input).
    UIAccessibilityTraitTextEntry = 1ull << 18,
    UIAccessibilityTraitTabBar = 1ull << 28,
    /// A button with an on and off state; its value is "1" or "0".
    UIAccessibilityTraitToggleButton = 1ull << 53,
};

inline constexpr CGFloat UIViewNoIntrinsicMetric = -1;
inline constexpr CGSize UILayoutFittingCompressedSize{0, 0};
inline constexpr CGSize UILayoutFittingExpandedSize{1e6, 1e6};

class UIView : public UIResponder {
public:
    UIView();
    explicit UIView(CGRect frame);
    /// The archive constructor interface-file builders use: the file's frame.
    explicit UIView(UICoder& coder);
    ~UIView() override;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    static UIViewPtr create(CGRect frame = {}) { return std::make_shared<UIView>(frame); }

    // Geometry.
    CGRect frame() const;
    void setFrame(CGRect frame);
    CGRect bounds() const;
    void setBounds(CGRect bounds);
    CGPoint center() const;
    void setCenter(CGPoint center);
    CGAffineTransform transform() const;
    void setTransform(CGAffineTransform transform);
    CGPoint convertPointToView(CGPoint point, const UIViewPtr& view) const;
    CGPoint convertPointFromView(CGPoint point, const UIViewPtr& view) const;
    CGRect convertRectToView(CGRect rect, const UIViewPtr& view) const;
    CGRect convertRectFromView(CGRect rect, const UIViewPtr& view) const;

    // The tree.
    UIViewPtr superview() const { return superview_.lock(); }
    const std::vector<UIViewPtr>& subviews() const { return subviews_; }
    std::shared_ptr<UIWindow> window() const;
    /// Adds at the top, or moves there when already a subview.
    void addSubview(const UIViewPtr& view);
    void insertSubviewAtIndex(const UIViewPtr& view, std::size_t index);
    void insertSubviewBelowSubview(const UIViewPtr& view, const UIViewPtr& sibling);
    void insertSubviewAboveSubview(const UIViewPtr& view, const UIViewPtr& sibling);
    void bringSubviewToFront(const UIViewPtr& view);
    void sendSubviewToBack(const UIViewPtr& view);
    /// Leaves the superview; constraints naming the view in its old ancestors are deactivated.
    void removeFromSuperview();
    bool isDescendantOfView(const UIView& view) const;
    /// This view or the first descendant (depth first) with the tag.
    UIViewPtr viewWithTag(long tag);
    std::shared_ptr<UIResponder> nextResponder() const override;
    std::shared_ptr<UIWindow> responderWindow() const override;
    /// Resigns the first responder when it is this view or inside it; with
    /// `force` without asking it. Answers whether no first responder is left inside.
    bool endEditing(bool force);
    virtual void willMoveToSuperview(const UIViewPtr&) {}
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(const std::shared_ptr<UIWindow>&) {}
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(const UIViewPtr&) {}
    /// Called by interface files once the outlets of what they built are set.
    virtual void awakeFromNib() {}
    virtual void willRemoveSubview(const UIViewPtr&) {}

    // Appearance.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    CGFloat alpha() const { return alpha_; }
    void setAlpha(CGFloat alpha);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<UIColor> color);
    /// The own tint or the nearest ancestor's, else the system blue.
    UIColor tintColor() const;
    void setTintColor(std::optional<UIColor> color);
    virtual void tintColorDidChange() {}
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode);
    UISemanticContentAttribute semanticContentAttribute() const { return semanticContentAttribute_; }
    void setSemanticContentAttribute(UISemanticContentAttribute attribute) {
        semanticContentAttribute_ = attribute;
        setNeedsLayout();
    }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    const std::shared_ptr<quartzcore::CALayer>& layer() const { return layer_; }
    /// Declares that this view floats over the content it overlaps (a badge, an
    /// overlay, a map's controls): the screen audit does not count that overlap.
    bool floatsOverContent() const { return floatsOverContent_; }
    void setFloatsOverContent(bool floats) { floatsOverContent_ = floats; }
    /// Declares that the text of this view, or of the views inside it, may be
    /// truncated (a list row's secondary line): the screen audit counts any other
    /// truncated text as cut.
    bool mayTruncate() const { return mayTruncate_; }
    void setMayTruncate(bool truncates) { mayTruncate_ = truncates; }

    // Accessibility.
    const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::optional<std::string> identifier);
    /// The label set, else what the kind of view shows (a label's text, a button's title).
    virtual std::optional<std::string> accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::optional<std::string> label);
    const std::optional<std::string>& accessibilityHint() const { return accessibilityHint_; }
    void setAccessibilityHint(std::optional<std::string> hint);
    virtual std::optional<std::string> accessibilityValue() const { return accessibilityValue_; }
    void setAccessibilityValue(std::optional<std::string> value);
    /// Set, else the kind's default (labels, controls and text inputs are elements).
    virtual bool isAccessibilityElement() const { return accessibilityElement_.value_or(false); }
    void setIsAccessibilityElement(bool element) { accessibilityElement_ = element; }
    virtual unsigned long long accessibilityTraits() const { return accessibilityTraits_.value_or(0); }
    void setAccessibilityTraits(unsigned long long traits) { accessibilityTraits_ = traits; }
    /// A modal view hides the rest of its window from accessibility.
    bool accessibilityViewIsModal() const { return accessibilityViewIsModal_; }
    void setAccessibilityViewIsModal(bool modal) { accessibilityViewIsModal_ = modal; }

    // Gesture recognizers, in the order added.
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    /// Whether a recognizer of this view or an ancestor may begin for a touch of this view.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer);

    // Traits.
    /// The window's traits with the nearest override of the appearance applied.
    UITraitCollection traitCollection() const;
    UIUserInterfaceStyle overrideUserInterfaceStyle() const { return overrideStyle_; }
    void setOverrideUserInterfaceStyle(UIUserInterfaceStyle style);
    virtual void traitCollectionDidChange(const std::optional<UITraitCollection>& /*previous*/) {}

    // Layout.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    void layoutIfNeeded();
    virtual CGSize sizeThatFits(CGSize size) const;
    void sizeToFit();
    virtual CGSize intrinsicContentSize() const { return {UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric}; }
    /// The intrinsic size once the layout gives the view `width`: content that wraps (labels of
    /// several lines, fixed text views) is as high as its lines at that width, where the
    /// intrinsic size measures at the current bounds. The resolver and stack views ask this
    /// for the height of a view whose width they have just resolved.
    virtual CGSize intrinsicContentSizeForWidth(CGFloat /*width*/) const { return intrinsicContentSize(); }
    void invalidateIntrinsicContentSize();
    /// The size the view's constraints give it: an axis with required priority
    /// takes the target's value; the other grows to fit the subviews pinned to
    /// that edge (their intrinsic or constrained sizes), else the intrinsic size.
    /// Centring a subview asks nothing of the size: content held only by
    /// centres fits in nothing, as the platform's engine finds (a table row
    /// then takes the standard height).
    /// Without constraints, content measured at a required width answers
    /// `sizeThatFits` at that width. Subclasses may answer for themselves.
    CGSize systemLayoutSizeFittingSize(CGSize targetSize) const;
    virtual CGSize systemLayoutSizeFittingSize(CGSize targetSize, UILayoutPriority horizontalFittingPriority,
                                               UILayoutPriority verticalFittingPriority) const;
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizing_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    UILayoutPriority contentHuggingPriority(UILayoutConstraintAxis axis) const;
    void setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis);
    UILayoutPriority contentCompressionResistancePriority(UILayoutConstraintAxis axis) const;
    void setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis);

    // Constraints held by this view. Adding, removing or changing one lays out
    // again every view that places one of its items: the holder and the
    // superviews of its items, up through the containers sized by their
    // constrained content.
    const std::vector<NSLayoutConstraintPtr>& constraints() const { return constraints_; }
    void addConstraint(const NSLayoutConstraintPtr& constraint);
    void addConstraints(const std::vector<NSLayoutConstraintPtr>& constraints);
    void removeConstraint(const NSLayoutConstraintPtr& constraint);
    void removeConstraints(const std::vector<NSLayoutConstraintPtr>& constraints);
    NSLayoutXAxisAnchor leadingAnchor() const { return {item(), NSLayoutAttribute::leading}; }
    NSLayoutXAxisAnchor trailingAnchor() const { return {item(), NSLayoutAttribute::trailing}; }
    NSLayoutXAxisAnchor leftAnchor() const { return {item(), NSLayoutAttribute::left}; }
    NSLayoutXAxisAnchor rightAnchor() const { return {item(), NSLayoutAttribute::right}; }
    NSLayoutYAxisAnchor topAnchor() const { return {item(), NSLayoutAttribute::top}; }
    NSLayoutYAxisAnchor bottomAnchor() const { return {item(), NSLayoutAttribute::bottom}; }
    NSLayoutDimension widthAnchor() const { return {item(), NSLayoutAttribute::width}; }
    NSLayoutDimension heightAnchor() const { return {item(), NSLayoutAttribute::height}; }
    NSLayoutXAxisAnchor centerXAnchor() const { return {item(), NSLayoutAttribute::centerX}; }
    NSLayoutYAxisAnchor centerYAnchor() const { return {item(), NSLayoutAttribute::centerY}; }
    NSLayoutYAxisAnchor firstBaselineAnchor() const { return {item(), NSLayoutAttribute::firstBaseline}; }
    NSLayoutYAxisAnchor lastBaselineAnchor() const { return {item(), NSLayoutAttribute::lastBaseline}; }
    const std::shared_ptr<UILayoutGuide>& safeAreaLayoutGuide() const;
    const std::shared_ptr<UILayoutGuide>& layoutMarginsGuide() const;
    /// Where the keyboard is in this view: from the keyboard's top, which follows its frame over the
    /// keyboard's slide and rests on the safe area's bottom while no keyboard shows, to the view's
    /// bottom edge, across the view's width.
    const std::shared_ptr<UILayoutGuide>& keyboardLayoutGuide() const;
    /// The window's safe-area insets that overlap this view, grown by the bars of the
    /// containers above it and by their controllers' additional insets.
    virtual UIEdgeInsets safeAreaInsets() const;
    /// Called from the layout pass when the safe area changed; lays the view out again.
    virtual void safeAreaInsetsDidChange() { setNeedsLayout(); }
    UIEdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(UIEdgeInsets margins);

    // Drawing.
    virtual void draw(CGRect rect);
    void setNeedsDisplay();
    void setNeedsDisplayInRect(CGRect rect);
    /// How often setNeedsDisplay was called.
    std::size_t setNeedsDisplayCount() const { return setNeedsDisplayCount_; }
    /// Draws the view's layer tree into the current image context (or `context`).
    bool drawHierarchy(CGRect rect, bool afterScreenUpdates);
    void renderInContext(coregraphics::CGContext& context);

    // Hit testing.
    virtual bool pointInside(CGPoint point) const;
    /// The deepest visible, interactive, opaque enough descendant containing the point.
    virtual UIViewPtr hitTest(CGPoint point);

    // Animation.
    static void animate(foundation::TimeInterval duration, foundation::UniqueFunction<void()> animations,
                        foundation::UniqueFunction<void(bool)> completion = nullptr);
    static void animate(foundation::TimeInterval duration, foundation::TimeInterval delay, unsigned long options,
                        foundation::UniqueFunction<void()> animations,
                        foundation::UniqueFunction<void(bool)> completion = nullptr);
    static void animateWithSpring(foundation::TimeInterval duration, foundation::TimeInterval delay,
                                  CGFloat dampingRatio, CGFloat initialSpringVelocity, unsigned long options,
                                  foundation::UniqueFunction<void()> animations,
                                  foundation::UniqueFunction<void(bool)> completion = nullptr);
    /// A transition of the whole view (cross-dissolve, flips) around changes made by the block.
    static void transition(const UIViewPtr& view, foundation::TimeInterval duration, unsigned long options,
                           foundation::UniqueFunction<void()> animations,
                           foundation::UniqueFunction<void(bool)> completion = nullptr);
    static void performWithoutAnimation(foundation::UniqueFunction<void()> actions);
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);

    /// The view as a shared pointer (views always live in one).
    UIViewPtr sharedView() const;

protected:
    /// Controls of one size (switches, steppers) keep it whatever frame or bounds they are
    /// given, at the given origin, and hug it against the layout's slack.
    void keepFixedSize(CGSize size);
    /// Lays out this view now: the resolver, then layoutSubviews.
    void runLayout();
    /// Called when traits may have changed (moves, overrides): refreshes the
    /// layer's colours and tells each view of the subtree whose traits changed.
    void propagateTraitChange();
    /// Called when the view joins a superview: tells each view of the subtree whose tint colour
    /// (its own or inherited) differs from the one it last had, as a tint change does.
    void propagateTintChange();
    /// Redraws when the bounds change size and the content mode asks for it.
    virtual void boundsDidChangeSize() {}
    virtual void contentModeDidChange() {}
    /// After the layer took the background colour again: views that paint their layer
    /// themselves (an effect view's wash) paint it anew.
    virtual void layerColorsDidRefresh() {}

private:
    /// A subview was hidden or shown (a stack view arranges again).
    virtual void subviewHiddenDidChange(const UIView&) {}
    friend class UIWindow;
    friend class UIViewController;
    friend class NSLayoutConstraint;
    friend void displayViewTree(UIView& view);
    friend void layoutViewTree(UIView& view);
    struct LayerDelegate;

    NSLayoutItem item() const;
    /// Marks for layout what a change to `constraint` can move (see constraints()).
    static void invalidateLayoutForConstraint(const NSLayoutConstraint& constraint);
    /// Marks the superview, and above it each superview whose size may follow this view's.
    void invalidateLayoutOfPlacingViews();
    void insertSubviewChecked(const UIViewPtr& view, std::size_t index);
    void moveToWindow(const std::shared_ptr<UIWindow>& oldWindow, const std::shared_ptr<UIWindow>& newWindow);
    void autoresizeSubviews(CGSize oldSize);
    void animateKeyPath(const char* keyPath, const quartzcore::CAValue& from);
    /// The safe part of this view, in window coordinates (its superview's, cut by its controller's insets).
    CGRect safeRectInWindow(const UIView& window) const;
    /// The safe part of this view whose superview's safe part is `superviewSafe` (window coordinates);
    /// `rect` is this view's bounds in the window's coordinates.
    CGRect safeRectWithin(const CGRect& rect, const CGRect& superviewSafe) const;
    /// The root of this view's tree when that root is a window.
    const UIView* windowView() const;
    /// Tells the view and its controller when the safe area changed since the last pass.
    void noteSafeAreaChange();
    void noteSafeAreaChange(UIEdgeInsets insets);
    /// Lays out this view and its subviews as layoutViewTree does; `superviewSafe` is the safe part of
    /// the superview of this view in `window`, when the walk knows it.
    void layoutTree(const UIView* window, const std::optional<CGRect>& superviewSafe);
    UIEdgeInsets lastSafeAreaInsets_{};
    /// Frames of the constrained subviews for `parentBounds`; with fitting
    /// axes, the far edges of those axes are left open and their extent is
    /// written to `fittedSize`: what is tied to them above `fittingPriority`
    /// gives it. Reports unusable forms when `report`.
    std::vector<std::pair<UIView*, CGRect>> computeConstraintFrames(
        CGRect parentBounds, unsigned fittingAxes, CGSize* fittedSize, bool report,
        UILayoutPriority fittingPriority = UILayoutPriorityFittingSizeLevel) const;
    void refreshLayerColors();
    void displayIfNeeded();

    std::shared_ptr<quartzcore::CALayer> layer_;
    std::shared_ptr<LayerDelegate> layerDelegate_;
    // The controller whose root view this is: the next responder, told of window moves and layout.
    std::weak_ptr<detail::UIViewControllerHost> viewController_;
    // Set in a window: this view is the root of a window's tree.
    detail::UIWindowHost* windowHost_ = nullptr;
    std::weak_ptr<UIView> superview_;
    std::vector<UIViewPtr> subviews_;
    bool hidden_ = false;
    CGFloat alpha_ = 1;
    bool opaque_ = true;
    std::optional<UIColor> backgroundColor_;
    std::optional<UIColor> tintColor_;
    UIViewContentMode contentMode_ = UIViewContentMode::scaleToFill;
    UISemanticContentAttribute semanticContentAttribute_ = UISemanticContentAttribute::unspecified;
    bool userInteractionEnabled_ = true;
    long tag_ = 0;
    bool floatsOverContent_ = false;
    bool mayTruncate_ = false;
    std::optional<std::string> accessibilityIdentifier_;
    std::optional<std::string> accessibilityLabel_;
    std::optional<std::string> accessibilityHint_;
    std::optional<std::string> accessibilityValue_;

protected:
    /// Whether isAccessibilityElement / accessibilityTraits were set (kinds use their own defaults otherwise).
    std::optional<bool> accessibilityElement_;
    std::optional<unsigned long long> accessibilityTraits_;

private:
    bool accessibilityViewIsModal_ = false;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    UIUserInterfaceStyle overrideStyle_ = UIUserInterfaceStyle::unspecified;
    bool needsLayout_ = true;
    bool needsDisplay_ = false;
    std::size_t setNeedsDisplayCount_ = 0;
    unsigned autoresizingMask_ = UIViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool translatesAutoresizing_ = true;
    UILayoutPriority hugging_[2] = {UILayoutPriorityDefaultLow, UILayoutPriorityDefaultLow};
    UILayoutPriority compression_[2] = {UILayoutPriorityDefaultHigh, UILayoutPriorityDefaultHigh};
    std::optional<CGSize> fixedSize_;
    std::vector<NSLayoutConstraintPtr> constraints_;
    std::optional<UITraitCollection> lastTraits_;
    std::optional<UIColor> lastTint_;
    mutable std::shared_ptr<UILayoutGuide> safeAreaGuide_;
    mutable std::shared_ptr<UILayoutGuide> marginsGuide_;
    mutable std::shared_ptr<UILayoutGuide> keyboardGuide_;
    UIEdgeInsets layoutMargins_{8, 8, 8, 8};
};

/// The UI work still pending: queued layout and display passes, running
/// animations and transitions, and delayed UI work registered by other parts.
std::size_t pendingUIWork();

namespace detail {
/// Other UI parts (transitions, delayed performs) count their work here while it is pending.
void beginUIWork();
void endUIWork();
}  // namespace detail

/// A screen's delayed perform (the platform's perform-after-delay on the main run loop): `block`
/// runs on the main thread after `seconds` of clock uptime, and until it has run it counts as
/// pending UI work, so that settling waits for it.
void performAfterDelay(foundation::TimeInterval seconds, foundation::UniqueFunction<void()> block);

/// Advances the manual clock deadline by deadline while UI work is pending,
/// running the main queue at each step, for at most `limit` seconds of clock
/// time; answers whether everything settled. With the system clock it serves
/// the main run loop instead, for at most `limit` seconds of real time.
bool settle(foundation::TimeInterval limit = 10);

}  // namespace uikit
