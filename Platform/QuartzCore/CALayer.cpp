/*
 * Keeps a layer's model values, its place in the layer tree and its animations, and draws the tree
 * into a CGContext. Setters store model values on the main thread; an added animation leaves them
 * alone and waits in animations_, from which presentation values are computed for the current
 * media time on request. An animation ends once, by deadline, removal, replacement or the layer's
 * destruction, and its ended flag keeps those paths apart. Rendering walks from a layer into its
 * sublayers, leaving out background fills that opaque sublayers would cover. Gradient and shape
 * layers add their own drawing, key paths and copying.
 */
#include "Platform/QuartzCore/CALayer.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dispatch.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/QuartzCore/CATransaction.hpp"

namespace quartzcore {

namespace {

// One count for the whole process. addAnimation raises it, and each path that sets an entry's
// ended flag lowers it once, so a new way of ending an animation must do both together or the
// count drifts.
std::size_t& runningAnimations() {
    static std::size_t count = 0;
    return count;
}

// Numbers the keys of animations added without one: the first becomes "animation-1", the next
// "animation-2", so that two unnamed animations do not replace each other.
std::uint64_t nextAnimationKey() {
    static std::uint64_t next = 1;
    return next++;
}

template <typename T>
const T* valueAs(const CAValue& value) {
    return std::get_if<T>(&value);
}

// A value that holds no colour, including the empty one, becomes no colour at all. This is how
// writing an empty value to a colour key path clears that colour.
std::optional<CGColor> optionalColor(const CAValue& value) {
    if (auto* c = valueAs<CGColor>(value)) return *c;
    return std::nullopt;
}

// Counterpart of optionalColor: an absent colour is reported as the empty value, so reading a key
// path and writing the result back keeps it absent.
CAValue colorValue(const std::optional<CGColor>& color) {
    if (color) return *color;
    return std::monostate{};
}

}  // namespace

std::size_t runningAnimationCount() { return runningAnimations(); }

// One animation on one layer. The layer's animations_ list owns the entry and the deadline refers
// to it weakly; start is the media time at which progress is 0, and a deadline of 0 means there is
// nothing left to cancel. Once ended is true the count, the transaction membership and the
// delegate have been dealt with and must not be touched again.
struct CALayer::AttachedAnimation {
    std::string key;
    std::shared_ptr<CAAnimation> animation;
    foundation::TimeInterval start = 0;
    foundation::detail::DeadlineId deadline = 0;
    std::shared_ptr<detail::TransactionMembership> membership;
    bool ended = false;
};

CALayer::~CALayer() {
    // Animations of a layer that goes away end unfinished; their delegates still hear it.
    for (auto& attached : animations_) {
        // Entries kept after completion have already been counted off and reported to their
        // delegate.
        if (attached->ended) continue;
        attached->ended = true;
        if (attached->deadline) foundation::detail::cancelDeadline(attached->deadline);
        --runningAnimations();
        detail::leaveTransactions(attached->membership);
        if (auto delegate = attached->animation->delegate()) {
            // The block holds the delegate and the animation but not the layer, which is gone by
            // the time the main queue runs it.
            foundation::DispatchQueue::main()->async(
                [delegate, animation = attached->animation] { delegate->animationDidStop(*animation, false); });
        }
    }
}

// This and the setters below follow one pattern: check for the main thread, then store. They
// neither start an animation nor set needsDisplay_, so a caller that wants displayIfNeeded to draw
// must call setNeedsDisplay as well.
void CALayer::setBounds(CGRect bounds) {
    foundation::dispatchPreconditionOnMain("CALayer.setBounds");
    bounds_ = bounds;
}
void CALayer::setPosition(CGPoint position) {
    foundation::dispatchPreconditionOnMain("CALayer.setPosition");
    position_ = position;
}
void CALayer::setAnchorPoint(CGPoint anchor) {
    foundation::dispatchPreconditionOnMain("CALayer.setAnchorPoint");
    anchorPoint_ = anchor;
}
void CALayer::setZPosition(CGFloat z) {
    foundation::dispatchPreconditionOnMain("CALayer.setZPosition");
    zPosition_ = z;
}
void CALayer::setAffineTransform(CGAffineTransform transform) {
    foundation::dispatchPreconditionOnMain("CALayer.setAffineTransform");
    transform_ = transform;
}

// Places the bounds' size around the anchor point, transforms that rectangle and moves it to the
// position. With a size of 100 by 50, an anchor of (0.5, 0.5), position (200, 100) and no
// transform, the local rectangle starts at (-50, -25) and the frame is (150, 75, 100, 50). The
// origin of the bounds has no influence.
CGRect CALayer::frame() const {
    CGSize size = bounds_.size;
    CGRect local{-anchorPoint_.x * size.width, -anchorPoint_.y * size.height, size.width, size.height};
    auto placed = transform_.apply(local);
    return placed.offsetBy(position_.x, position_.y);
}

// Undoes frame() for an identity transform by solving for size and position. The frame (10, 20,
// 100, 50) with an anchor of (0.5, 0.5) gives position (60, 45). The origin of the bounds and the
// anchor point stay as they were.
void CALayer::setFrame(CGRect frame) {
    foundation::dispatchPreconditionOnMain("CALayer.setFrame");
    // Standardizing first turns a negative width or height into a positive one with the origin
    // moved to match, so the stored size is not negative.
    auto f = frame.standardized();
    bounds_.size = f.size;
    position_ = {f.minX() + anchorPoint_.x * f.width(), f.minY() + anchorPoint_.y * f.height()};
}

void CALayer::setHidden(bool hidden) {
    foundation::dispatchPreconditionOnMain("CALayer.setHidden");
    hidden_ = hidden;
}
void CALayer::setOpacity(float opacity) {
    foundation::dispatchPreconditionOnMain("CALayer.setOpacity");
    // Values outside the range are pulled in, so 1.05 is stored as exactly 1. OpaqueCover compares
    // the opacity with 1 and relies on fully opaque layers having precisely that value.
    opacity_ = std::clamp(opacity, 0.0f, 1.0f);
}
void CALayer::setBackgroundColor(std::optional<CGColor> color) {
    foundation::dispatchPreconditionOnMain("CALayer.setBackgroundColor");
    backgroundColor_ = color;
}
void CALayer::setCornerRadius(CGFloat radius) {
    foundation::dispatchPreconditionOnMain("CALayer.setCornerRadius");
    // A negative radius becomes 0, which the drawing code takes to mean square corners.
    cornerRadius_ = std::max<CGFloat>(0, radius);
}
void CALayer::setCornerCurve(CALayerCornerCurve curve) {
    foundation::dispatchPreconditionOnMain("CALayer.setCornerCurve");
    cornerCurve_ = curve;
}
void CALayer::setMaskedCorners(unsigned corners) {
    foundation::dispatchPreconditionOnMain("CALayer.setMaskedCorners");
    // Drops bits that name no corner, so later code sees corner flags only.
    maskedCorners_ = corners & kCALayerAllCorners;
}
void CALayer::setMasksToBounds(bool masks) {
    foundation::dispatchPreconditionOnMain("CALayer.setMasksToBounds");
    masksToBounds_ = masks;
}
void CALayer::setMask(std::shared_ptr<CALayer> mask) {
    foundation::dispatchPreconditionOnMain("CALayer.setMask");
    mask_ = std::move(mask);
}
void CALayer::setBorderWidth(CGFloat width) {
    foundation::dispatchPreconditionOnMain("CALayer.setBorderWidth");
    borderWidth_ = std::max<CGFloat>(0, width);
}
void CALayer::setBorderColor(std::optional<CGColor> color) {
    foundation::dispatchPreconditionOnMain("CALayer.setBorderColor");
    borderColor_ = color;
}
void CALayer::setShadowColor(std::optional<CGColor> color) {
    foundation::dispatchPreconditionOnMain("CALayer.setShadowColor");
    shadowColor_ = color;
}
void CALayer::setShadowOpacity(float opacity) {
    foundation::dispatchPreconditionOnMain("CALayer.setShadowOpacity");
    shadowOpacity_ = std::clamp(opacity, 0.0f, 1.0f);
}
void CALayer::setShadowOffset(CGSize offset) {
    foundation::dispatchPreconditionOnMain("CALayer.setShadowOffset");
    shadowOffset_ = offset;
}
void CALayer::setShadowRadius(CGFloat radius) {
    foundation::dispatchPreconditionOnMain("CALayer.setShadowRadius");
    shadowRadius_ = std::max<CGFloat>(0, radius);
}
void CALayer::setShadowPath(std::optional<CGPath> path) {
    foundation::dispatchPreconditionOnMain("CALayer.setShadowPath");
    shadowPath_ = std::move(path);
}
void CALayer::setShouldRasterize(bool rasterize) {
    foundation::dispatchPreconditionOnMain("CALayer.setShouldRasterize");
    shouldRasterize_ = rasterize;
}
void CALayer::setRasterizationScale(CGFloat scale) {
    foundation::dispatchPreconditionOnMain("CALayer.setRasterizationScale");
    rasterizationScale_ = scale;
}
void CALayer::setDrawsAsynchronously(bool asynchronously) {
    foundation::dispatchPreconditionOnMain("CALayer.setDrawsAsynchronously");
    drawsAsynchronously_ = asynchronously;
}
void CALayer::setContents(CGImagePtr contents) {
    foundation::dispatchPreconditionOnMain("CALayer.setContents");
    contents_ = std::move(contents);
}
void CALayer::setContentsGravity(std::string gravity) {
    foundation::dispatchPreconditionOnMain("CALayer.setContentsGravity");
    contentsGravity_ = std::move(gravity);
}
void CALayer::setContentsScale(CGFloat scale) {
    foundation::dispatchPreconditionOnMain("CALayer.setContentsScale");
    contentsScale_ = scale;
}
void CALayer::setName(std::string name) {
    foundation::dispatchPreconditionOnMain("CALayer.setName");
    name_ = std::move(name);
}

// A layer that is already a sublayer here moves to the end of the list, because insertSublayer
// takes it out of its old place first.
void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) { insertSublayer(layer, sublayers_.size()); }

