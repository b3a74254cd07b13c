/*
 * Implements the view tree on top of layers: geometry, parent and child links, inherited tint and
 * traits, constraints, safe areas, drawing and hit testing. Changes set the needsLayout_ and
 * needsDisplay_ flags, and for a view in a window they schedule one shared pass on the main queue.
 * That pass lays out the visible windows from the top down, then displays them. Moving a view
 * between parents runs its callbacks in a fixed order and hands window, trait and tint changes
 * down the subtree. Views must be owned by a shared_ptr, and the tree must be changed on the main
 * thread.
 */
#include "Platform/UIKit/UIView.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/UIKit/UIGraphics.hpp"
#include "Platform/UIKit/UIKeyboard.hpp"
#include "Platform/UIKit/UILayoutGuideInternal.hpp"
#include "Platform/UIKit/UIViewHostInternal.hpp"

namespace uikit {

using quartzcore::CAValue;

// ---- passes and pending work ----

namespace {

struct UIPasses {
    // True from the moment a pass is queued until it starts running.
    bool scheduled = false;
    // Delayed blocks begun but not yet finished; pendingUIWork() adds them to its total.
    std::size_t registeredWork = 0;
};

UIPasses& passes() {
    static auto* p = new UIPasses();
    return *p;
}

void runPasses() {
    // Cleared before the work, so a view that asks for layout or display during the pass gets a
    // new pass queued.
    passes().scheduled = false;
    // Layout covers every visible window before display starts, because a size change in layout
    // can mark views for redrawing. The window list is fetched again for display, as layout
    // callbacks may have shown or hidden one.
    for (const auto& window : detail::visibleWindowViews()) layoutViewTree(*window);
    for (const auto& window : detail::visibleWindowViews()) displayViewTree(*window);
}

void schedulePasses() {
    // Requests made before the pass runs share it: ten setNeedsLayout() calls in one turn queue
    // one block.
    if (passes().scheduled) return;
    passes().scheduled = true;
    foundation::DispatchQueue::main()->async([] { runPasses(); });
}

}  // namespace

// Starts without a carried safe rectangle, so the top view works out its own insets from the
// window down.
void layoutViewTree(UIView& view) { view.layoutTree(view.windowView(), std::nullopt); }

// A view's safe part is its superview's cut by its own insets: the walk hands each view its
// superview's, so no view climbs to the window again for its own. A view moved during the walk
// (by a layout or a safe-area callback) finds its own from the window up, as a lone pass would.
void UIView::layoutTree(const UIView* window, const std::optional<CGRect>& superviewSafe) {
    // The shortcut needs a window, a view below it and the superview's safe rectangle; otherwise
    // the insets are computed the long way.
    const bool carried = window && window != this && superviewSafe;
    // Kept just to compare with the superview after the callbacks, and not dereferenced.
    const UIView* const parent = superview_.lock().get();
    // A lambda because the rectangle is needed again after layout, when the view's bounds or bar
    // insets may have changed.
    auto safeRect = [&] {
        return safeRectWithin(convertRectToView(bounds(), window->sharedView()), *superviewSafe);
    };
    if (carried) {
        // Both rectangles are in window coordinates and their gaps are the insets. A view spanning
        // y 0 to 800 with a safe part from 50 to 770 gets top 50 and bottom 30. Negative gaps
        // become 0.
        const auto rect = convertRectToView(bounds(), window->sharedView());
        const auto safe = safeRectWithin(rect, *superviewSafe);
        noteSafeAreaChange({std::max<CGFloat>(0, safe.minY() - rect.minY()),
                            std::max<CGFloat>(0, safe.minX() - rect.minX()),
                            std::max<CGFloat>(0, rect.maxY() - safe.maxY()),
                            std::max<CGFloat>(0, rect.maxX() - safe.maxX())});
    } else {
        noteSafeAreaChange();
    }
    // Runs after the safe-area notice, so layout code sees the new insets and a setNeedsLayout()
    // made in that callback is served in this visit.
    if (needsLayout_) runLayout();
    // The children's superview safe part, as it is once this view is laid out.
    std::optional<CGRect> childrenSafe;
    const UIView* childrenWindow = window;
    // A callback moved this view elsewhere, so the window is looked up again and the children get
    // no carried rectangle; each then finds its own.
    if (superview_.lock().get() != parent) {
        childrenWindow = windowView();
    } else if (window && window != this) {
        childrenSafe = carried ? safeRect() : safeRectInWindow(*window);
    } else if (window == this) {
        childrenSafe = UIEdgeInsetsInsetRect(bounds(), safeAreaInsets());
    }
    // Copied because layout callbacks may add or remove subviews; the copy also keeps the children
    // alive during the walk.
    auto children = subviews_;
    for (const auto& child : children) {
        // A child that a sibling's callback moved away is still laid out, but from its present
        // window instead of this one.
        if (child->superview_.lock().get() == this)
            child->layoutTree(childrenWindow, childrenSafe);
        else
            child->layoutTree(child->windowView(), std::nullopt);
    }
}

void displayViewTree(UIView& view) {
    // Draws the parent before its children, and walks a copy of the list because draw code may
    // change the subviews.
    view.displayIfNeeded();
    auto children = view.subviews_;
    for (const auto& child : children) displayViewTree(*child);
}

std::size_t pendingUIWork() {
    // A queued pass counts as one, next to the delayed blocks and the running animations. Zero
    // means the interface is at rest, which is what settle() waits for.
    return (passes().scheduled ? 1 : 0) + passes().registeredWork + quartzcore::runningAnimationCount();
}

void performAfterDelay(foundation::TimeInterval seconds, foundation::UniqueFunction<void()> block) {
    foundation::dispatchPreconditionOnMain("uikit::performAfterDelay");
    // Counted from now until the block has run, so settle() waits through the delay as well as the
    // block.
    detail::beginUIWork();
    foundation::RunLoop::main().performAfter(seconds, [block = std::move(block)]() mutable {
        // An empty block still reaches endUIWork(), which keeps the count balanced.
        if (block) block();
        detail::endUIWork();
    });
}

namespace detail {
void beginUIWork() { ++passes().registeredWork; }
void endUIWork() {
    // The count is unsigned, so an unmatched end must not take it below zero, where it would wrap
    // to a huge number and settle() would not finish.
    if (passes().registeredWork > 0) --passes().registeredWork;
}
}  // namespace detail

bool settle(foundation::TimeInterval limit) {
    foundation::dispatchPreconditionOnMain("uikit::settle");
    // With a real clock the run loop simply runs until the work is gone or the limit passes. With
    // a manual clock time stands still, so this function has to move it.
    auto* manual = dynamic_cast<foundation::ManualClock*>(&foundation::Clock::current());
    if (!manual) {
        return foundation::RunLoop::main().runUntil([] { return pendingUIWork() == 0; }, limit);
    }
    const auto end = manual->uptime() + std::max<foundation::TimeInterval>(0, limit);
    // Advancing by zero gives work that is already due a chance to run before any time passes.
    manual->advance(0);
    while (pendingUIWork() > 0) {
        auto next = foundation::detail::nextDeadline();
        // Jumps from deadline to deadline and gives up when none is left or the next lies past the
        // end. From uptime 10 with limit 1 the end is 11: a deadline at 10.25 advances the clock
        // by 0.25, while one at 11.5 returns false without moving it.
        if (!next || *next > end) return false;
        manual->advance(std::max<foundation::TimeInterval>(0, *next - manual->uptime()));
    }
    return true;
}

// ---- the layer delegate ----

struct UIView::LayerDelegate : quartzcore::CALayerDelegate {
    explicit LayerDelegate(UIView* owner) : view(owner) {}
    void drawLayer(quartzcore::CALayer&, coregraphics::CGContext& context) override {
        // Makes the view's traits and the layer's context current for the length of draw(), so
        // dynamic colours and UIGraphicsGetCurrentContext() work inside it. Both are put back when
        // the scopes end.
        UITraitCollectionCurrentScope traits(view->traitCollection());
        UIGraphicsContextScope scope(context);
        view->draw(view->bounds());
    }
    UIView* view;  // the delegate lives and dies with its view
};

UIView::UIView() : UIView(CGRect{}) {}

UIView::UIView(CGRect frame)
    : layer_(quartzcore::CALayer::layer()), layerDelegate_(std::make_shared<LayerDelegate>(this)) {
    foundation::dispatchPreconditionOnMain("UIView.init");
    layer_->setDelegate(layerDelegate_);
    // Sets the layer directly instead of calling setFrame(), so construction starts no animation
    // and marks nothing for layout.
    layer_->setFrame(frame);
}

UIView::~UIView() {
    // A child held elsewhere can outlive this view; it then becomes the root of its own tree.
    for (const auto& child : subviews_) child->superview_.reset();
}

UIViewPtr UIView::sharedView() const {
    // Needs an existing shared_ptr owner, so it must not be called from a constructor, where
    // shared_from_this() throws.
    return std::static_pointer_cast<UIView>(const_cast<UIView*>(this)->shared_from_this());
}

NSLayoutItem UIView::item() const { return NSLayoutItem{sharedView(), {}}; }

// ---- geometry ----

CGRect UIView::frame() const { return layer_->frame(); }
CGRect UIView::bounds() const { return layer_->bounds(); }
CGPoint UIView::center() const { return layer_->position(); }
CGAffineTransform UIView::transform() const { return layer_->affineTransform(); }

void UIView::setFrame(CGRect frame) {
    foundation::dispatchPreconditionOnMain("UIView.setFrame");
    // The old values are read before the layer changes. Animations start from the presentation
    // values, what is on screen now, so a new animation can take over smoothly from a running one.
    auto oldBounds = layer_->bounds();
    auto oldPosition = layer_->presentationValueForKeyPath("position");
    auto oldBoundsValue = layer_->presentationValueForKeyPath("bounds");
    auto f = frame.standardized();
    // A fixed size wins over the requested one; the frame's origin is still honoured.
    if (fixedSize_) f.size = *fixedSize_;
    if (layer_->affineTransform().isIdentity()) {
        layer_->setFrame(f);
    } else {
        // Under a transform only the position moves and the bounds keep their size. A frame at
        // (10, 20) sized 100 by 40 puts the center at (60, 40).
        layer_->setPosition({f.midX(), f.midY()});
    }
    if (!(layer_->position() == std::get<CGPoint>(oldPosition))) animateKeyPath("position", oldPosition);
    if (!(layer_->bounds() == oldBounds)) {
        animateKeyPath("bounds", oldBoundsValue);
        if (!(layer_->bounds().size == oldBounds.size)) {
            // Runs after the layer has its new bounds, because autoresizeSubviews() reads the new
            // size from bounds() and needs the old one handed in.
            autoresizeSubviews(oldBounds.size);
            setNeedsLayout();
            boundsDidChangeSize();
            if (contentMode_ == UIViewContentMode::redraw) setNeedsDisplay();
        }
    }
}

void UIView::setBounds(CGRect bounds) {
    foundation::dispatchPreconditionOnMain("UIView.setBounds");
    auto old = layer_->bounds();
    auto oldValue = layer_->presentationValueForKeyPath("bounds");
    if (fixedSize_) bounds.size = *fixedSize_;
    layer_->setBounds(bounds);
    // The requested rectangle already holds the fixed size here, so a call that asks for another
    // size but changes nothing else ends at this point.
    if (old == bounds) return;
    animateKeyPath("bounds", oldValue);
    // Moving just the bounds origin, as scrolling does, shifts the content without autoresizing,
    // layout or a redraw.
    if (!(old.size == bounds.size)) {
        autoresizeSubviews(old.size);
        setNeedsLayout();
        boundsDidChangeSize();
        if (contentMode_ == UIViewContentMode::redraw) setNeedsDisplay();
    }
}

void UIView::setCenter(CGPoint center) {
    foundation::dispatchPreconditionOnMain("UIView.setCenter");
    auto old = layer_->presentationValueForKeyPath("position");
    layer_->setPosition(center);
    // Compared with the presentation value, so setting the center to where the view already
    // appears starts no animation.
    if (!(std::get<CGPoint>(old) == center)) animateKeyPath("position", old);
}

void UIView::setTransform(CGAffineTransform transform) {
    foundation::dispatchPreconditionOnMain("UIView.setTransform");
    auto old = layer_->presentationValueForKeyPath("transform");
    layer_->setAffineTransform(transform);
    if (!(std::get<CGAffineTransform>(old) == transform)) animateKeyPath("transform", old);
}

namespace {

// Through a view's center and transform, as the platform maps coordinates.
CGPoint pointToSuperview(const UIView& v, CGPoint p) {
    // The transform acts around the middle of the bounds, which lands on the center. With bounds
    // 100 by 40 at the origin, center (60, 40) and no transform, point (10, 5) becomes (-40, -15)
    // from the middle and (20, 25) in the superview.
    auto b = v.bounds();
    CGPoint local{p.x - b.midX(), p.y - b.midY()};
    auto t = v.transform().apply(local);
    return {v.center().x + t.x, v.center().y + t.y};
}

CGPoint pointFromSuperview(const UIView& v, CGPoint p) {
    // The exact reverse of pointToSuperview(): subtract the center, undo the transform, add the
    // middle of the bounds. The point (20, 25) of that example comes back as (10, 5). The
    // transform must be invertible for this to hold.
    auto b = v.bounds();
    CGPoint local{p.x - v.center().x, p.y - v.center().y};
    auto t = v.transform().inverted().apply(local);
    return {t.x + b.midX(), t.y + b.midY()};
}

CGPoint pointToRoot(const UIView& v, CGPoint p) {
    // The root's own center and transform are not applied, so the result is in the root's bounds
    // coordinates.
    const UIView* view = &v;
    while (auto parent = view->superview()) {
        p = pointToSuperview(*view, p);
        view = parent.get();
    }
    return p;
}

CGPoint pointFromRoot(const UIView& v, CGPoint p) {
    // The chain is gathered upward but applied from the outermost view inward, since each step
    // expects a point in its superview's coordinates. The root itself is left out, as in
    // pointToRoot().
    std::vector<const UIView*> chain;
    for (const UIView* view = &v; view->superview(); view = view->superview().get()) chain.push_back(view);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = pointFromSuperview(**it, p);
    return p;
}

// A rectangle's two corners through the same walk, each view's geometry read once for both
// (a layout pass converts every view's bounds to its window); the same arithmetic per point.
void cornersToRoot(const UIView& v, CGPoint& a, CGPoint& b) {
    const UIView* view = &v;
    while (auto parent = view->superview()) {
        const auto bounds = view->bounds();
        const auto center = view->center();
        const auto transform = view->transform();
        // Both corners go through this view's geometry before the walk climbs, so they stay in the
        // same coordinate space.
        for (CGPoint* p : {&a, &b}) {
            auto t = transform.apply(CGPoint{p->x - bounds.midX(), p->y - bounds.midY()});
            *p = {center.x + t.x, center.y + t.y};
        }
        view = parent.get();
    }
}

void cornersFromRoot(const UIView& v, CGPoint& a, CGPoint& b) {
    std::vector<const UIView*> chain;
    for (const UIView* view = &v; view->superview(); view = view->superview().get()) chain.push_back(view);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const auto bounds = (*it)->bounds();
        const auto center = (*it)->center();
        // The inverse is computed once per view and shared by both corners.
        const auto inverse = (*it)->transform().inverted();
        for (CGPoint* p : {&a, &b}) {
            auto t = inverse.apply(CGPoint{p->x - center.x, p->y - center.y});
            *p = {t.x + bounds.midX(), t.y + bounds.midY()};
        }
    }
}

}  // namespace

