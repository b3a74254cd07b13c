/*
 * Turns touch sequences into tap, long-press, pan, edge-pan and pinch gestures, and settles which
 * recognizer wins when several follow the same touches. The touch handlers of the concrete
 * recognizers measure positions and times, then call setState, which leads to changeState. That
 * function asks delegates and views for permission, fails or cancels rivals listed in the shared
 * gesture arena, withdraws touches from views and sends the actions. A finished recognizer ignores
 * further state changes until resetToPossible clears it for the next gesture. Touch geometry is
 * kept in window coordinates and converted to a view's own when asked for.
 */
#include "Platform/UIKit/UIGestureRecognizer.hpp"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIGestureRecognizerInternal.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikit {

namespace {

// Distances are in window coordinates and times in seconds.
constexpr CGFloat tapMovementLimit = 10;
constexpr foundation::TimeInterval tapInterval = 0.35;
constexpr CGFloat panHysteresis = 10;
constexpr foundation::TimeInterval panVelocityWindow = 0.1;
constexpr CGFloat pinchHysteresis = 5;
constexpr CGFloat edgePanMargin = 20;

CGFloat gesturePointDistance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A touch list can still hold lifted touches. They are left out of this count, though
// centroidOfTouches includes them.
std::size_t touchesStillDown(const UITouchSet& touches) {
    return static_cast<std::size_t>(std::count_if(touches.begin(), touches.end(), [](const auto& t) {
        return t->phase() != UITouchPhase::ended && t->phase() != UITouchPhase::cancelled;
    }));
}

// Handlers may be called with a null event; the clock's uptime then stands in for the timestamp.
foundation::TimeInterval gestureEventTime(UIEvent* event) {
    return event ? event->timestamp() : foundation::Clock::current().uptime();
}

// One yes from either side is enough. Each delegate gets its own recognizer as the first argument,
// and b's is asked only when a's doesn't agree.
bool recognizeTogether(UIGestureRecognizer& a, UIGestureRecognizer& b) {
    if (auto d = a.delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b)) {
        return true;
    }
    if (auto d = b.delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(b, a)) {
        return true;
    }
    return false;
}

}  // namespace

detail::GestureArena& detail::gestureArena() {
    // Allocated once and not deleted, so recognizers destroyed during program exit can still reach
    // it.
    static auto* arena = new GestureArena();
    return *arena;
}

CGPoint detail::centroidOfTouches(const UITouchSet& touches) {
    // An empty list gives (0, 0) and avoids dividing by zero. Touches at (0, 0) and (10, 20) give
    // (5, 10).
    if (touches.empty()) return {};
    CGPoint sum{0, 0};
    for (const auto& t : touches) {
        sum.x += t->locationInWindow().x;
        sum.y += t->locationInWindow().y;
    }
    auto n = static_cast<CGFloat>(touches.size());
    return {sum.x / n, sum.y / n};
}

// ---- touches and events ----

std::shared_ptr<UITouch> UITouch::begin(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UIView>& view,
                                        CGPoint locationInWindow, foundation::TimeInterval timestamp, long tapCount) {
    auto touch = std::make_shared<UITouch>();
    touch->window_ = window;
    touch->view_ = view;
    // Both positions start equal, so a new touch shows no movement before its first update.
    touch->location_ = touch->previous_ = locationInWindow;
    touch->timestamp_ = timestamp;
    touch->tapCount_ = tapCount;
    touch->phase_ = UITouchPhase::began;
    return touch;
}

void UITouch::update(const Update& update) {
    // The old location must be saved before it is overwritten. Window, view and tap count stay as
    // begin set them.
    previous_ = location_;
    location_ = update.locationInWindow;
    phase_ = update.phase;
    timestamp_ = update.timestamp;
}

CGPoint UITouch::locationInView(const std::shared_ptr<UIView>& view) const {
    // The null source view stands for window coordinates, which is also what the caller gets back
    // when it passes no view.
    return view ? view->convertPointFromView(location_, nullptr) : location_;
}

CGPoint UITouch::previousLocationInView(const std::shared_ptr<UIView>& view) const {
    return view ? view->convertPointFromView(previous_, nullptr) : previous_;
}

