#pragma once
// The delivery of touches: hit testing, the recognizers of a touch sequence
// and the rules between them (see UIGestureRecognizer.hpp), then the views.

#include <memory>
#include <vector>

#include "Platform/UIKit/UIEvent.hpp"
#include "Platform/UIKit/UIGestureRecognizer.hpp"

namespace uikit {

/// A recognizer between began and its end, and one that waits for its reset.
inline bool gestureStateIsRunning(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerState::began || s == UIGestureRecognizerState::changed;
}

inline bool gestureStateIsFinished(UIGestureRecognizerState s) {
    return s == UIGestureRecognizerState::ended || s == UIGestureRecognizerState::cancelled ||
           s == UIGestureRecognizerState::failed;
}

/// The mean window location of `touches`; zero for none.
CGPoint centroidOfTouches(const UITouchSet& touches);

class UIEventDispatch {
public:
    /// Delivers the changed touches (their phase set) of `event`, whose
    /// allTouches are the touches down or changing now. Began touches are hit-tested here.
    static void deliver(const std::shared_ptr<UIWindow>& window, const UITouchSet& changed, UIEvent& event);
    /// Applies the rules to a recognizer's move from its current state.
    static void changeState(UIGestureRecognizer& recognizer, UIGestureRecognizerState state);
    /// The recognizer's view left or the recognizer was disabled: cancel or fail it.
    static void abandon(UIGestureRecognizer& recognizer);
};

}  // namespace uikit