CGPoint UIView::convertPointToView(CGPoint point, const UIViewPtr& view) const {
    // Goes through root coordinates; a null view means those coordinates themselves. The two roots
    // are not compared, so the answer is meaningful when both views share a root or their roots
    // share a coordinate space.
    auto root = pointToRoot(*this, point);
    return view ? pointFromRoot(*view, root) : root;
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIViewPtr& view) const {
    auto root = view ? pointToRoot(*view, point) : point;
    return pointFromRoot(*this, root);
}

CGRect UIView::convertRectToView(CGRect rect, const UIViewPtr& view) const {
    CGPoint a{rect.minX(), rect.minY()}, b{rect.maxX(), rect.maxY()};
    cornersToRoot(*this, a, b);
    if (view) cornersFromRoot(*view, a, b);
    // A half turn sends the first corner past the second, which makes the size negative;
    // standardized() turns it back into a rectangle with a positive size.
    return CGRect{a, CGSize{b.x - a.x, b.y - a.y}}.standardized();
}

CGRect UIView::convertRectFromView(CGRect rect, const UIViewPtr& view) const {
    CGPoint a{rect.minX(), rect.minY()}, b{rect.maxX(), rect.maxY()};
    if (view) cornersToRoot(*view, a, b);
    cornersFromRoot(*this, a, b);
    return CGRect{a, CGSize{b.x - a.x, b.y - a.y}}.standardized();
}