std::vector<std::shared_ptr<UIGestureRecognizer>> UITouch::gestureRecognizers() const {
    std::vector<std::shared_ptr<UIGestureRecognizer>> list;
    for (const auto& weak : recognizers_) {
        // The touch holds its recognizers weakly; those already destroyed are left out.
        if (auto r = weak.lock()) list.push_back(r);
    }
    return list;
}

UITouchSet UIEvent::touchesForView(const std::shared_ptr<UIView>& view) const {
    UITouchSet set;
    for (const auto& t : touches_) {
        // Compares identity, so touches that landed on a subview are not included.
        if (t->view() == view) set.push_back(t);
    }
    return set;
}

// ---- views ----

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    foundation::dispatchPreconditionOnMain("UIView.addGestureRecognizer");
    if (!recognizer) return;
    // A recognizer belongs to one view at a time. Adding it again to the same view does nothing,
    // which avoids duplicates; moving it goes through removal, which abandons a gesture in
    // progress.
    if (auto old = recognizer->view()) {
        if (old.get() == this) return;
        old->removeGestureRecognizer(recognizer);
    }
    recognizer->view_ = sharedView();
    recognizers_.push_back(recognizer);
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    foundation::dispatchPreconditionOnMain("UIView.removeGestureRecognizer");
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) return;
    // The argument may refer to the very element being erased, so a separate owner keeps the
    // recognizer alive for the calls below.
    auto keep = *it;
    recognizers_.erase(it);
    // Comes before view_ is cleared, so a cancelled action can still ask the recognizer for its
    // view.
    UIGestureRecognizer::abandon(*keep);
    keep->view_.reset();
}

bool UIView::gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }

// ---- recognizers ----

UIGestureRecognizer::UIGestureRecognizer(const std::shared_ptr<foundation::NSObject>& target, const Selector& action) {
    addTarget(target, action);
}

UIGestureRecognizer::~UIGestureRecognizer() {
    // A timer still waiting has an open beginUIWork; it must be balanced here, because a cancelled
    // block won't do it.
    if (timerPending_ && *timerPending_) {
        *timerPending_ = false;
        detail::endUIWork();
    }
    if (timer_) timer_->cancel();
}

void UIGestureRecognizer::addTarget(const std::shared_ptr<foundation::NSObject>& target, const Selector& action) {
    foundation::dispatchPreconditionOnMain("UIGestureRecognizer.addTarget");
    if (!target) return;
    // The target is held weakly, so registering doesn't keep it alive. Pairs aren't checked for
    // duplicates: adding the same one twice sends the action twice.
    actions_.push_back({target, action});
}

void UIGestureRecognizer::removeTarget(const std::shared_ptr<foundation::NSObject>& target,
                                       const std::optional<std::string>& action) {
    foundation::dispatchPreconditionOnMain("UIGestureRecognizer.removeTarget");
    // A null target or an absent action acts as a wildcard, so leaving out both removes every
    // entry.
    std::erase_if(actions_, [&](const TargetAction& entry) {
        return (!target || entry.target.lock() == target) && (!action || entry.action.name == *action);
    });
}

void UIGestureRecognizer::setEnabled(bool enabled) {
    foundation::dispatchPreconditionOnMain("UIGestureRecognizer.setEnabled");
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Disabling in mid-gesture cancels it: a running recognizer sends its action once more with
    // the cancelled state, then resets.
    if (!enabled) abandon(*this);
}

CGPoint UIGestureRecognizer::locationInView(const std::shared_ptr<UIView>& view) const {
    // After a reset the touches are gone, so the last centroid, saved by resetToPossible, still
    // answers.
    CGPoint p = touches_.empty() ? lastLocation_ : detail::centroidOfTouches(touches_);
    return view ? view->convertPointFromView(p, nullptr) : p;
}

CGPoint UIGestureRecognizer::locationOfTouch(std::size_t index, const std::shared_ptr<UIView>& view) const {
    // An index past the end falls back to the centroid.
    if (index >= touches_.size()) return locationInView(view);
    return touches_[index]->locationInView(view);
}

void UIGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {}
void UIGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) { changeState(*this, state); }

