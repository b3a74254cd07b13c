#include <algorithm>

#include "Platform/Foundation/MainThread.hpp"
#include "Platform/UIKit/UIEventDispatchInternal.hpp"
#include "Platform/UIKit/UIGestureRecognizerInternal.hpp"
#include "Platform/UIKit/UIWindow.hpp"

namespace uikit {

void UIEventDispatch::deliver(const std::shared_ptr<UIWindow>& window, const UITouchSet& changed, UIEvent& event) {
    foundation::dispatchPreconditionOnMain("UIWindow.sendEvent");
    auto& arena = detail::gestureArena();
    arena.event = &event;
    // New touches: hit testing, and the recognizers of the hit view and its ancestors.
    UITouchSet began;
    for (const auto& t : changed) {
        if (t->phase() == UITouchPhase::began) began.push_back(t);
    }
    if (!began.empty() && !arena.active) {
        auto waiting = arena.recognizers;  // recognizers left waiting by the last sequence (taps)
        arena.recognizers.clear();
        arena.touches.clear();
        arena.active = true;
        // Collected below; the ones waiting that this sequence does not reach fail.
        std::vector<std::shared_ptr<UIGestureRecognizer>> reached;
        for (const auto& t : began) {
            auto hit = window ? window->hitTest(t->locationInWindow()) : nullptr;
            for (auto v = hit; v; v = v->superview()) {
                for (const auto& r : v->gestureRecognizers()) reached.push_back(r);
            }
        }
        for (const auto& r : waiting) {
            if (std::find(reached.begin(), reached.end(), r) == reached.end()) {
                r->state_ = UIGestureRecognizerState::failed;
                r->resetToPossible();
            } else {
                arena.recognizers.push_back(r);
            }
        }
    }
    for (const auto& t : began) {
        auto hit = window ? window->hitTest(t->locationInWindow()) : nullptr;
        t->view_ = hit;
        t->window_ = window;
        arena.touches.push_back({t, false});
        for (auto v = hit; v; v = v->superview()) {
            for (const auto& r : std::vector<std::shared_ptr<UIGestureRecognizer>>(v->gestureRecognizers())) {
                if (!r->enabled_ || detail::gestureStateIsFinished(r->state_)) continue;
                if (auto d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*r, *t)) continue;
                t->recognizers_.push_back(r);
                r->touches_.push_back(t);
                if (std::find(arena.recognizers.begin(), arena.recognizers.end(), r) == arena.recognizers.end()) {
                    arena.recognizers.push_back(r);
                }
            }
        }
    }

    auto phaseGroup = [&](UITouchPhase phase) {
        UITouchSet group;
        for (const auto& t : changed) {
            if (t->phase() == phase) group.push_back(t);
        }
        return group;
    };
    for (auto phase : {UITouchPhase::began, UITouchPhase::moved, UITouchPhase::ended, UITouchPhase::cancelled}) {
        auto group = phaseGroup(phase);
        if (group.empty()) continue;
        // Recognizers first.
        for (const auto& r : std::vector<std::shared_ptr<UIGestureRecognizer>>(arena.recognizers)) {
            UITouchSet mine;
            for (const auto& t : group) {
                if (std::find(r->touches_.begin(), r->touches_.end(), t) != r->touches_.end()) mine.push_back(t);
            }
            if (mine.empty()) continue;
            if (!detail::gestureStateIsFinished(r->state_)) {
                switch (phase) {
                    case UITouchPhase::began:
                        r->touchesBegan(mine, &event);
                        break;
                    case UITouchPhase::moved:
                        r->touchesMoved(mine, &event);
                        break;
                    case UITouchPhase::ended:
                        r->touchesEnded(mine, &event);
                        break;
                    default:
                        r->touchesCancelled(mine, &event);
                        break;
                }
            }
            if (!r->touches_.empty()) r->lastLocation_ = detail::centroidOfTouches(r->touches_);
            if (phase == UITouchPhase::ended || phase == UITouchPhase::cancelled) {
                std::erase_if(r->touches_,
                              [&](const auto& t) { return std::find(mine.begin(), mine.end(), t) != mine.end(); });
            }
        }
        // Then the views, unless a recognizer took the touches.
        std::vector<std::pair<std::shared_ptr<UIView>, UITouchSet>> byView;
        for (const auto& t : group) {
            auto entry =
                std::find_if(arena.touches.begin(), arena.touches.end(), [&](const auto& e) { return e.touch == t; });
            if (entry == arena.touches.end() || entry->cancelledInView) continue;
            auto view = t->view();
            if (!view) continue;
            auto slot = std::find_if(byView.begin(), byView.end(), [&](const auto& p) { return p.first == view; });
            if (slot == byView.end()) {
                byView.push_back({view, {t}});
            } else {
                slot->second.push_back(t);
            }
        }
        for (const auto& [view, touches] : byView) {
            switch (phase) {
                case UITouchPhase::began:
                    view->touchesBegan(touches, &event);
                    break;
                case UITouchPhase::moved:
                    view->touchesMoved(touches, &event);
                    break;
                case UITouchPhase::ended:
                    view->touchesEnded(touches, &event);
                    break;
                default:
                    view->touchesCancelled(touches, &event);
                    break;
            }
        }
    }

    // The sequence ends with its last touch: finished recognizers reset; one
    // still waiting for a further tap stays until its timer or the next touch.
    bool anyDown = std::any_of(arena.touches.begin(), arena.touches.end(), [](const auto& e) {
        return e.touch->phase() != UITouchPhase::ended && e.touch->phase() != UITouchPhase::cancelled;
    });
    if (!anyDown && arena.active) {
        std::vector<std::shared_ptr<UIGestureRecognizer>> waiting;
        for (const auto& r : std::vector<std::shared_ptr<UIGestureRecognizer>>(arena.recognizers)) {
            if (r->state_ == UIGestureRecognizerState::possible && r->timer_) {
                waiting.push_back(r);
            } else {
                r->resetToPossible();
            }
        }
        arena.active = false;
        arena.touches.clear();
        arena.recognizers = std::move(waiting);
        arena.event = nullptr;
    }
}

}  // namespace uikit