// ---- the tree ----

const UIView* UIView::windowView() const {
    const UIView* view = this;
    while (auto parent = view->superview()) view = parent.get();
    // A root without a window host is a detached tree, and gives null. Layout, traits and safe
    // areas use this to tell whether a view is on a window.
    return view->windowHost_ ? view : nullptr;
}

std::shared_ptr<UIWindow> UIView::window() const {
    auto* root = windowView();
    return root ? root->windowHost_->hostWindow() : nullptr;
}

std::shared_ptr<UIWindow> UIView::responderWindow() const { return window(); }

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    // A controller's root view passes events to its controller before its superview.
    if (auto controller = viewController_.lock()) return controller->hostResponder();
    return superview();
}

void UIView::addSubview(const UIViewPtr& view) { insertSubviewChecked(view, subviews_.size()); }

void UIView::insertSubviewAtIndex(const UIViewPtr& view, std::size_t index) { insertSubviewChecked(view, index); }

void UIView::insertSubviewBelowSubview(const UIViewPtr& view, const UIViewPtr& sibling) {
    // When the sibling is not a subview here, the view goes on top instead of being refused.
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    insertSubviewChecked(view,
                         it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()));
}

void UIView::insertSubviewAboveSubview(const UIViewPtr& view, const UIViewPtr& sibling) {
    auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    insertSubviewChecked(
        view, it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void UIView::insertSubviewChecked(const UIViewPtr& view, std::size_t index) {
    foundation::dispatchPreconditionOnMain("UIView.addSubview");
    // Refuses null, the view itself and its own ancestors: putting an ancestor inside its
    // descendant would close a loop, and the walks up the superviews would not end.
    if (!view || view.get() == this || isDescendantOfView(*view)) return;
    // Holds the view through the move. The old parent's list may own the last reference, and the
    // argument may refer to an entry of the list that is erased below.
    auto keep = view;
    auto oldWindow = view->window();
    auto self = sharedView();
    if (view->superview().get() == this) {
        // Only the order changes.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        auto at = static_cast<std::size_t>(it - subviews_.begin());
        subviews_.erase(it);
        // Erasing shifts the later entries down by one. Moving A to index 3 in [A, B, C] leaves
        // [B, C], the index becomes 2 and the result is [B, C, A].
        if (at < index) --index;
        index = std::min(index, subviews_.size());
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
        std::size_t layerIndex = 0;
        // The nearest subview below that has a layer here decides the place, since later turns
        // overwrite earlier ones. With none below, the layer goes to the bottom.
        for (std::size_t i = 0; i < index; ++i) {
            auto& sub = layer_->sublayers();
            auto pos = std::find(sub.begin(), sub.end(), subviews_[i]->layer_);
            if (pos != sub.end()) layerIndex = static_cast<std::size_t>(pos - sub.begin()) + 1;
        }
        layer_->insertSublayer(keep->layer_, layerIndex);
        // A reorder changes neither superview nor window, so it runs no move callbacks and asks
        // for no layout.
        return;
    }
    // Announced while the view is still in its old place, so the callback can look at the
    // superview it is leaving.
    view->willMoveToSuperview(self);
    if (auto old = view->superview()) {
        old->willRemoveSubview(view);
        auto& list = old->subviews_;
        list.erase(std::remove(list.begin(), list.end(), view), list.end());
    }
    // Clamped after the callbacks and the removal, either of which may have shortened this list.
    index = std::min(index, subviews_.size());
    // The layer goes just above the layer of the subview below it, so sublayers
    // the code added itself keep their place.
    std::size_t layerIndex = 0;
    if (index > 0) {
        auto& sub = layer_->sublayers();
        auto pos = std::find(sub.begin(), sub.end(), subviews_[index - 1]->layer_);
        // If the neighbour's layer is not among the sublayers, the new layer goes on top.
        layerIndex = pos == sub.end() ? sub.size() : static_cast<std::size_t>(pos - sub.begin()) + 1;
    }
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    // The link is set before the window, tint and superview callbacks, so window(), inherited tint
    // and traits already answer for the new place.
    keep->superview_ = self;
    layer_->insertSublayer(keep->layer_, layerIndex);
    auto newWindow = window();
    // Window first, then tint, then the view's own notice and last the parent's, so
    // didMoveToSuperview() runs with window and tint already settled.
    keep->moveToWindow(oldWindow, newWindow);
    keep->propagateTintChange();
    keep->didMoveToSuperview();
    didAddSubview(keep);
    setNeedsLayout();
}

void UIView::bringSubviewToFront(const UIViewPtr& view) {
    // Passing the full size as the index is enough, as the reorder branch lowers it by one after
    // taking the view out.
    if (view && view->superview().get() == this) insertSubviewChecked(view, subviews_.size());
}

void UIView::sendSubviewToBack(const UIViewPtr& view) {
    if (view && view->superview().get() == this) insertSubviewChecked(view, 0);
}

namespace {
bool constraintNames(const NSLayoutConstraint& c, const UIView& root) {
    // True when either side belongs to the root or something under it. A side without an owning
    // view, such as the missing second item of a constant constraint, is skipped.
    for (const auto* item : {&c.firstItem(), &c.secondItem()}) {
        auto owner = item->owningView();
        if (owner && (owner.get() == &root || owner->isDescendantOfView(root))) return true;
    }
    return false;
}
}  // namespace

void UIView::removeFromSuperview() {
    foundation::dispatchPreconditionOnMain("UIView.removeFromSuperview");
    auto parent = superview();
    if (!parent) return;
    // The parent's list may hold the last reference; this one keeps the view alive until its
    // callbacks are done.
    auto keep = sharedView();
    auto oldWindow = window();
    willMoveToSuperview(nullptr);
    parent->willRemoveSubview(keep);
    // Drops constraints held above that reach into this subtree; those held inside it stay and
    // work again when it is re-added. This happens while the view is still attached, because
    // removeConstraint() climbs the superviews to mark them for layout.
    for (auto ancestor = parent; ancestor; ancestor = ancestor->superview()) {
        // A copy, since removeConstraint() erases from the list being searched.
        auto held = ancestor->constraints_;
        for (const auto& c : held) {
            if (constraintNames(*c, *this)) ancestor->removeConstraint(c);
        }
    }
    auto& list = parent->subviews_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    superview_.reset();
    layer_->removeFromSuperlayer();
    moveToWindow(oldWindow, nullptr);
    didMoveToSuperview();
    parent->setNeedsLayout();
}

void UIView::moveToWindow(const std::shared_ptr<UIWindow>& oldWindow, const std::shared_ptr<UIWindow>& newWindow) {
    // A first responder leaving its window stops being one.
    if (!newWindow && oldWindow && isFirstResponder()) endEditing(true);
    if (oldWindow != newWindow) {
        // The will-callback runs from the parent down and the did-callback from the leaves up, so
        // a parent's didMoveToWindow() finds its subtree already moved. Lists are copied because
        // these callbacks may change them.
        willMoveToWindow(newWindow);
        for (const auto& child : std::vector<UIViewPtr>(subviews_)) child->moveToWindow(oldWindow, newWindow);
        didMoveToWindow();
        if (auto controller = viewController_.lock()) controller->hostedViewDidMoveToWindow(newWindow != nullptr);
    }
    if (newWindow) {
        // Runs even when the window is the same, because a new superview may bring a different
        // style override.
        propagateTraitChange();
        // A detached view just keeps its flags, so the pass they call for is scheduled on arrival.
        if (needsLayout_) schedulePasses();
        if (needsDisplay_) schedulePasses();
    }
}

bool UIView::isDescendantOfView(const UIView& view) const {
    // A view counts as its own descendant, which the checks for insertion and editing rely on.
    for (const UIView* v = this; v; v = v->superview().get()) {
        if (v == &view) return true;
    }
    return false;
}

UIViewPtr UIView::viewWithTag(long tag) {
    // Searches depth first with this view ahead of its children, so with duplicate tags the first
    // in that order wins.
    if (tag_ == tag) return sharedView();
    for (const auto& child : subviews_) {
        if (auto found = child->viewWithTag(tag)) return found;
    }
    return nullptr;
}

// ---- responders ----

bool UIView::endEditing(bool force) {
    foundation::dispatchPreconditionOnMain("UIView.endEditing");
    auto first = currentFirstResponder();
    auto* view = dynamic_cast<UIView*>(first.get());
    // With no first responder, or one outside this subtree, there is nothing to end and the answer
    // is true.
    if (!view || !view->isDescendantOfView(*this)) return true;
    bool resigned = force ? detail::resignFirstResponderForcibly(*first) : first->resignFirstResponder();
    // Resigning may report success while the responder is still first, so both are checked.
    return resigned && !first->isFirstResponder();
}

// ---- appearance ----

void UIView::setHidden(bool hidden) {
    foundation::dispatchPreconditionOnMain("UIView.setHidden");
    // A window's root view hands the request to its host and leaves its own flag alone.
    if (windowHost_) {
        windowHost_->setHostHidden(hidden);
        return;
    }
    // Compared before the assignment; the parent hears of a real change, not of a repeated value.
    const bool changed = hidden_ != hidden;
    hidden_ = hidden;
    layer_->setHidden(hidden);
    if (auto parent = superview(); parent && changed) parent->subviewHiddenDidChange(*this);
}

void UIView::setAlpha(CGFloat alpha) {
    foundation::dispatchPreconditionOnMain("UIView.setAlpha");
    auto old = layer_->presentationValueForKeyPath("opacity");
    alpha_ = std::clamp<CGFloat>(alpha, 0, 1);
    layer_->setOpacity(static_cast<float>(alpha_));
    // Compared with the layer's own opacity, not alpha_: 0.1 rounds when stored as a float, and
    // comparing that with the unrounded number would look like a change.
    if (std::get<double>(old) != static_cast<double>(layer_->opacity())) animateKeyPath("opacity", old);
}

void UIView::setBackgroundColor(std::optional<UIColor> color) {
    foundation::dispatchPreconditionOnMain("UIView.setBackgroundColor");
    auto old = layer_->presentationValueForKeyPath("backgroundColor");
    backgroundColor_ = std::move(color);
    refreshLayerColors();
    // Animates between two colours. Going to or from no colour happens at once, as one end is
    // missing.
    if (!std::holds_alternative<std::monostate>(old) && layer_->backgroundColor()) {
        animateKeyPath("backgroundColor", old);
    }
}

void UIView::refreshLayerColors() {
    if (backgroundColor_) {
        // The layer holds fixed components, not a dynamic colour, so this must run again when the
        // traits change; propagateTraitChange() does that.
        auto resolved = backgroundColor_->resolvedColor(traitCollection());
        layer_->setBackgroundColor(
            coregraphics::CGColor{resolved.red(), resolved.green(), resolved.blue(), resolved.alpha()});
    } else {
        layer_->setBackgroundColor(std::nullopt);
    }
    layerColorsDidRefresh();
}

UIColor UIView::tintColor() const {
    // The nearest view with its own tint wins, starting with this one; without any, the default is
    // system blue.
    for (const UIView* v = this; v; v = v->superview().get()) {
        if (v->tintColor_) return *v->tintColor_;
    }
    return UIColor::systemBlueColor();
}

void UIView::setTintColor(std::optional<UIColor> color) {
    foundation::dispatchPreconditionOnMain("UIView.setTintColor");
    tintColor_ = std::move(color);
    std::function<void(UIView&)> notify = [&](UIView& v) {
        v.lastTint_ = v.tintColor();
        v.tintColorDidChange();
        for (const auto& child : v.subviews_) {
            // A child with its own tint shields its whole subtree, because nothing below it
            // inherits from here.
            if (!child->tintColor_) notify(*child);
        }
    };
    notify(*this);
}

void UIView::propagateTintChange() {
    // A view that has never been told its tint drew with its own or the default one.
    auto before = lastTint_.value_or(tintColor_.value_or(UIColor::systemBlueColor()));
    auto now = tintColor();
    // Stored before the callback, so a nested call during it compares with the new tint and does
    // not report the same change twice.
    lastTint_ = now;
    if (!(before == now)) tintColorDidChange();
    for (const auto& child : std::vector<UIViewPtr>(subviews_)) {
        if (!child->tintColor_) child->propagateTintChange();
    }
}

bool UIView::clipsToBounds() const { return layer_->masksToBounds(); }

void UIView::setClipsToBounds(bool clips) {
    foundation::dispatchPreconditionOnMain("UIView.setClipsToBounds");
    layer_->setMasksToBounds(clips);
}

void UIView::setContentMode(UIViewContentMode mode) {
    foundation::dispatchPreconditionOnMain("UIView.setContentMode");
    // Stores the mode before the hook runs, so an override reads the new one.
    contentMode_ = mode;
    contentModeDidChange();
}

void UIView::setAccessibilityIdentifier(std::optional<std::string> identifier) {
    accessibilityIdentifier_ = std::move(identifier);
}
void UIView::setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }
void UIView::setAccessibilityHint(std::optional<std::string> hint) { accessibilityHint_ = std::move(hint); }
void UIView::setAccessibilityValue(std::optional<std::string> value) { accessibilityValue_ = std::move(value); }

// ---- traits ----

UITraitCollection UIView::traitCollection() const {
    // Scale, text size and size classes are the system's; just the style is overridden. The walk
    // starts at this view, so its own override beats those of its ancestors.
    auto traits = UITraitCollection::system();
    for (const UIView* v = this; v; v = v->superview().get()) {
        if (v->overrideStyle_ != UIUserInterfaceStyle::unspecified) {
            traits.userInterfaceStyle = v->overrideStyle_;
            break;
        }
    }
    return traits;
}

void UIView::setOverrideUserInterfaceStyle(UIUserInterfaceStyle style) {
    foundation::dispatchPreconditionOnMain("UIView.setOverrideUserInterfaceStyle");
    // Unspecified removes the override, and the style is inherited again.
    overrideStyle_ = style;
    propagateTraitChange();
}

void UIView::propagateTraitChange() {
    auto now = traitCollection();
    if (!lastTraits_ || !(*lastTraits_ == now)) {
        // A view that joins a window for the first time was set up with the traits of a view outside any
        // window: when the window's differ (a dark window), it hears of the change like any other.
        const bool firstJoin = !lastTraits_;
        std::optional<UITraitCollection> previous = lastTraits_;
        if (firstJoin) {
            previous = UITraitCollection::system();
            // The view's own override counts as known before it joined. In a light system, a view
            // overridden to dark that joins a window finds dark before and after and hears
            // nothing, while a plain view in a dark window hears light to dark.
            if (overrideStyle_ != UIUserInterfaceStyle::unspecified) previous->userInterfaceStyle = overrideStyle_;
        }
        // Stored before the callbacks, so a trait change they trigger is measured against the new
        // traits.
        lastTraits_ = now;
        // Colours are resolved on the first visit even when no change is reported.
        refreshLayerColors();
        if (!(*previous == now)) {
            traitCollectionDidChange(previous);
            // A controller hears of its root view's change, before the views below it.
            if (auto controller = viewController_.lock()) controller->hostedViewTraitCollectionDidChange(previous);
            setNeedsDisplay();
        }
    }
    // Children are visited even if nothing changed here, as one may have been added or given an
    // override since its last visit.
    for (const auto& child : std::vector<UIViewPtr>(subviews_)) child->propagateTraitChange();
}

// ---- layout ----

void UIView::setNeedsLayout() {
    foundation::dispatchPreconditionOnMain("UIView.setNeedsLayout");
    needsLayout_ = true;
    // Outside a window just the flag is kept; moveToWindow() schedules the pass later.
    if (window()) schedulePasses();
}

void UIView::layoutIfNeeded() {
    foundation::dispatchPreconditionOnMain("UIView.layoutIfNeeded");
    // Climbs as long as the direct superview also needs layout, since its layout may set this
    // view's frame. A superview that needs none ends the climb, even if a view further up needs
    // it. Everything below the starting view is then laid out at once.
    UIView* top = this;
    while (auto parent = top->superview()) {
        if (!parent->needsLayout_) break;
        top = parent.get();
    }
    layoutViewTree(*top);
}

void UIView::runLayout() {
    // Cleared first, so a setNeedsLayout() made during layout survives and asks for another round.
    needsLayout_ = false;
    auto controller = viewController_.lock();
    if (controller) controller->hostedViewLayoutWillRun();
    // Solved frames are applied before layoutSubviews(), so an override sees them and may adjust
    // them. Equal frames are skipped to spare the child needless work and animations.
    for (const auto& [child, frame] : computeConstraintFrames(bounds(), 0, nullptr, true)) {
        if (!(child->frame() == frame)) child->setFrame(frame);
    }
    layoutSubviews();
    if (controller) controller->hostedViewLayoutDidRun();
}

CGSize UIView::sizeThatFits(CGSize) const { return bounds().size; }

void UIView::sizeToFit() {
    // Keeps the frame's origin. With the default sizeThatFits(), which returns the present size,
    // nothing changes.
    auto size = sizeThatFits(bounds().size);
    auto f = frame();
    setFrame({f.origin, size});
}

void UIView::invalidateIntrinsicContentSize() {
    // The superview may place this view by its content size, this view must arrange its content
    // again, and the call below reaches constrained containers further up.
    if (auto parent = superview()) parent->setNeedsLayout();
    setNeedsLayout();
    invalidateLayoutOfPlacingViews();
}

void UIView::invalidateLayoutOfPlacingViews() {
    // A view the resolver places may change size with its content; so may each
    // constrained container above it, up to the first view whose frame is set in code.
    for (UIView* view = this; !view->translatesAutoresizing_;) {
        auto parent = view->superview();
        if (!parent) break;
        parent->setNeedsLayout();
        view = parent.get();
    }
}

void UIView::invalidateLayoutForConstraint(const NSLayoutConstraint& constraint) {
    // Marks the holder, which solves the constraint, and the views that place either item. The
    // holder must still be set here, which is why removeConstraint() clears it afterwards.
    if (auto holder = constraint.holder()) holder->setNeedsLayout();
    for (const auto* item : {&constraint.firstItem(), &constraint.secondItem()}) {
        if (auto view = item->owningView()) view->invalidateLayoutOfPlacingViews();
    }
}

CGSize UIView::systemLayoutSizeFittingSize(CGSize targetSize) const {
    return systemLayoutSizeFittingSize(targetSize, UILayoutPriorityFittingSizeLevel, UILayoutPriorityFittingSizeLevel);
}

void UIView::autoresizeSubviews(CGSize oldSize) {
    if (!autoresizesSubviews_) return;
    auto newSize = bounds().size;
    CGFloat dw = newSize.width - oldSize.width, dh = newSize.height - oldSize.height;
    for (const auto& child : std::vector<UIViewPtr>(subviews_)) {
        unsigned m = child->autoresizingMask_;
        // Children placed by constraints are left out, because the resolver sets their frames.
        if (m == UIViewAutoresizingNone || !child->translatesAutoresizing_) continue;
        auto f = child->frame();
        // The change is shared among the flexible parts in proportion to their sizes.
        auto share = [](CGFloat delta, bool a, bool b, bool c, CGFloat sa, CGFloat sb, CGFloat sc, CGFloat& da,
                        CGFloat& db) {
            // Say the width grows from 100 to 160 and a child has left 10, width 60 and right 30,
            // with flexible width and right margin. The flexible total is 90, so the width takes
            // 60 * 60 / 90 = 40 and the fixed left 0. The right margin gets the remaining 20
            // without being computed.
            CGFloat total = (a ? sa : 0) + (b ? sb : 0) + (c ? sc : 0);
            int count = int(a) + int(b) + int(c);
            da = db = 0;
            if (count == 0) return;
            // When the flexible parts have no size there is no proportion to follow, and dividing
            // by the total would fail, so they share equally: 60 over two parts gives 30 each.
            if (total <= 0) {
                da = a ? delta / count : 0;
                db = b ? delta / count : 0;
                return;
            }
            da = a ? delta * sa / total : 0;
            db = b ? delta * sb / total : 0;
        };
        CGFloat left = f.minX(), right = oldSize.width - f.maxX();
        CGFloat dLeft = 0, dWidth = 0;
        share(dw, m & UIViewAutoresizingFlexibleLeftMargin, m & UIViewAutoresizingFlexibleWidth,
              m & UIViewAutoresizingFlexibleRightMargin, left, f.width(), right, dLeft, dWidth);
        CGFloat top = f.minY(), bottom = oldSize.height - f.maxY();
        CGFloat dTop = 0, dHeight = 0;
        share(dh, m & UIViewAutoresizingFlexibleTopMargin, m & UIViewAutoresizingFlexibleHeight,
              m & UIViewAutoresizingFlexibleBottomMargin, top, f.height(), bottom, dTop, dHeight);
        // Shrinking stops at zero, so a strong reduction cannot give the child a negative size.
        child->setFrame({f.minX() + dLeft, f.minY() + dTop, std::max<CGFloat>(0, f.width() + dWidth),
                         std::max<CGFloat>(0, f.height() + dHeight)});
    }
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    translatesAutoresizing_ = translates;
    // The superview decides whether this view's frame comes from constraints or from code, so it
    // is the one laid out again.
    if (auto parent = superview()) parent->setNeedsLayout();
}

void UIView::keepFixedSize(CGSize size) {
    // Set before setFrame(), which swaps in the fixed size at once. Later setFrame() and
    // setBounds() calls keep to it as well.
    fixedSize_ = size;
    setFrame(frame());
    for (auto axis : {UILayoutConstraintAxis::horizontal, UILayoutConstraintAxis::vertical})
        setContentHuggingPriority(UILayoutPriorityDefaultHigh, axis);
}

UILayoutPriority UIView::contentHuggingPriority(UILayoutConstraintAxis axis) const {
    return hugging_[static_cast<int>(axis)];
}
void UIView::setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    // Stores the priority without asking for layout. The axis value is the array index, here and
    // in the three accessors around it.
    hugging_[static_cast<int>(axis)] = priority;
}
UILayoutPriority UIView::contentCompressionResistancePriority(UILayoutConstraintAxis axis) const {
    return compression_[static_cast<int>(axis)];
}
void UIView::setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    compression_[static_cast<int>(axis)] = priority;
}