// Moves a layer to the given index, taking it from its current parent first so that it sits in one
// list at a time. An index past the end appends; a null layer, or this layer itself, is ignored.
void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t index) {
    foundation::dispatchPreconditionOnMain("CALayer.insertSublayer");
    if (!layer || layer.get() == this) return;
    // The argument may be a reference into the very list that is erased from below. After the
    // erase it would name another element or none, so the rest of the method works with this copy,
    // which also keeps the layer alive between the two lists.
    auto keep = layer;
    if (auto old = layer->superlayer()) {
        auto& list = old->sublayers_;
        auto it = std::find(list.begin(), list.end(), layer);
        if (it != list.end()) {
            // Within the same parent, erasing an earlier element shifts the target down by one.
            // Moving A to index 2 in [A, B, C] first leaves [B, C], then inserts at 1 and gives
            // [B, A, C], so A still lands right before C.
            if (old.get() == this && static_cast<std::size_t>(it - list.begin()) < index) --index;
            list.erase(it);
        }
    }
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    // The parent owns its sublayers and they point back weakly, which avoids an ownership cycle.
    keep->superlayer_ = weak_from_this();
}

void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    // A sibling that is not found puts the layer at index 0, behind the others in list order. The
    // index is measured before the layer leaves its old place; insertSublayer corrects for that.
    insertSublayer(layer, it == sublayers_.end() ? 0 : static_cast<std::size_t>(it - sublayers_.begin()));
}

void CALayer::insertSublayerAbove(const std::shared_ptr<CALayer>& layer, const std::shared_ptr<CALayer>& sibling) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    // A sibling that is not found means the end of the list. Putting A above B in [A, B, C] asks
    // for index 2, which insertSublayer lowers to 1, giving [B, A, C]. A layer named as its own
    // sibling stays where it is.
    insertSublayer(layer,
                   it == sublayers_.end() ? sublayers_.size() : static_cast<std::size_t>(it - sublayers_.begin()) + 1);
}

void CALayer::removeFromSuperlayer() {
    foundation::dispatchPreconditionOnMain("CALayer.removeFromSuperlayer");
    auto parent = superlayer();
    if (!parent) return;
    // The parent's list may hold the last strong reference. Without this one the erase could
    // destroy the layer while its own method is still running, before superlayer_ is reset.
    auto keep = shared_from_this();
    auto& list = parent->sublayers_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    superlayer_.reset();
}

// The reference is weak, so a layer does not keep its delegate alive; drawing fetches it anew
// through delegate() and skips the call when there is none.
void CALayer::setDelegate(std::weak_ptr<CALayerDelegate> delegate) { delegate_ = std::move(delegate); }

void CALayer::setNeedsDisplay() {
    foundation::dispatchPreconditionOnMain("CALayer.setNeedsDisplay");
    needsDisplay_ = true;
}