// Runs action on the main queue after the delay, replacing an earlier timer. The recognizer must
// be owned by a shared_ptr, or the weak reference is empty and the action doesn't run. The shared
// pending flag pairs each beginUIWork with a single endUIWork, whether the timer fires, is
// cancelled or outlives its recognizer.
void UIGestureRecognizer::startTimer(foundation::TimeInterval delay, foundation::UniqueFunction<void()> action) {
    cancelTimer();
    auto pending = std::make_shared<bool>(true);
    detail::beginUIWork();
    std::weak_ptr<UIGestureRecognizer> weak = weak_from_this();
    auto item = foundation::DispatchWorkItem::create([weak, pending, action = std::move(action)]() mutable {
        if (*pending) {
            *pending = false;
            detail::endUIWork();
        }
        // Holds the recognizer during the action, since the actions passed in capture a raw this.
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the action runs, so that a new timer started by the action isn't wiped
        // afterwards.
        self->timer_.reset();
        self->timerPending_.reset();
        action();
    });
    timer_ = item;
    timerPending_ = pending;
    foundation::DispatchQueue::main()->asyncAfter(delay, item);
}

// Does nothing when no timer is set, so it can be called freely. Dropping the flag marks the work
// as ended, so the destructor won't end it again.
void UIGestureRecognizer::cancelTimer() {
    if (timerPending_ && *timerPending_) {
        *timerPending_ = false;
        detail::endUIWork();
    }
    if (timer_) timer_->cancel();
    timer_.reset();
    timerPending_.reset();
}

void UIGestureRecognizer::sendActions() {
    auto self = std::static_pointer_cast<foundation::NSObject>(shared_from_this());
    // Iterates over a copy, because an action may add or remove targets. Targets that no longer
    // exist are skipped.
    auto actions = actions_;
    for (const auto& entry : actions) {
        if (auto target = entry.target.lock()) entry.action.invoke(*target, self, nullptr);
    }
}

void UIGestureRecognizer::resetToPossible() {
    cancelTimer();
    // Must come before the touches are cleared, since locationInView relies on the saved point
    // afterwards.
    if (!touches_.empty()) lastLocation_ = detail::centroidOfTouches(touches_);
    touches_.clear();
    // Written directly, because changeState refuses to leave a finished state. The subclass's
    // reset follows, once the common state is already back at possible.
    state_ = UIGestureRecognizerState::possible;
    reset();
}

// ---- the rules ----

void UIGestureRecognizer::changeState(UIGestureRecognizer& r, UIGestureRecognizerState state) {
    foundation::dispatchPreconditionOnMain("UIGestureRecognizer.state");
    auto& arena = detail::gestureArena();
    auto old = r.state_;
    if (detail::gestureStateIsFinished(old)) return;  // finished until reset
    // Repeating a state has no effect, except for changed, which reports each further move.
    if (old == state && state != UIGestureRecognizerState::changed) return;
    // Actions and delegates may drop the last outside owner, so the recognizer is kept alive to
    // the end of this function.
    auto keep = r.shared_from_this();
    // Continuous gestures start with began; a tap goes straight from possible to ended. Both need
    // the permission checks below.
    bool starting = old == UIGestureRecognizerState::possible &&
                    (state == UIGestureRecognizerState::began || state == UIGestureRecognizerState::ended);
    if (starting) {
        // Permission is asked in order: the delegate, the recognizer's own view, the other views
        // its touches landed on, then the recognizers already running. The first refusal stops the
        // rest.
        bool allowed = true;
        if (auto d = r.delegate()) allowed = d->gestureRecognizerShouldBegin(r);
        auto view = r.view();
        if (allowed && view) allowed = view->gestureRecognizerShouldBegin(r);
        for (const auto& touch : r.touches_) {
            if (!allowed) break;
            auto touched = touch->view();
            if (touched && touched != view) allowed = touched->gestureRecognizerShouldBegin(r);
        }
        for (const auto& other : arena.recognizers) {
            if (!allowed) break;
            // A gesture already running blocks this one unless one of the two delegates allows
            // both together.
            if (other.get() != &r && detail::gestureStateIsRunning(other->state_) && !recognizeTogether(r, *other))
                allowed = false;
        }
        if (!allowed) {
            r.state_ = UIGestureRecognizerState::failed;
            r.cancelTimer();
            // Inside an active sequence the recognizer stays failed, so later touches of that
            // sequence can't start it. Outside one it is ready again at once.
            if (!arena.active) r.resetToPossible();
            return;
        }
        r.state_ = state;
        // A copy, because actions sent in the loop may remove recognizers from the arena.
        auto others = arena.recognizers;
        for (const auto& other : others) {
            if (other.get() == &r || recognizeTogether(r, *other)) continue;
            if (other->state_ == UIGestureRecognizerState::possible) {
                // Set directly, not through setState, so the rival isn't reset here and sends no
                // action. Its timer must stop too, or a waiting long press could still fire.
                other->state_ = UIGestureRecognizerState::failed;
                other->cancelTimer();
            } else if (detail::gestureStateIsRunning(other->state_)) {
                other->state_ = UIGestureRecognizerState::cancelled;
                other->sendActions();
            }
        }
        if (r.cancelsTouchesInView_ && arena.active) {
            for (auto& entry : arena.touches) {
                // A touch is withdrawn from its view at most once, even if a second recognizer
                // begins later. Only touches this recognizer follows are affected.
                if (entry.cancelledInView) continue;
                if (std::find(r.touches_.begin(), r.touches_.end(), entry.touch) == r.touches_.end()) continue;
                entry.cancelledInView = true;
                if (auto view = entry.touch->view()) view->touchesCancelled({entry.touch}, arena.event);
            }
        }
        // Sent last, so the action sees the rivals settled and the views' touches already
        // cancelled.
        r.sendActions();
    } else {
        r.state_ = state;
        if (state == UIGestureRecognizerState::failed) r.cancelTimer();
        bool reports = state == UIGestureRecognizerState::changed || state == UIGestureRecognizerState::ended ||
                       state == UIGestureRecognizerState::cancelled;
        // Only continuous gestures that had begun report here. Failing is silent, and so is going
        // from possible to cancelled.
        if (!r.isDiscrete() && reports && old != UIGestureRecognizerState::possible) r.sendActions();
    }
    bool inSequence =
        arena.active && std::find(arena.recognizers.begin(), arena.recognizers.end(), keep) != arena.recognizers.end();
    // In an active sequence a finished recognizer keeps its state. Outside one, as when a tap's
    // interval timer expires between touches, it returns to possible straight away.
    if (!inSequence && detail::gestureStateIsFinished(r.state_)) r.resetToPossible();
}