void UIView::addConstraint(const NSLayoutConstraintPtr& constraint) {
    foundation::dispatchPreconditionOnMain("UIView.addConstraint");
    if (!constraint) return;
    // A constraint has one holder, so it leaves the old one first and is not solved twice.
    if (auto old = constraint->holder(); old && old.get() != this) old->removeConstraint(constraint);
    if (std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end()) {
        constraints_.push_back(constraint);
    }
    // Set before the invalidation, which looks up the holder to mark it. Adding a constraint
    // already held here just marks the layout again.
    constraint->holder_ = sharedView();
    invalidateLayoutForConstraint(*constraint);
}

void UIView::addConstraints(const std::vector<NSLayoutConstraintPtr>& constraints) {
    for (const auto& c : constraints) addConstraint(c);
}

void UIView::removeConstraint(const NSLayoutConstraintPtr& constraint) {
    foundation::dispatchPreconditionOnMain("UIView.removeConstraint");
    auto it = std::find(constraints_.begin(), constraints_.end(), constraint);
    // A constraint this view does not hold is left alone, along with its holder.
    if (it == constraints_.end()) return;
    constraints_.erase(it);
    invalidateLayoutForConstraint(*constraint);
    constraint->holder_.reset();
}

void UIView::removeConstraints(const std::vector<NSLayoutConstraintPtr>& constraints) {
    for (const auto& c : constraints) removeConstraint(c);
}