// Runs the drawing hooks once for any number of setNeedsDisplay calls made since the last run. The
// recording context is local and dropped on return; renderTree calls the same hooks itself when
// pixels are wanted and does not consult needsDisplay_.
void CALayer::displayIfNeeded() {
    foundation::dispatchPreconditionOnMain("CALayer.displayIfNeeded");
    if (!needsDisplay_) return;
    // Cleared before drawing, so a setNeedsDisplay made from inside a drawing hook stays in force
    // for the next call.
    needsDisplay_ = false;
    auto context = CGContext::createRecording(bounds_.size);
    // Hooks draw in bounds coordinates; this brings the origin of the bounds to the context's
    // corner.
    context->translateBy(-bounds_.origin.x, -bounds_.origin.y);
    drawInContext(*context);
    if (auto d = delegate()) d->drawLayer(*this, *context);
}

// Empty by default. Subclasses override it to paint between the contents and the delegate's
// drawing; both displayIfNeeded and renderTree call it.
void CALayer::drawInContext(CGContext&) {}

// ---- animations ----

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, std::string key) {
    foundation::dispatchPreconditionOnMain("CALayer.addAnimation");
    if (!animation) return;
    if (key.empty()) key = "animation-" + std::to_string(nextAnimationKey());
    // A new animation replaces the one under the same key, which ends unfinished. This has to come
    // before the new entry is appended, or with no older entry under that key it would find and
    // end the new one.
    endAnimation(key, false);
    auto attached = std::make_shared<AttachedAnimation>();
    attached->key = key;
    attached->animation = animation;
    auto now = CACurrentMediaTime();
    // A begin time of 0 or less means now. A later one leaves the entry waiting, and until then
    // presentation values follow the fill mode. The deadline below counts from this start, not
    // from the moment of adding.
    attached->start = animation->beginTime() > 0 ? animation->beginTime() : now;
    attached->membership = detail::joinOpenTransactions();
    ++runningAnimations();
    // Weak references keep a pending deadline from holding the layer or the entry alive. The layer
    // must be owned by a shared_ptr for this to work: otherwise weak_from_this is empty and the
    // block below returns without ending anything.
    std::weak_ptr<CALayer> weakLayer = weak_from_this();
    std::weak_ptr<AttachedAnimation> weakAttached = attached;
    // The deadline only hands the ending to the main queue, as deadlines must.
    attached->deadline = foundation::detail::scheduleDeadline(
        attached->start + animation->activeDuration(),
        [weakLayer, weakAttached] {
            foundation::DispatchQueue::main()->async([weakLayer, weakAttached] {
                auto layer = weakLayer.lock();
                auto entry = weakAttached.lock();
                // An entry that was removed or replaced in the meantime is normally gone and fails
                // to lock; the ended flag covers one that something still holds. Either way the
                // delegate does not hear a second ending.
                if (!layer || !entry || entry->ended) return;
                // Set before the delegate is called, so that a delegate which removes this
                // animation or releases the layer finds it already ended.
                entry->ended = true;
                entry->deadline = 0;
                --runningAnimations();
                auto animation = entry->animation;
                // An entry that is not removed stays in the list as ended. It still answers
                // animationForKey and can hold its final value through the fill mode until it is
                // removed or replaced.
                if (animation->isRemovedOnCompletion()) {
                    auto& list = layer->animations_;
                    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
                }
                detail::leaveTransactions(entry->membership);
                if (auto delegate = animation->delegate()) delegate->animationDidStop(*animation, true);
            });
        },
        "CAAnimation " + key);
    animations_.push_back(attached);
    if (auto delegate = animation->delegate()) {
        // Queued rather than called, so the caller finishes its own work first. The stop message
        // of a replaced animation was queued earlier, by endAnimation above.
        foundation::DispatchQueue::main()->async([delegate, animation] { delegate->animationDidStart(*animation); });
    }
}

// Shared by removal and replacement. Keys are unique within a layer because addAnimation clears
// the key first, so one match is enough; an unknown key does nothing.
void CALayer::endAnimation(const std::string& key, bool finished) {
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const auto& a) { return a->key == key; });
    if (it == animations_.end()) return;
    // Keeps the entry alive past the erase, since the list may hold its only strong reference.
    auto entry = *it;
    animations_.erase(it);
    // An entry that ran to completion and was kept is only taken off the list; its delegate was
    // told at completion.
    if (entry->ended) return;
    entry->ended = true;
    if (entry->deadline) foundation::detail::cancelDeadline(entry->deadline);
    --runningAnimations();
    detail::leaveTransactions(entry->membership);
    if (auto delegate = entry->animation->delegate()) {
        foundation::DispatchQueue::main()->async(
            [delegate, animation = entry->animation, finished] { delegate->animationDidStop(*animation, finished); });
    }
}

void CALayer::removeAnimation(const std::string& key) {
    foundation::dispatchPreconditionOnMain("CALayer.removeAnimation");
    endAnimation(key, false);
}

void CALayer::removeAllAnimations() {
    foundation::dispatchPreconditionOnMain("CALayer.removeAllAnimations");
    // Loops over a separate list of keys, because endAnimation erases from animations_ at every
    // step.
    for (const auto& key : animationKeys()) endAnimation(key, false);
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const {
    for (const auto& a : animations_) {
        if (a->key == key) return a->animation;
    }
    return nullptr;
}

std::vector<std::string> CALayer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& a : animations_) keys.push_back(a->key);
    return keys;
}

// Reads a model value by name. Float properties are widened to double, the one number type
// setValueForKeyPath accepts, so a value read here can be written back. An unknown name gives the
// empty value, and subclasses try their own names before coming here.
CAValue CALayer::valueForKeyPath(std::string_view k) const {
    if (k == "position") return position_;
    if (k == "position.x") return position_.x;
    if (k == "position.y") return position_.y;
    if (k == "bounds") return bounds_;
    if (k == "bounds.size") return bounds_.size;
    if (k == "bounds.origin") return bounds_.origin;
    if (k == "bounds.size.width") return bounds_.size.width;
    if (k == "bounds.size.height") return bounds_.size.height;
    if (k == "anchorPoint") return anchorPoint_;
    if (k == "zPosition") return zPosition_;
    if (k == "opacity") return static_cast<double>(opacity_);
    if (k == "backgroundColor") return colorValue(backgroundColor_);
    if (k == "cornerRadius") return cornerRadius_;
    if (k == "borderWidth") return borderWidth_;
    if (k == "borderColor") return colorValue(borderColor_);
    if (k == "shadowOpacity") return static_cast<double>(shadowOpacity_);
    if (k == "shadowRadius") return shadowRadius_;
    if (k == "shadowOffset") return shadowOffset_;
    if (k == "shadowColor") return colorValue(shadowColor_);
    if (k == "transform") return transform_;
    // Reads the transform's a entry alone: 2 for a transform made by scale(2, 2). With rotation
    // this entry also contains the cosine.
    if (k == "transform.scale") return transform_.a;
    return std::monostate{};
}