void UIGestureRecognizer::abandon(UIGestureRecognizer& r) {
    // A running gesture reports its cancellation before the reset, while its touches and location
    // are still there to read. One that hasn't begun is dropped silently.
    if (detail::gestureStateIsRunning(r.state_)) {
        r.state_ = UIGestureRecognizerState::cancelled;
        auto keep = r.shared_from_this();
        r.sendActions();
    }
    auto& arena = detail::gestureArena();
    // Leaving the arena means it no longer blocks other recognizers or takes part in their
    // rivalry.
    std::erase_if(arena.recognizers, [&](const auto& other) { return other.get() == &r; });
    r.resetToPossible();
}

// ---- tap ----

void UITapGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {
    if (state() != UIGestureRecognizerState::possible) return;
    // The next tap came in time, so the interval timer from the previous one must not fail the
    // gesture.
    cancelTimer();
    auto down = static_cast<long>(touchesStillDown(activeTouches()));
    if (touchesSeen_ == 0) start_ = detail::centroidOfTouches(activeTouches());
    // Keeps the highest number of fingers down together. Two fingers that lift one after the other
    // still count as a two-finger tap.
    touchesSeen_ = std::max(touchesSeen_, down);
    if (down > touchesRequired_) setState(UIGestureRecognizerState::failed);
}

void UITapGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {
    if (state() != UIGestureRecognizerState::possible) return;
    // A movement of exactly 10 still passes; more than that fails.
    if (gesturePointDistance(detail::centroidOfTouches(activeTouches()), start_) > tapMovementLimit) {
        setState(UIGestureRecognizerState::failed);
    }
}

void UITapGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {
    if (state() != UIGestureRecognizerState::possible) return;
    if (gesturePointDistance(detail::centroidOfTouches(activeTouches()), start_) > tapMovementLimit) {
        setState(UIGestureRecognizerState::failed);
        return;
    }
    // The tap counts once the last finger is up.
    if (touchesStillDown(activeTouches()) > 0) return;
    if (touchesSeen_ < touchesRequired_) {
        setState(UIGestureRecognizerState::failed);
        return;
    }
    // For a double tap, the first lift makes this 1 and starts the 0.35 second timer. A new touch
    // cancels the timer, and the second lift makes it 2 and ends the gesture. Without that touch,
    // the timer fails it.
    ++tapsDone_;
    touchesSeen_ = 0;
    if (tapsDone_ >= tapsRequired_) {
        setState(UIGestureRecognizerState::ended);
        return;
    }
    startTimer(tapInterval, [this] { setState(UIGestureRecognizerState::failed); });
}

void UITapGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    // Has no effect if the tap has already finished, since changeState ignores finished
    // recognizers.
    setState(UIGestureRecognizerState::failed);
}

void UITapGestureRecognizer::reset() {
    tapsDone_ = 0;
    touchesSeen_ = 0;
}

// ---- long press ----

void UILongPressGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent*) {
    if (state() != UIGestureRecognizerState::possible) return;
    auto down = static_cast<long>(touchesStillDown(activeTouches()));
    if (down > touchesRequired_) {
        setState(UIGestureRecognizerState::failed);
        return;
    }
    // Too few fingers is not a failure: the press waits for the rest, and the timer starts when
    // the required number is down.
    if (down < touchesRequired_) return;
    start_ = detail::centroidOfTouches(activeTouches());
    startTimer(minimumPressDuration_, [this] {
        // Checked again when the timer fires, so the press begins only if it is still undecided
        // and exactly the required fingers are down.
        if (state() == UIGestureRecognizerState::possible &&
            static_cast<long>(touchesStillDown(activeTouches())) == touchesRequired_) {
            setState(UIGestureRecognizerState::began);
        }
    });
}

void UILongPressGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {
    if (state() == UIGestureRecognizerState::possible) {
        // The movement limit applies only before the press begins. Afterwards a move of whatever
        // length is reported as changed.
        if (gesturePointDistance(detail::centroidOfTouches(activeTouches()), start_) > allowableMovement_) {
            setState(UIGestureRecognizerState::failed);
        }
    } else if (detail::gestureStateIsRunning(state())) {
        setState(UIGestureRecognizerState::changed);
    }
}

void UILongPressGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {
    // The first finger to lift ends a running press. A lift before the duration has passed fails
    // it, which also stops the timer.
    if (detail::gestureStateIsRunning(state())) {
        setState(UIGestureRecognizerState::ended);
    } else if (state() == UIGestureRecognizerState::possible) {
        setState(UIGestureRecognizerState::failed);
    }
}

void UILongPressGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    setState(detail::gestureStateIsRunning(state()) ? UIGestureRecognizerState::cancelled
                                                    : UIGestureRecognizerState::failed);
}

// The press timer needs no handling here: resetToPossible cancels it before calling this.
void UILongPressGestureRecognizer::reset() {}

// ---- pan ----

CGPoint UIPanGestureRecognizer::centroid() const {
    UITouchSet down;
    for (const auto& t : activeTouches()) down.push_back(t);
    return detail::centroidOfTouches(down);
}

// Velocity is the distance between the oldest and newest kept samples over their time. With
// samples at 0, 0.05, 0.12 and 0.2 s, the cut-off is 0.1, so the one at 0 is dropped and the
// velocity covers 0.05 to 0.2.
void UIPanGestureRecognizer::recordSample(foundation::TimeInterval time, CGPoint point) {
    samples_.push_back({time, point});
    // Keep the samples of the last window, and the one just before it as its start.
    while (samples_.size() > 2 && samples_[1].first <= time - panVelocityWindow) samples_.erase(samples_.begin());
    const auto& first = samples_.front();
    const auto& last = samples_.back();
    auto dt = last.first - first.first;
    // A lone sample or equal timestamps leave the previous velocity in place and avoid dividing by
    // zero.
    if (dt > 0) velocity_ = {(last.second.x - first.second.x) / dt, (last.second.y - first.second.y) / dt};
}

CGPoint UIPanGestureRecognizer::windowVector(CGPoint vector, const std::shared_ptr<UIView>& view, bool fromView) const {
    // Converts both ends of the vector and subtracts, so the view's position cancels out and only
    // its scale and rotation matter. In a view scaled by 2, the window vector (10, 0) becomes (5,
    // 0).
    if (!view) return vector;
    if (fromView) {
        auto a = view->convertPointToView({0, 0}, nullptr);
        auto b = view->convertPointToView(vector, nullptr);
        return {b.x - a.x, b.y - a.y};
    }
    auto a = view->convertPointFromView({0, 0}, nullptr);
    auto b = view->convertPointFromView(vector, nullptr);
    return {b.x - a.x, b.y - a.y};
}