const std::shared_ptr<UILayoutGuide>& UIView::safeAreaLayoutGuide() const {
    // Made on first use and then reused, so constraints that name the guide refer to one object.
    // Requires that a shared_ptr already owns the view.
    if (!safeAreaGuide_) safeAreaGuide_ = std::make_shared<UILayoutGuide>(sharedView(), UILayoutGuide::Kind::safeArea);
    return safeAreaGuide_;
}

const std::shared_ptr<UILayoutGuide>& UIView::layoutMarginsGuide() const {
    if (!marginsGuide_) {
        marginsGuide_ = std::make_shared<UILayoutGuide>(sharedView(), UILayoutGuide::Kind::layoutMargins);
    }
    return marginsGuide_;
}

const std::shared_ptr<UILayoutGuide>& UIView::keyboardLayoutGuide() const {
    if (!keyboardGuide_) {
        keyboardGuide_ = std::make_shared<UILayoutGuide>(sharedView(), UILayoutGuide::Kind::keyboard);
        // Registered once, when the guide is made, so repeated calls do not register it again.
        detail::followKeyboard(keyboardGuide_);
    }
    return keyboardGuide_;
}

namespace detail {

UIEdgeInsets layoutGuideInsets(const UILayoutGuide& guide) {
    auto view = guide.owningView();
    if (!view) return {};
    switch (guide.kind()) {
        case UILayoutGuide::Kind::safeArea:
            return view->safeAreaInsets();
        case UILayoutGuide::Kind::layoutMargins:
            return view->layoutMargins();
        case UILayoutGuide::Kind::keyboard: {
            const auto bounds = view->bounds();
            // The guide starts at the top of the keyboard, or at the bottom safe edge when that is
            // higher. With bounds 0 to 800 and a bottom inset of 34 it starts at 766; a keyboard
            // reaching up to 500 moves it to 500.
            CGFloat top = bounds.maxY() - view->safeAreaInsets().bottom;
            // The keyboard's frame is in screen coordinates, which the full-screen window shares.
            if (UIKeyboard::isVisible() && view->window())
                top = std::min(top, view->convertRectFromView(UIKeyboard::frame(), nullptr).minY());
            // A keyboard that reaches above the view gives inset 0, so the guide then fills the
            // bounds.
            return {std::max<CGFloat>(0, top - bounds.minY()), 0, 0, 0};
        }
    }
    return {};
}

}  // namespace detail