// Writes through the public setters, so their main-thread checks and clamping apply here too. The
// value's type is tested before the name: "position" with a number matches nothing and returns
// false, as does an unknown name.
bool CALayer::setValueForKeyPath(std::string_view k, const CAValue& v) {
    if (auto* p = valueAs<CGPoint>(v)) {
        if (k == "position") return setPosition(*p), true;
        // Parts of a property are written by rebuilding the whole, with the other parts taken from
        // the current value.
        if (k == "bounds.origin") return setBounds({*p, bounds_.size}), true;
        if (k == "anchorPoint") return setAnchorPoint(*p), true;
    }
    if (auto* s = valueAs<CGSize>(v)) {
        if (k == "bounds.size") return setBounds({bounds_.origin, *s}), true;
        if (k == "shadowOffset") return setShadowOffset(*s), true;
    }
    if (auto* r = valueAs<CGRect>(v); r && k == "bounds") return setBounds(*r), true;
    if (auto* t = valueAs<CGAffineTransform>(v); t && k == "transform") return setAffineTransform(*t), true;
    if (auto* d = valueAs<double>(v)) {
        if (k == "position.x") return setPosition({*d, position_.y}), true;
        if (k == "position.y") return setPosition({position_.x, *d}), true;
        if (k == "bounds.size.width") return setBounds({bounds_.origin, {*d, bounds_.size.height}}), true;
        if (k == "bounds.size.height") return setBounds({bounds_.origin, {bounds_.size.width, *d}}), true;
        if (k == "zPosition") return setZPosition(*d), true;
        if (k == "opacity") return setOpacity(static_cast<float>(*d)), true;
        if (k == "cornerRadius") return setCornerRadius(*d), true;
        if (k == "borderWidth") return setBorderWidth(*d), true;
        if (k == "shadowOpacity") return setShadowOpacity(static_cast<float>(*d)), true;
        if (k == "shadowRadius") return setShadowRadius(*d), true;
        // Replaces the whole transform, so a rotation or translation set earlier is gone
        // afterwards.
        if (k == "transform.scale") return setAffineTransform(CGAffineTransform::scale(*d, *d)), true;
    }
    // Colours stand outside the type tests on purpose: any value that holds no colour clears the
    // property and still counts as handled.
    if (k == "backgroundColor") return setBackgroundColor(optionalColor(v)), true;
    if (k == "borderColor") return setBorderColor(optionalColor(v)), true;
    if (k == "shadowColor") return setShadowColor(optionalColor(v)), true;
    return false;
}

// Applies the basic animations of this key path in the order they were added, each able to build
// on the result of the one before. With a model opacity of 1 and a single linear animation from 0
// with no to value, the result halfway through is 0.5.
CAValue CALayer::presentationValueForKeyPath(std::string_view keyPath) const {
    CAValue model = valueForKeyPath(keyPath);
    CAValue value = model;
    auto now = CACurrentMediaTime();
    for (const auto& entry : animations_) {
        auto* basic = dynamic_cast<const CABasicAnimation*>(entry->animation.get());
        if (!basic || basic->keyPath() != keyPath) continue;
        // An unset from continues from the value reached so far, which is the model value unless
        // an earlier animation changed it.
        CAValue from = std::holds_alternative<std::monostate>(basic->fromValue()) ? value : basic->fromValue();
        CAValue to = basic->toValue();
        if (std::holds_alternative<std::monostate>(to)) {
            // An unset to falls back on from plus by, so 10 by 5 ends at 15; without a by value
            // either, the animation runs towards the model value.
            to = std::holds_alternative<std::monostate>(basic->byValue()) ? model : addValues(from, basic->byValue());
        }
        auto fill = basic->fillMode();
        // Only entries kept after completion get here. They hold their end value for a forwards or
        // both fill, and otherwise leave the value untouched.
        if (entry->ended) {
            if (fill == CAFillMode::forwards || fill == CAFillMode::both) value = to;
            continue;
        }
        if (now < entry->start) {
            if (fill == CAFillMode::backwards || fill == CAFillMode::both) value = from;
            continue;
        }
        // Between the deadline and its block on the main queue an entry is not yet ended. Progress
        // is clamped at 1 by then, so the value rests at its end instead of running past it.
        value = interpolate(from, to, basic->progress(entry->start, now));
    }
    return value;
}

std::shared_ptr<CALayer> CALayer::makeCopy() const {
    auto copy = std::make_shared<CALayer>();
    copyModelValuesTo(*copy);
    return copy;
}

// Copies model values only. Sublayers, parent, delegate, animations and the display flag stay
// behind, while the mask is the same layer object, shared by both. A new model property must be
// added here, or presentation() and makeCopy will show its default.
void CALayer::copyModelValuesTo(CALayer& o) const {
    o.bounds_ = bounds_;
    o.position_ = position_;
    o.anchorPoint_ = anchorPoint_;
    o.zPosition_ = zPosition_;
    o.transform_ = transform_;
    o.hidden_ = hidden_;
    o.opacity_ = opacity_;
    o.backgroundColor_ = backgroundColor_;
    o.cornerRadius_ = cornerRadius_;
    o.cornerCurve_ = cornerCurve_;
    o.maskedCorners_ = maskedCorners_;
    o.masksToBounds_ = masksToBounds_;
    o.mask_ = mask_;
    o.borderWidth_ = borderWidth_;
    o.borderColor_ = borderColor_;
    o.shadowColor_ = shadowColor_;
    o.shadowOpacity_ = shadowOpacity_;
    o.shadowOffset_ = shadowOffset_;
    o.shadowRadius_ = shadowRadius_;
    o.shadowPath_ = shadowPath_;
    o.shouldRasterize_ = shouldRasterize_;
    o.rasterizationScale_ = rasterizationScale_;
    o.drawsAsynchronously_ = drawsAsynchronously_;
    o.contents_ = contents_;
    o.contentsGravity_ = contentsGravity_;
    o.contentsScale_ = contentsScale_;
    o.name_ = name_;
}