CGPoint UIPanGestureRecognizer::translationInView(const std::shared_ptr<UIView>& view) const {
    // Normally an undecided pan reports no translation. While touchesMoved is asking permission to
    // begin, the real value shows through, so delegates can judge the direction.
    const bool deciding = beginning_ && state() == UIGestureRecognizerState::possible;
    if (!deciding && (state() == UIGestureRecognizerState::possible || state() == UIGestureRecognizerState::failed))
        return {0, 0};
    return windowVector({current_.x - origin_.x, current_.y - origin_.y}, view, false);
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const std::shared_ptr<UIView>& view) {
    foundation::dispatchPreconditionOnMain("UIPanGestureRecognizer.setTranslation");
    auto t = windowVector(translation, view, true);
    // Moves the origin so that current minus origin equals the given translation. Setting zero
    // with the pan at (130, 40) puts the origin there; a move to (135, 40) then reads (5, 0).
    origin_ = {current_.x - t.x, current_.y - t.y};
}

CGPoint UIPanGestureRecognizer::velocityInView(const std::shared_ptr<UIView>& view) const {
    return windowVector(velocity_, view, false);
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent* event) {
    auto c = centroid();
    if (state() == UIGestureRecognizerState::possible) {
        // No samples means a fresh gesture, since reset empties them. A finger added before the
        // pan begins leaves the start point alone.
        if (samples_.empty()) {
            start_ = c;
            current_ = c;
            origin_ = c;
        }
        // An extra finger makes the centroid jump; without this, the jump would count as speed.
        samples_.clear();
        recordSample(gestureEventTime(event), c);
    } else if (detail::gestureStateIsRunning(state())) {
        // Another finger: the translation carries on from where it was.
        origin_ = {origin_.x + c.x - current_.x, origin_.y + c.y - current_.y};
        // Must follow the origin update, which needs the old value. With origin x 100, current x
        // 120 and a new centroid at 150, the origin moves to 130 and the translation stays 20.
        current_ = c;
        samples_.clear();
        recordSample(gestureEventTime(event), c);
    }
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent* event) {
    auto c = centroid();
    auto n = static_cast<long>(touchesStillDown(activeTouches()));
    // Recorded before the decision, so a delegate asked whether the pan may begin can already read
    // a velocity.
    recordSample(gestureEventTime(event), c);
    if (state() == UIGestureRecognizerState::possible) {
        // Judged by where the touch started, not where it is now, so an edge pan that started too
        // far in fails on its first move.
        if (!beginsAtPoint(start_)) {
            setState(UIGestureRecognizerState::failed);
            return;
        }
        // A wrong number of fingers only delays the pan; it can still begin once the number fits.
        if (n < minimumTouches_ || n > maximumTouches_) return;
        if (gesturePointDistance(c, start_) < panHysteresis) return;
        // The translation counts from the start point, so the first one reported already includes
        // the 10 or more that it took to begin.
        origin_ = start_;
        current_ = c;
        // Whoever decides whether the pan begins reads its direction from the translation.
        beginning_ = true;
        setState(UIGestureRecognizerState::began);
        beginning_ = false;
    } else if (detail::gestureStateIsRunning(state())) {
        current_ = c;
        setState(UIGestureRecognizerState::changed);
    }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    auto remaining = touchesStillDown(activeTouches());
    if (detail::gestureStateIsRunning(state())) {
        // A running pan goes on while a finger stays down.
        if (remaining == 0) {
            auto c = detail::centroidOfTouches(touches);
            // A lift at the same point adds no sample, so the velocity of the last move is kept. A
            // lift elsewhere is recorded before ended is sent, so the action reads the final
            // values.
            if (!(c == current_)) {
                recordSample(gestureEventTime(event), c);
                current_ = c;
            }
            setState(UIGestureRecognizerState::ended);
        }
    } else if (state() == UIGestureRecognizerState::possible && remaining == 0) {
        setState(UIGestureRecognizerState::failed);
    }
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    setState(detail::gestureStateIsRunning(state()) ? UIGestureRecognizerState::cancelled
                                                    : UIGestureRecognizerState::failed);
}