CGRect UIView::safeRectInWindow(const UIView& w) const {
    auto rect = convertRectToView(bounds(), w.sharedView());
    auto parent = superview();
    // Recurses up to the window, whose safe part is its bounds less its own insets, and each level
    // cuts it further on the way back. The cost grows with depth, which layoutTree() avoids by
    // carrying the result down.
    CGRect safe = parent && parent.get() != &w ? parent->safeRectInWindow(w)
                                               : UIEdgeInsetsInsetRect(w.bounds(), w.safeAreaInsets());
    return safeRectWithin(rect, safe);
}

CGRect UIView::safeRectWithin(const CGRect& rect, const CGRect& safe) const {
    // Both rectangles are in window coordinates, and the overlap is the starting point.
    CGFloat minX = std::max(rect.minX(), safe.minX()), minY = std::max(rect.minY(), safe.minY());
    CGFloat maxX = std::min(rect.maxX(), safe.maxX()), maxY = std::min(rect.maxY(), safe.maxY());
    if (auto controller = viewController_.lock()) {
        // The bars cover the view from its own edges; the additional insets add to what is left.
        auto bars = controller->hostBarInsets();
        auto additional = controller->hostAdditionalSafeAreaInsets();
        // Bars overlap the inherited inset instead of adding to it. For a view at y 0 with an
        // inherited 50, a bar of 94 and 10 additional, the top is max(50, 94) + 10 = 104.
        minY = std::max(minY, rect.minY() + bars.top) + additional.top;
        minX = std::max(minX, rect.minX() + bars.left) + additional.left;
        maxY = std::min(maxY, rect.maxY() - bars.bottom) - additional.bottom;
        maxX = std::min(maxX, rect.maxX() - bars.right) - additional.right;
    }
    // Insets larger than the view leave an empty rectangle, not a negative size.
    return {minX, minY, std::max<CGFloat>(0, maxX - minX), std::max<CGFloat>(0, maxY - minY)};
}