// Builds a detached copy and overwrites the animated properties with their present values. The
// copy has no sublayers and no animations, so it is a snapshot that does not move on with the
// clock.
std::shared_ptr<CALayer> CALayer::presentation() const {
    foundation::dispatchPreconditionOnMain("CALayer.presentation");
    auto copy = makeCopy();
    std::vector<std::string> done;
    for (const auto& entry : animations_) {
        auto* property = dynamic_cast<const CAPropertyAnimation*>(entry->animation.get());
        // One call to presentationValueForKeyPath already combines all animations of a key path,
        // so each path is handled once. Paths are written in the order they first appear; where
        // two overlap, such as position and position.x, the later write wins.
        if (!property || std::find(done.begin(), done.end(), property->keyPath()) != done.end()) continue;
        done.push_back(property->keyPath());
        copy->setValueForKeyPath(property->keyPath(), presentationValueForKeyPath(property->keyPath()));
    }
    return copy;
}

// ---- rendering ----

CGPath CALayer::roundedBoundsPath() const {
    coregraphics::CGMutablePath path;
    // The same outline serves as background, as clip for masksToBounds and as default shadow
    // shape, which keeps the three aligned.
    if (cornerRadius_ > 0) {
        path.addRoundedRectCorners(bounds_, cornerRadius_, maskedCorners_,
                                   cornerCurve_ == CALayerCornerCurve::continuous);
    } else {
        path.addRect(bounds_);
    }
    return path;
}

// Which pixels the opaque backgrounds of a layer tree paint whole, to leave out fills they
// cover completely. Only axis-aligned scales and translations, whole-pixel edges and opaque,
// unmasked, square-cornered layers count: there a later opaque fill replaces every pixel it
// touches, so what was under it never shows.
struct OpaqueCover {
    // Pixels of a layer's bounds coordinates: pixel = scale * point + offset.
    struct Placement {
        // The scales may be negative for a flipped axis. Rotation and shear cannot be expressed,
        // so placement() refuses them.
        double sx, sy, tx, ty;
    };
    // Edges in pixels, with x0 <= x1 and y0 <= y1. Shared edges count as contained.
    struct Box {
        double x0, y0, x1, y1;
        bool contains(const Box& o) const { return x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1; }
    };

    static constexpr double kWhole = 1.0 / 1024;  // finer than cairo's 1/256 of a pixel
    // Forgives rounding noise from the matrix arithmetic: 12.0005 counts as whole, 12.002 does
    // not.
    static bool isWhole(double v) { return std::abs(v - std::round(v)) < kWhole; }