void UIPanGestureRecognizer::reset() {
    // Emptying the samples is what makes the next touchesBegan take a new start point.
    samples_.clear();
    velocity_ = {0, 0};
    start_ = origin_ = current_ = {0, 0};
}

bool UIScreenEdgePanGestureRecognizer::beginsAtPoint(CGPoint p) const {
    auto v = view();
    auto w = v ? v->window() : nullptr;
    // Without a window there is no edge to measure from, so the pan can't begin.
    if (!w) return false;
    auto b = w->bounds();
    // One matching edge is enough, and the margin is inclusive: in a window 320 wide starting at
    // 0, the right edge accepts x from 300 up.
    return ((edges_ & UIRectEdgeLeft) && p.x - b.minX() <= edgePanMargin) ||
           ((edges_ & UIRectEdgeRight) && b.maxX() - p.x <= edgePanMargin) ||
           ((edges_ & UIRectEdgeTop) && p.y - b.minY() <= edgePanMargin) ||
           ((edges_ & UIRectEdgeBottom) && b.maxY() - p.y <= edgePanMargin);
}

// ---- pinch ----

CGFloat UIPinchGestureRecognizer::distance() const {
    const auto& t = activeTouches();
    // Uses the first two touches and ignores further ones. Zero means there is no pair to measure.
    if (t.size() < 2) return 0;
    return gesturePointDistance(t[0]->locationInWindow(), t[1]->locationInWindow());
}

void UIPinchGestureRecognizer::setScale(CGFloat scale) {
    foundation::dispatchPreconditionOnMain("UIPinchGestureRecognizer.setScale");
    scale_ = scale;
    // The new scale becomes the base and the present finger distance its reference. After
    // setScale(1) with the fingers 150 apart, spreading them to 300 gives 2.
    scaleBase_ = scale;
    if (auto d = distance(); d > 0) startDistance_ = d;
}

void UIPinchGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent* event) {
    // The reference distance is taken when the second touch joins an undecided pinch; a third
    // touch doesn't change it.
    if (activeTouches().size() == 2 && state() == UIGestureRecognizerState::possible) {
        startDistance_ = distance();
        lastTime_ = gestureEventTime(event);
    }
}

void UIPinchGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent* event) {
    // Needs two touches and a positive reference, which also protects the division below.
    if (activeTouches().size() < 2 || startDistance_ <= 0) return;
    auto d = distance();
    auto now = gestureEventTime(event);
    auto next = scaleBase_ * d / startDistance_;
    if (state() == UIGestureRecognizerState::possible) {
        // Waits for a change of at least 5 in either direction. The first scale reported includes
        // that travel: a start of 100 and a distance of 150 give 1.5.
        if (std::abs(d - startDistance_) < pinchHysteresis) return;
        if (now > lastTime_) velocity_ = (next - scale_) / (now - lastTime_);
        scale_ = next;
        lastTime_ = now;
        setState(UIGestureRecognizerState::began);
    } else if (detail::gestureStateIsRunning(state())) {
        // Scale change per second, worked out before scale_ is overwritten. From 1 to 1.5 in 0.1 s
        // is 5; if no time has passed, the old velocity stays.
        if (now > lastTime_) velocity_ = (next - scale_) / (now - lastTime_);
        scale_ = next;
        lastTime_ = now;
        setState(UIGestureRecognizerState::changed);
    }
}

void UIPinchGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {
    // One lifted finger ends a running pinch, but an undecided one fails only when no finger is
    // left down.
    if (detail::gestureStateIsRunning(state())) {
        setState(UIGestureRecognizerState::ended);
    } else if (state() == UIGestureRecognizerState::possible && touchesStillDown(activeTouches()) == 0) {
        setState(UIGestureRecognizerState::failed);
    }
}

void UIPinchGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    setState(detail::gestureStateIsRunning(state()) ? UIGestureRecognizerState::cancelled
                                                    : UIGestureRecognizerState::failed);
}

void UIPinchGestureRecognizer::reset() {
    // Scale 1 means unchanged, and the zero distance below makes touchesMoved ignore moves until a
    // new pair is measured.
    scale_ = scaleBase_ = 1;
    velocity_ = 0;
    startDistance_ = 0;
}

}  // namespace uikit