UIEdgeInsets UIView::safeAreaInsets() const {
    auto* w = windowView();
    // Outside a window there is no safe area to measure against, and the window's root view is not
    // its own child, so both get zero insets.
    if (!w || w == this) return {};
    auto rect = convertRectToView(bounds(), w->sharedView());
    auto safe = safeRectInWindow(*w);
    return {std::max<CGFloat>(0, safe.minY() - rect.minY()), std::max<CGFloat>(0, safe.minX() - rect.minX()),
            std::max<CGFloat>(0, rect.maxY() - safe.maxY()), std::max<CGFloat>(0, rect.maxX() - safe.maxX())};
}

void UIView::noteSafeAreaChange() { noteSafeAreaChange(safeAreaInsets()); }

void UIView::noteSafeAreaChange(UIEdgeInsets insets) {
    if (insets == lastSafeAreaInsets_) return;
    // Stored before the callbacks, so layout forced from inside them does not announce the same
    // insets again.
    lastSafeAreaInsets_ = insets;
    safeAreaInsetsDidChange();
    if (auto controller = viewController_.lock()) controller->hostedViewSafeAreaInsetsDidChange();
}

void UIView::setLayoutMargins(UIEdgeInsets margins) {
    layoutMargins_ = margins;
    setNeedsLayout();
}