    static std::optional<Placement> placement(const CGContext& context, CGPoint origin) {
        const CGAffineTransform m = context.ctm();
        // Nothing can be proved for a rotated or sheared context, so callers get no placement and
        // simply draw.
        if (m.b != 0 || m.c != 0) return std::nullopt;
        const double s = context.scale();
        // The origin is the bounds point that lies at the user space's zero. With a scale of 2, a
        // translation of 10 and an origin of 5, the offset is 2 * (-5 + 10) = 10, so point 5 lands
        // on pixel 2 * 5 + 10 = 20, which is twice the translation.
        return Placement{s * m.a, s * m.d, s * (m.a * -origin.x + m.tx), s * (m.d * -origin.y + m.ty)};
    }
    static Box boxOf(const Placement& p, const CGRect& r) {
        const double xa = p.sx * r.minX() + p.tx, xb = p.sx * r.maxX() + p.tx;
        const double ya = p.sy * r.minY() + p.ty, yb = p.sy * r.maxY() + p.ty;
        // A negative scale swaps the edges, so they are put in order again.
        return {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
    }
    static std::optional<Box> wholeBox(const Placement& p, const CGRect& r) {
        Box b = boxOf(p, r);
        if (!isWhole(b.x0) || !isWhole(b.y0) || !isWhole(b.x1) || !isWhole(b.y1)) return std::nullopt;
        // Rounding removes the tolerated noise, so that later comparisons between neighbouring
        // edges are exact.
        return Box{std::round(b.x0), std::round(b.y0), std::round(b.x1), std::round(b.y1)};
    }
    // Every pixel a fill of `r` touches, within the bitmap.
    static std::optional<Box> touched(const CGContext& context, const Placement& p, const CGRect& r) {
        Box b = boxOf(p, r);
        // Rounds outwards, because a partly covered pixel is touched too: edges 10.4 and 20.4 give
        // 10 and 21. The tolerance keeps noise from adding a pixel, so 9.9995 still gives 10.
        // Limiting to the bitmap means that parts outside it need no cover.
        Box t{std::max(0.0, std::floor(b.x0 + kWhole)), std::max(0.0, std::floor(b.y0 + kWhole)),
              std::min(static_cast<double>(context.pixelWidth()), std::ceil(b.x1 - kWhole)),
              std::min(static_cast<double>(context.pixelHeight()), std::ceil(b.y1 - kWhole))};
        // A fill that touches no pixel has nothing to prove; hides() then answers false.
        if (t.x0 >= t.x1 || t.y0 >= t.y1) return std::nullopt;
        return t;
    }

    // Whether `layer`, drawn at `p` with full alpha, paints all of `need` opaquely.
    static bool paints(const CALayer& layer, const Placement& p, const Box& need) {
        // Any of these could let something below show through at some pixel, so the layer and all
        // its sublayers are ruled out together.
        if (layer.hidden_ || layer.opacity_ != 1 || layer.mask_ || layer.cornerRadius_ > 0) return false;
        auto bounds = wholeBox(p, layer.bounds_);
        // A layer that masks to its bounds also cuts off its sublayers, so they cannot cover
        // anything beyond those bounds either.
        if (layer.masksToBounds_ && (!bounds || !bounds->contains(need))) return false;
        if (layer.backgroundColor_ && layer.backgroundColor_->alpha == 1 && bounds && bounds->contains(need))
            return true;
        // Without a sufficient background of its own, the layer can still cover the area through
        // its sublayers.
        return sublayersPaint(layer, p, need);
    }

    // Whether the sublayers together paint all of `need`: rows spanning its width, top to bottom.
    static bool sublayersPaint(const CALayer& layer, const Placement& p, const Box& need) {
        std::vector<std::pair<double, double>> rows;
        for (const auto& sub : layer.sublayers_) {
            // Skipping a sublayer only forgoes its contribution. The answer may then be false
            // where true was possible, which costs an extra fill but no wrong pixel. List order
            // and zPosition do not matter, since only the combined cover counts.
            if (!sub->transform_.isIdentity()) continue;
            const CGSize size = sub->bounds_.size;
            const CGPoint corner{sub->position_.x - sub->anchorPoint_.x * size.width,
                                 sub->position_.y - sub->anchorPoint_.y * size.height};
            auto frame = wholeBox(p, {corner, size});
            // Only sublayers across the full width are used, which reduces the question to one
            // dimension: whether their vertical ranges join up.
            if (!frame || frame->x0 > need.x0 || frame->x1 < need.x1) continue;
            const Box part{need.x0, std::max(frame->y0, need.y0), need.x1, std::min(frame->y1, need.y1)};
            if (part.y0 >= part.y1) continue;
            // Shifts the placement into the sublayer's bounds coordinates. The sublayer's own
            // bounds origin is subtracted, because that point is drawn at the corner of its frame.
            const Placement inner{p.sx, p.sy, p.sx * (corner.x - sub->bounds_.minX()) + p.tx,
                                  p.sy * (corner.y - sub->bounds_.minY()) + p.ty};
            // The sublayer has to cover only its own part of the area, and may do so through its
            // sublayers in turn.
            if (paints(*sub, inner, part)) rows.emplace_back(part.y0, part.y1);
        }
        std::sort(rows.begin(), rows.end());
        // Sorted by top edge, the rows are followed downwards as long as each starts at or above
        // the point reached. For an area from 0 to 100, rows 0 to 40 and 40 to 100 reach 100; with
        // 50 to 100 as the second row the gap at 40 stops the walk and the answer is false.
        double reached = need.y0;
        for (const auto& [top, bottom] : rows) {
            if (top > reached) break;
            reached = std::max(reached, bottom);
        }
        return reached >= need.y1;
    }

    // Whether a fill of `r` (placed at `user`) in the context's state now would be painted over
    // by `layer` (placed at `p`) drawn next, or by its sublayers alone.
    static bool hides(const CALayer& layer, const CGContext& context, const Placement& user, const Placement& p,
                      const CGRect& r, bool sublayersOnly) {
        // Translucency or another blend mode would let the earlier fill show through the later
        // one, and a shadow would make the fill paint outside its own rectangle. Opacity inherited
        // from parent layers is already part of this alpha.
        const coregraphics::CGGState& state = context.gState();
        if (!context.isBitmap() || state.alpha != 1 || state.shadow ||
            state.blendMode != coregraphics::CGBlendMode::normal)
            return false;
        auto need = touched(context, user, r);
        if (!need) return false;
        // When the fill in question is the layer's own background, only the sublayers may count.
        // Otherwise the background would be taken as covering itself and would never be drawn.
        if (sublayersOnly ? !sublayersPaint(layer, p, *need) : !paints(layer, p, *need)) return false;
        // At a clip edge inside a pixel, the later paint is blended in only partly, and the fill
        // beneath would still be visible there.
        return context.clipIsWholePixels();
    }
};

// Lets a caller leave out its own fill of rect when this layer is drawn right after it by
// renderInContext. The answer holds only for the context's present state, so transform, clip and
// alpha must not change in between.
bool CALayer::hidesFill(const CGContext& context, const CGRect& rect) const {
    // renderInContext draws the bounds with their origin at the user space's.
    auto user = OpaqueCover::placement(context, {0, 0});
    auto p = OpaqueCover::placement(context, bounds_.origin);
    return user && p && OpaqueCover::hides(*this, context, *user, *p, rect, false);
}

void CALayer::renderInContext(CGContext& context) {
    foundation::dispatchPreconditionOnMain("CALayer.renderInContext");
    context.saveGState();
    context.translateBy(-bounds_.origin.x, -bounds_.origin.y);
    renderTree(context);
    context.restoreGState();
}

// Draws this layer in its bounds coordinates (the context is already there).
void CALayer::renderTree(CGContext& ctx) {
    // Returning here leaves out the sublayers too, as they are drawn only from within this call.
    if (hidden_ || opacity_ <= 0) return;
    ctx.saveGState();
    // Multiplies into the alpha already set, so a layer at 0.5 inside another at 0.5 draws at
    // 0.25.
    ctx.setAlpha(ctx.gState().alpha * opacity_);
    const CGPath shape = roundedBoundsPath();
    // A layer that masks to its bounds clips its own shadow away, as the platform's do.
    if (shadowOpacity_ > 0 && shadowColor_ && !masksToBounds_) {
        // The shadow gets a state of its own, so the fills that follow do not cast it again, and
        // it is drawn before any clip so that it can reach outside the bounds.
        ctx.saveGState();
        // The shadow's opacity scales the alpha of its colour: 0.8 at an opacity of 0.5 gives 0.4.
        ctx.setShadow(shadowOffset_, shadowRadius_, shadowColor_->withAlpha(shadowColor_->alpha * shadowOpacity_));
        // The shadow's shape: its path, else the background's shape.
        ctx.setFillColor(shadowPath_ || !backgroundColor_ ? CGColor::clear() : *backgroundColor_);
        ctx.addPath(shadowPath_ ? *shadowPath_ : shape);
        ctx.fillPath();
        ctx.restoreGState();
    }
    // This inner state carries the clips for contents and sublayers. It is closed before the
    // border is drawn.
    ctx.saveGState();
    if (masksToBounds_) {
        ctx.addPath(shape);
        ctx.clip();
    }
    // The mask works as a clip path, in addition to the one above. Only its outline counts; its
    // colours and opacity play no part. A shape layer supplies its path, while other masks, and a
    // shape layer without a path, supply their rounded frame.
    if (mask_) {
        auto maskFrame = mask_->frame();
        auto* shapeMask = dynamic_cast<CAShapeLayer*>(mask_.get());
        if (shapeMask && shapeMask->path()) {
            // The mask's path is in the mask's own bounds coordinates. For a mask framed at (10,
            // 20) with bounds starting at zero, the path point (5, 5) moves to (15, 25).
            auto offset = CGAffineTransform::translation(maskFrame.minX() - mask_->bounds().minX(),
                                                         maskFrame.minY() - mask_->bounds().minY());
            coregraphics::CGMutablePath moved;
            moved.addPath(*shapeMask->path(), &offset);
            ctx.addPath(moved);
        } else {
            coregraphics::CGMutablePath frameShape;
            frameShape.addRoundedRectCorners(maskFrame, mask_->cornerRadius(), mask_->maskedCorners(),
                                             mask_->cornerCurve() == CALayerCornerCurve::continuous);
            ctx.addPath(frameShape);
        }
        ctx.clip();
    }
    if (backgroundColor_) {
        // Opaque sublayers that paint over every pixel of it make the background invisible.
        auto placed = OpaqueCover::placement(ctx, {0, 0});
        // The context is already in bounds coordinates, so one placement serves both the fill and
        // the sublayers.
        if (!placed || !OpaqueCover::hides(*this, ctx, *placed, *placed, bounds_, true)) {
            ctx.setFillColor(*backgroundColor_);
            ctx.addPath(shape);
            ctx.fillPath();
        }
    }
    if (contents_) {
        // Stretching to the bounds is the result for any gravity not handled below.
        CGRect target = bounds_;
        // The contents scale is pixels per point: an image 200 pixels wide at scale 2 takes up 100
        // points.
        CGFloat iw = contents_->width() / contentsScale_, ih = contents_->height() / contentsScale_;
        const auto& g = contentsGravity_;
        const bool left = g == kCAGravityLeft || g == kCAGravityTopLeft || g == kCAGravityBottomLeft;
        const bool right = g == kCAGravityRight || g == kCAGravityTopRight || g == kCAGravityBottomRight;
        const bool top = g == kCAGravityTop || g == kCAGravityTopLeft || g == kCAGravityTopRight;
        const bool bottom = g == kCAGravityBottom || g == kCAGravityBottomLeft || g == kCAGravityBottomRight;
        if (g == kCAGravityCenter || left || right || top || bottom) {
            // Unscaled: centred along each axis the gravity does not pin to an edge.
            const CGFloat x = left ? bounds_.minX() : right ? bounds_.maxX() - iw : bounds_.midX() - iw / 2;
            const CGFloat y = top ? bounds_.minY() : bottom ? bounds_.maxY() - ih : bounds_.midY() - ih / 2;
            target = {x, y, iw, ih};
            if (g != kCAGravityCenter) ctx.clip(bounds_);
        } else if (contentsGravity_ == kCAGravityResizeAspect || contentsGravity_ == kCAGravityResizeAspectFill) {
            CGFloat sx = bounds_.width() / iw, sy = bounds_.height() / ih;
            // The smaller factor fits the whole image in, the larger one fills the bounds. For an
            // image of 200 by 100 in bounds of 100 by 100, fitting uses 0.5 and leaves it 100 by
            // 50, while filling uses 1 and overhangs by 50 on either side, which the clip cuts
            // off.
            CGFloat s = contentsGravity_ == kCAGravityResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
            target = {bounds_.midX() - iw * s / 2, bounds_.midY() - ih * s / 2, iw * s, ih * s};
            if (contentsGravity_ == kCAGravityResizeAspectFill) ctx.clip(bounds_);
        }
        ctx.draw(*contents_, target);
    }
    drawInContext(ctx);
    if (auto d = delegate()) {
        // The delegate draws into a backing store of the bounds' size: nothing reaches past them.
        ctx.saveGState();
        ctx.clip(bounds_);
        d->drawLayer(*this, ctx);
        ctx.restoreGState();
    }
    // Sorting a copy leaves the stored order alone, and its strong references keep the sublayers
    // alive if a drawing hook changes the list meanwhile. The stable sort lets list order decide
    // between equal zPositions.
    std::vector<std::shared_ptr<CALayer>> ordered = sublayers_;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a->zPosition_ < b->zPosition_; });
    for (const auto& sub : ordered) {
        ctx.saveGState();
        // The steps act on a sublayer's points from last to first: shift the anchor point to zero,
        // transform, move to the position. With bounds of 40 by 20, an anchor of (0.5, 0.5) and
        // position (100, 50), the corner (0, 0) goes to (-20, -10) and then to (80, 40), in
        // agreement with frame().
        ctx.translateBy(sub->position_.x, sub->position_.y);
        ctx.concatenate(sub->transform_);
        ctx.translateBy(-sub->anchorPoint_.x * sub->bounds_.width() - sub->bounds_.minX(),
                        -sub->anchorPoint_.y * sub->bounds_.height() - sub->bounds_.minY());
        sub->renderTree(ctx);
        ctx.restoreGState();
    }
    // Ends the inner state with its clips, so the border is stroked last, over contents and
    // sublayers.
    ctx.restoreGState();
    if (borderWidth_ > 0 && borderColor_) {
        coregraphics::CGMutablePath border;
        // A stroke is centred on its path, so insetting by half the width keeps the border inside
        // the bounds: a width of 4 insets by 2 and covers the outer 4 points. The radius shrinks
        // by the same half, so that the outer edge follows the layer's corner.
        auto inset = bounds_.insetBy(borderWidth_ / 2, borderWidth_ / 2);
        // A border wider than the bounds leaves no rectangle to stroke.
        if (!inset.isNull()) {
            border.addRoundedRectCorners(inset, std::max<CGFloat>(0, cornerRadius_ - borderWidth_ / 2),
                                         cornerRadius_ > 0 ? maskedCorners_ : 0,
                                         cornerCurve_ == CALayerCornerCurve::continuous);
            ctx.setStrokeColor(*borderColor_);
            ctx.setLineWidth(borderWidth_);
            ctx.addPath(border);
            ctx.strokePath();
        }
    }
    ctx.restoreGState();
}

// ---- gradient ----

void CAGradientLayer::setColors(std::vector<CGColor> colors) {
    foundation::dispatchPreconditionOnMain("CALayer.setColors");
    colors_ = std::move(colors);
}
void CAGradientLayer::setLocations(std::optional<std::vector<CGFloat>> locations) {
    foundation::dispatchPreconditionOnMain("CALayer.setLocations");
    locations_ = std::move(locations);
}
void CAGradientLayer::setStartPoint(CGPoint point) {
    foundation::dispatchPreconditionOnMain("CALayer.setStartPoint");
    start_ = point;
}
void CAGradientLayer::setEndPoint(CGPoint point) {
    foundation::dispatchPreconditionOnMain("CALayer.setEndPoint");
    end_ = point;
}
void CAGradientLayer::setType(CAGradientLayerType type) {
    foundation::dispatchPreconditionOnMain("CALayer.setType");
    type_ = type;
}

void CAGradientLayer::drawInContext(CGContext& ctx) {
    // Without colours there is no gradient to build, and the background stays visible.
    if (colors_.empty()) return;
    auto b = bounds();
    coregraphics::CGGradient gradient(coregraphics::CGColorSpace::deviceRGB(), colors_, locations_);
    // Start and end are fractions of the bounds: (0.5, 0) in bounds of 200 by 100 at zero becomes
    // (100, 0).
    CGPoint s{b.minX() + start_.x * b.width(), b.minY() + start_.y * b.height()};
    CGPoint e{b.minX() + end_.x * b.width(), b.minY() + end_.y * b.height()};
    ctx.saveGState();
    // Both gradients are extended past their end points to fill the corners, so without this clip
    // they would paint outside the layer.
    ctx.clip(b);
    if (type_ == CAGradientLayerType::radial) {
        // A radial gradient is a circle around the start point, and the distance to the end point
        // is its radius.
        ctx.drawRadialGradient(gradient, s, 0, s, std::hypot(e.x - s.x, e.y - s.y),
                               coregraphics::kCGGradientDrawsAfterEndLocation);
    } else {
        ctx.drawLinearGradient(
            gradient, s, e,
            coregraphics::kCGGradientDrawsBeforeStartLocation | coregraphics::kCGGradientDrawsAfterEndLocation);
    }
    ctx.restoreGState();
}