CGRect UILayoutGuide::layoutFrame() const {
    auto view = owningView();
    if (!view) return {};
    // The result is in the owning view's bounds coordinates. A guide whose view is gone gives an
    // empty rectangle.
    return UIEdgeInsetsInsetRect(view->bounds(), detail::layoutGuideInsets(*this));
}

// ---- drawing ----

void UIView::draw(CGRect) {}

void UIView::setNeedsDisplay() {
    foundation::dispatchPreconditionOnMain("UIView.setNeedsDisplay");
    // Counts every request, including those made while detached or already marked.
    ++setNeedsDisplayCount_;
    needsDisplay_ = true;
    if (window()) schedulePasses();
}

// The rectangle is ignored; the whole view is redrawn.
void UIView::setNeedsDisplayInRect(CGRect) { setNeedsDisplay(); }

void UIView::displayIfNeeded() {
    if (!needsDisplay_) return;
    // Cleared before drawing, so a setNeedsDisplay() made inside draw() stays set for the next
    // pass.
    needsDisplay_ = false;
    auto context = coregraphics::CGContext::createRecording(bounds().size);
    // Moves the bounds origin to the corner of the context: with a bounds origin of (0, 30),
    // content at y 30 is drawn at 0.
    context->translateBy(-bounds().minX(), -bounds().minY());
    UITraitCollectionCurrentScope traits(traitCollection());
    UIGraphicsContextScope scope(*context);
    draw(bounds());
}

void UIView::renderInContext(coregraphics::CGContext& context) {
    foundation::dispatchPreconditionOnMain("UIView.renderInContext");
    layer_->renderInContext(context);
}

bool UIView::drawHierarchy(CGRect rect, bool) {
    foundation::dispatchPreconditionOnMain("UIView.drawHierarchy");
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return false;
    context->saveGState();
    context->translateBy(rect.minX(), rect.minY());
    auto b = bounds();
    // Fits the bounds into the rectangle: 100 by 50 drawn into 200 by 100 scales by 2. Empty
    // bounds skip this, as it would divide by zero. The translation comes first, so the offset
    // itself is not scaled.
    if (b.width() > 0 && b.height() > 0) context->scaleBy(rect.width() / b.width(), rect.height() / b.height());
    layer_->renderInContext(*context);
    context->restoreGState();
    return true;
}

// ---- hit testing ----

bool UIView::pointInside(CGPoint point) const { return bounds().contains(point); }

UIViewPtr UIView::hitTest(CGPoint point) {
    // A view that fails here takes its whole subtree with it, so a subview reaching outside its
    // parent gets no hits there. An alpha under 0.01 counts as invisible.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01 || !pointInside(point)) return nullptr;
    // Goes from the last subview to the first, so the topmost one wins where siblings overlap. If
    // none takes the point, this view is the hit.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (auto hit = (*it)->hitTest(pointFromSuperview(**it, point))) return hit;
    }
    return sharedView();
}

}  // namespace uikit