// Only the two points can be reached by name here. Colours, locations and type cannot, so a
// presentation copy shows their model values.
CAValue CAGradientLayer::valueForKeyPath(std::string_view k) const {
    if (k == "startPoint") return start_;
    if (k == "endPoint") return end_;
    return CALayer::valueForKeyPath(k);
}

bool CAGradientLayer::setValueForKeyPath(std::string_view k, const CAValue& v) {
    if (auto* p = std::get_if<CGPoint>(&v)) {
        if (k == "startPoint") return setStartPoint(*p), true;
        if (k == "endPoint") return setEndPoint(*p), true;
    }
    return CALayer::setValueForKeyPath(k, v);
}

// Makes a gradient layer, not a plain one, so that the presentation copy draws as a gradient and
// accepts the gradient's key paths. Fields added to this class must be copied here.
std::shared_ptr<CALayer> CAGradientLayer::makeCopy() const {
    auto copy = std::make_shared<CAGradientLayer>();
    copyModelValuesTo(*copy);
    copy->colors_ = colors_;
    copy->locations_ = locations_;
    copy->start_ = start_;
    copy->end_ = end_;
    copy->type_ = type_;
    return copy;
}

// ---- shape ----

void CAShapeLayer::setPath(std::optional<CGPath> path) {
    foundation::dispatchPreconditionOnMain("CALayer.setPath");
    path_ = std::move(path);
}
void CAShapeLayer::setFillColor(std::optional<CGColor> color) {
    foundation::dispatchPreconditionOnMain("CALayer.setFillColor");
    fillColor_ = color;
}
void CAShapeLayer::setStrokeColor(std::optional<CGColor> color) {
    foundation::dispatchPreconditionOnMain("CALayer.setStrokeColor");
    strokeColor_ = color;
}
void CAShapeLayer::setLineWidth(CGFloat width) {
    foundation::dispatchPreconditionOnMain("CALayer.setLineWidth");
    lineWidth_ = width;
}
void CAShapeLayer::setLineCap(coregraphics::CGLineCap cap) {
    foundation::dispatchPreconditionOnMain("CALayer.setLineCap");
    lineCap_ = cap;
}
void CAShapeLayer::setLineJoin(coregraphics::CGLineJoin join) {
    foundation::dispatchPreconditionOnMain("CALayer.setLineJoin");
    lineJoin_ = join;
}
void CAShapeLayer::setLineDashPattern(std::vector<CGFloat> pattern) {
    foundation::dispatchPreconditionOnMain("CALayer.setLineDashPattern");
    dash_ = std::move(pattern);
}
void CAShapeLayer::setStrokeStart(CGFloat value) {
    foundation::dispatchPreconditionOnMain("CALayer.setStrokeStart");
    strokeStart_ = std::clamp<CGFloat>(value, 0, 1);
}
void CAShapeLayer::setStrokeEnd(CGFloat value) {
    foundation::dispatchPreconditionOnMain("CALayer.setStrokeEnd");
    strokeEnd_ = std::clamp<CGFloat>(value, 0, 1);
}
void CAShapeLayer::setUsesEvenOddFillRule(bool evenOdd) {
    foundation::dispatchPreconditionOnMain("CALayer.setUsesEvenOddFillRule");
    evenOdd_ = evenOdd;
}

void CAShapeLayer::drawInContext(CGContext& ctx) {
    if (!path_) return;
    // The fill comes first, so the half of the stroke that lies inside the outline stays visible
    // on top of it.
    if (fillColor_) {
        ctx.setFillColor(*fillColor_);
        ctx.addPath(*path_);
        ctx.fillPath(evenOdd_);
    }
    if (strokeColor_ && lineWidth_ > 0 && strokeEnd_ > strokeStart_) {
        ctx.setStrokeColor(*strokeColor_);
        ctx.setLineWidth(lineWidth_);
        ctx.setLineCap(lineCap_);
        ctx.setLineJoin(lineJoin_);
        ctx.setLineDash(0, dash_);
        ctx.addPath(*path_);
        ctx.strokePath();
    }
}

CAValue CAShapeLayer::valueForKeyPath(std::string_view k) const {
    if (k == "strokeStart") return strokeStart_;
    if (k == "strokeEnd") return strokeEnd_;
    if (k == "lineWidth") return lineWidth_;
    if (k == "fillColor") return colorValue(fillColor_);
    if (k == "strokeColor") return colorValue(strokeColor_);
    return CALayer::valueForKeyPath(k);
}

bool CAShapeLayer::setValueForKeyPath(std::string_view k, const CAValue& v) {
    if (auto* d = std::get_if<double>(&v)) {
        if (k == "strokeStart") return setStrokeStart(*d), true;
        if (k == "strokeEnd") return setStrokeEnd(*d), true;
        if (k == "lineWidth") return setLineWidth(*d), true;
    }
    // As in the base class, a value without a colour clears the property, which is why this stands
    // outside the number test.
    if (k == "fillColor") return setFillColor(optionalColor(v)), true;
    if (k == "strokeColor") return setStrokeColor(optionalColor(v)), true;
    return CALayer::setValueForKeyPath(k, v);
}

// Shared values come from copyModelValuesTo, the shape's own from the lines below; a field missing
// here would take its default in presentation().
std::shared_ptr<CALayer> CAShapeLayer::makeCopy() const {
    auto copy = std::make_shared<CAShapeLayer>();
    copyModelValuesTo(*copy);
    copy->path_ = path_;
    copy->fillColor_ = fillColor_;
    copy->strokeColor_ = strokeColor_;
    copy->lineWidth_ = lineWidth_;
    copy->lineCap_ = lineCap_;
    copy->lineJoin_ = lineJoin_;
    copy->dash_ = dash_;
    copy->strokeStart_ = strokeStart_;
    copy->strokeEnd_ = strokeEnd_;
    copy->evenOdd_ = evenOdd_;
    return copy;
}

}  // namespace quartzcore
